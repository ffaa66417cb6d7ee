// A small COM object model under the names that Windows programmers know.
//
// A class derives from CComObjectRootEx and from its interfaces, and says in FindInterface which of
// them it hands out. It leaves IUnknown open: CComObject adds it for an object on its own,
// CComAggObject for one that is part of an outer object.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/atl/com_ptr.h"

namespace ATL {

// The module's code must stay loaded while this count is above 0.
class ModuleLock {
 public:
  ModuleLock() { Lock(); }
  ~ModuleLock() { Unlock(); }

  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;

  static LONG Lock() { return ++s_count; }
  static LONG Unlock() { return --s_count; }
  static LONG Count() { return s_count; }

 private:
  static inline std::atomic<LONG> s_count{0};
};

struct CComMultiThreadModel {
  using Count = std::atomic<ULONG>;
};

template <class ThreadModel>
class CComObjectRootEx {
 public:
  // Runs after the last release, while the object is still whole.
  void FinalRelease() {}

 protected:
  ULONG InternalAddRef() { return ++m_references; }

  // Deletes `owner` with the last reference.
  template <class Owner>
  ULONG InternalRelease(Owner* owner) {
    const ULONG left = --m_references;
    if (left != 0) return left;
    m_references = 1;  // A reference that is taken and dropped from here on deletes nothing.
    owner->FinalRelease();
    delete owner;
    return 0;
  }

 private:
  typename ThreadModel::Count m_references{0};
};

// The listed interface of `object` that has this identifier, or null. The first stands for
// IUnknown.
template <class First, class... Rest, class Object>
IUnknown* SelectInterface(Object* object, REFIID iid) {
  if (iid == qel::kIid<IUnknown> || iid == qel::kIid<First>) return static_cast<First*>(object);
  IUnknown* found = nullptr;
  ((found = iid == qel::kIid<Rest> ? static_cast<Rest*>(object) : found), ...);
  return found;
}

// Ends a QueryInterface.
inline HRESULT HandOut(IUnknown* found, void** object) {
  if (!object) return E_POINTER;
  *object = found;
  if (!found) return E_NOINTERFACE;
  found->AddRef();
  return S_OK;
}

// The base of a class that hands out just the interfaces that it derives from.
template <class... Interfaces>
class Implements : public CComObjectRootEx<CComMultiThreadModel>, public Interfaces... {
 public:
  IUnknown* FindInterface(REFIID iid) { return SelectInterface<Interfaces...>(this, iid); }
};

template <class Base>
class CComObject final : private ModuleLock, public Base {
 public:
  // Null without memory.
  template <class... Arguments>
  static CComPtr<CComObject> Create(Arguments&&... arguments) {
    return new (std::nothrow) CComObject(std::forward<Arguments>(arguments)...);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return HandOut(this->FindInterface(iid), object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return this->InternalRelease(this); }

 private:
  template <class... Arguments>
  explicit CComObject(Arguments&&... arguments) : Base(std::forward<Arguments>(arguments)...) {}
};

// The inner IUnknown of an aggregate. Every other interface counts on, and asks, the outer object.
template <class Base>
class CComAggObject final : private ModuleLock,
                            public CComObjectRootEx<CComMultiThreadModel>,
                            public IUnknown {
 public:
  explicit CComAggObject(IUnknown& outer) : m_contained(outer) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return HandOut(iid == qel::kIid<IUnknown> ? this : m_contained.FindInterface(iid), object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return InternalRelease(this); }

  void FinalRelease() { m_contained.FinalRelease(); }

 private:
  class Contained final : public Base {
   public:
    explicit Contained(IUnknown& outer) : m_outer(outer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      return m_outer.QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_outer.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_outer.Release(); }

   private:
    IUnknown& m_outer;
  };

  Contained m_contained;
};

// Makes a class creatable through a class factory.
template <class Class, const CLSID* kClsid>
class CComCoClass {
 public:
  static const CLSID& GetObjectCLSID() { return *kClsid; }

  static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!outer) return Query(CComObject<Class>::Create(), iid, object);
    if (iid != qel::kIid<IUnknown>) return CLASS_E_NOAGGREGATION;
    return Query(CComPtr(new (std::nothrow) CComAggObject<Class>(*outer)), iid, object);
  }

 private:
  template <class Created>
  static HRESULT Query(const CComPtr<Created>& created, REFIID iid, void** object) {
    return created ? created->QueryInterface(iid, object) : E_OUTOFMEMORY;
  }
};

}  // namespace ATL
