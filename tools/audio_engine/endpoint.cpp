#include "tools/audio_engine/endpoint.h"

#include <atomic>

#include "host/logging/format.h"
#include "platform/linux/stand_in.h"

namespace qel::audio_engine {

Endpoint::Endpoint(uint32_t form_factor) {
  static std::atomic<uint32_t> serial{0};
  // The counter is raised first and atomically, so ids start at 00000001 and never clash between
  // threads.
  const std::wstring guid = FormatString(L"{%08x-5eed-4a0d-b10c-c0ffee0a0d10}", ++serial);
  device_id_ = L"{0.0.0.00000000}." + guid;
  store().set(PKEY_AudioEndpoint_GUID, guid);
  store().set(PKEY_AudioEndpoint_FormFactor, form_factor);
  set("virtualizer-enable=0");
  // Comes last, so that whoever finds the device finds its properties too.
  stand_in::add_device(device_id_, &store());
}

// Runs before the base class lets go of the store that was registered.
Endpoint::~Endpoint() { stand_in::remove_device(device_id_); }

void Endpoint::set(const Assignment& assignment) {
  store(assignment.store).set(assignment.key, assignment.value);
}

void Endpoint::change(const Assignment& assignment) {
  set(assignment);
  stand_in::post_notification(
      [id = device_id_, key = assignment.key](IMMNotificationClient& client) {
        client.OnPropertyValueChanged(id.c_str(), key);
      });
  stand_in::wait_for_notifications();
}

}  // namespace qel::audio_engine
