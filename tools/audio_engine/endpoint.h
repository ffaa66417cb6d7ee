#pragma once

#include <string>
#include <string_view>

#include "tools/audio_engine/assignment.h"
#include "tools/audio_engine/property_store.h"

namespace qel::audio_engine {

// A playback endpoint that the device enumerator knows, with an identity of its own. It starts with
// virtualizer-enable = 0 stored, without which the component's first read stops early.
class Endpoint : public EndpointStores {
 public:
  explicit Endpoint(uint32_t form_factor = Speakers);
  ~Endpoint();

  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  const std::wstring& device_id() const { return device_id_; }

  // Stores a value and tells nobody.
  void set(const Assignment& assignment);
  void set(std::string_view assignment) { set(parse_assignment(assignment)); }

  // Stores a value, and returns when the notification thread has told every client.
  void change(const Assignment& assignment);
  void change(std::string_view assignment) { change(parse_assignment(assignment)); }

 private:
  std::wstring device_id_;
};

}  // namespace qel::audio_engine
