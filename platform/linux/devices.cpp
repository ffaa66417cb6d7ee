// The device enumerator, its devices and the thread that delivers endpoint notifications.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

#include "platform/atl/com_ptr.h"
#include "platform/atl/object.h"
#include "platform/linux/bookkeeping.h"

using namespace qel::stand_in;
using ATL::CComObject;
using ATL::CComPtr;

namespace {

using Notification = std::function<void(IMMNotificationClient&)>;

// Delivers notifications in the order of posting, on one thread that the first post starts.
// `queue_mutex_` guards the queue, the count and the start of the thread; `clients_mutex_` guards
// the list of clients. No method takes `clients_mutex_` while it holds `queue_mutex_`, so a client
// may post from within a notification.
class Notifier {
 public:
  ~Notifier() {
    if (!thread_.joinable()) return;
    // The empty notification queues up behind the others, so those already posted are still
    // delivered before the join.
    post(nullptr);
    thread_.join();
  }

  void add_client(IMMNotificationClient* client) {
    const std::lock_guard lock(clients_mutex_);
    clients_.push_back(client);
    count_taken(Resource::kNotificationClient);
  }

  // Removes one registration; a client that registered twice is still notified.
  bool remove_client(IMMNotificationClient* client) {
    const std::lock_guard lock(clients_mutex_);
    const auto found = std::find(clients_.begin(), clients_.end(), client);
    if (found == clients_.end()) return false;
    clients_.erase(found);
    count_returned(Resource::kNotificationClient);
    return true;
  }

  // An empty notification ends the thread.
  void post(Notification notification) {
    const std::lock_guard lock(queue_mutex_);
    if (!thread_.joinable()) thread_ = std::thread(&Notifier::run, this);
    queue_.push_back(std::move(notification));
    changed_.notify_all();
  }

  // Waits for what has been posted so far, not for later posts: the target is captured once, under
  // the lock. With 5 delivered and 2 queued it is 7. A call from within a notification would never
  // return, since that notification itself still counts as queued.
  void wait() {
    std::unique_lock lock(queue_mutex_);
    changed_.wait(lock,
                  [this, posted = delivered_ + queue_.size()] { return delivered_ >= posted; });
  }

 private:
  void run() {
    while (const Notification notification = next()) {
      deliver(notification);
      const std::lock_guard lock(queue_mutex_);
      // Popped only after delivery, so that `wait` also counts the notification in progress. That
      // is why `next` copies the front and leaves it in place.
      queue_.pop_front();
      ++delivered_;
      changed_.notify_all();
    }
  }

  Notification next() {
    std::unique_lock lock(queue_mutex_);
    changed_.wait(lock, [this] { return !queue_.empty(); });
    return queue_.front();
  }

  void deliver(const Notification& notification) {
    // Held for the whole delivery, which makes `remove_client` wait until no client is being
    // called. The mutex is not recursive, so a client must not register or unregister from within
    // a notification.
    const std::lock_guard lock(clients_mutex_);
    for (IMMNotificationClient* client : clients_) notification(*client);
  }

  std::mutex clients_mutex_;
  std::vector<IMMNotificationClient*> clients_;

  std::mutex queue_mutex_;
  std::condition_variable changed_;
  std::deque<Notification> queue_;
  size_t delivered_ = 0;
  std::thread thread_;
};

struct DeviceRecord {
  CComPtr<IPropertyStore> store;
  CComPtr<IUnknown> driver;
};

std::mutex g_devices_mutex;
std::map<std::wstring, DeviceRecord> g_devices;
// Declared after the devices and so destroyed before them: its thread has ended by the time the
// map goes.
Notifier g_notifier;

// Holds its own copy of the record, so removing or replacing the device in the map does not affect
// objects already handed out.
class Device : public ATL::Implements<IMMDevice> {
 public:
  explicit Device(DeviceRecord record) : record_(std::move(record)) {}

  HRESULT Activate(REFIID iid, DWORD, PROPVARIANT*, void** object) override {
    *object = nullptr;
    return record_.driver ? record_.driver->QueryInterface(iid, object) : E_NOINTERFACE;
  }

  // The temporary CComPtr takes a reference and Detach passes it to the caller; the record keeps
  // its own.
  HRESULT OpenPropertyStore(DWORD, IPropertyStore** store) override {
    *store = nullptr;
    if (fails(Call::kOpenPropertyStore)) return E_ACCESSDENIED;
    *store = CComPtr(record_.store).Detach();
    return S_OK;
  }

 private:
  DeviceRecord record_;
  Counted<Resource::kDeviceObject> counted_;
};

class Enumerator : public ATL::Implements<IMMDeviceEnumerator> {
 public:
  HRESULT GetDevice(LPCWSTR device_id, IMMDevice** device) override {
    if (!device_id || !device) return E_POINTER;
    *device = nullptr;
    // Held until the Device is made, because `found` points into the map.
    const std::lock_guard lock(g_devices_mutex);
    const auto found = g_devices.find(device_id);
    if (found == g_devices.end() || fails(Call::kGetDevice)) {
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    *device = CComObject<Device>::Create(found->second).Detach();
    return *device ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
    if (fails(Call::kRegisterNotificationCallback)) return E_OUTOFMEMORY;
    g_notifier.add_client(client);
    return S_OK;
  }

  HRESULT UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
    return g_notifier.remove_client(client) ? S_OK : HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }

 private:
  Counted<Resource::kDeviceObject> counted_;
};

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  *object = nullptr;
  if (clsid != CLSID_MMDeviceEnumerator || fails(Call::kCoCreateInstance))
    return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;
  // Holds a reference of its own during the query. If the interface is refused, the enumerator is
  // deleted on return.
  const auto enumerator = CComObject<Enumerator>::Create();
  return enumerator ? enumerator->QueryInterface(iid, object) : E_OUTOFMEMORY;
}

namespace qel::stand_in {

void add_device(const std::wstring& id, IPropertyStore* store, IUnknown* driver) {
  const std::lock_guard lock(g_devices_mutex);
  g_devices[id] = {store, driver};
}

void remove_device(const std::wstring& id) {
  const std::lock_guard lock(g_devices_mutex);
  g_devices.erase(id);
}

void post_notification(Notification notification) { g_notifier.post(std::move(notification)); }

void wait_for_notifications() { g_notifier.wait(); }

}  // namespace qel::stand_in
