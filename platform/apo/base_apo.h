#pragma once

#include <mutex>

#include "platform/apo/interfaces.h"
#include "platform/critical_section.h"

// What every APO does alike: above all, checking the connections of a lock against its registration
// record and against its own answers on formats.
class CBaseAudioProcessingObject : public IAudioProcessingObject,
                                   public IAudioProcessingObjectRT,
                                   public IAudioProcessingObjectConfiguration {
 public:
  explicit CBaseAudioProcessingObject(const APO_REG_PROPERTIES* registration)
      : m_pRegProperties(registration) {}
  virtual ~CBaseAudioProcessingObject() = default;

  HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
  // The copy is the caller's, to be freed with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** properties) override;

  UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 outputFrames) override;
  UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 inputFrames) override;

  HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 inputCount, APO_CONNECTION_DESCRIPTOR** inputs,
                                           UINT32 outputCount,
                                           APO_CONNECTION_DESCRIPTOR** outputs) override;
  HRESULT STDMETHODCALLTYPE UnlockForProcess() override;

 protected:
  // The last step of a lock whose connections have passed all checks. Runs under m_CritSec.
  virtual HRESULT ValidateAndCacheConnectionInfo(UINT32 inputCount,
                                                 APO_CONNECTION_DESCRIPTOR** inputs,
                                                 UINT32 outputCount,
                                                 APO_CONNECTION_DESCRIPTOR** outputs) = 0;
  virtual HRESULT ValidateDefaultAPOFormat(UNCOMPRESSEDAUDIOFORMAT& format, bool isInput) = 0;

  qel::RecursiveMutex m_CritSec;  // Guards the two flags.
  bool m_bIsInitialized = false;  // For the derived class to set.
  bool m_bIsLocked = false;

 private:
  HRESULT CheckPair(const APO_CONNECTION_DESCRIPTOR& input,
                    const APO_CONNECTION_DESCRIPTOR& output);

  const APO_REG_PROPERTIES* m_pRegProperties;
};
