// qel-record-reference FOLDER: plays the scenes through the Linux build, and stores what went in
// and what came out.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/support/signals.h"
#include "tests/windows/scenes.h"
#include "tools/audio_engine/component.h"

namespace qel::test {
namespace {

// Long enough for the content classifier to decide, and for the steering to follow it.
constexpr size_t kSeconds = 12;

// A voice in front, over noise from all sides.
std::vector<float> programme(const audio_engine::StreamFormat& format) {
  const size_t length = kSeconds * format.rate;
  Audio audio = diffuse_noise(format.input_channels, length, -45);
  const Signal voice = babble(length, format.rate, -26);
  for (size_t c = 0; c < 2; ++c) audio[c] = mixed(audio[c], voice);
  return interleave(audio);
}

void save(const std::filesystem::path& path, std::span<const float> samples) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(samples.data()), std::ssize(std::as_bytes(samples)));
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

void record(const Scene& scene, const std::filesystem::path& folder) {
  const audio_engine::Component component;
  const audio_engine::EndpointStores endpoint;
  scene.configure(endpoint);
  audio_engine::Stream stream(component.create());
  if (FAILED(stream.initialize(endpoint)) || FAILED(stream.lock(scene.format))) {
    throw std::runtime_error("cannot start the stream of " + scene.name);
  }
  const std::vector<float> input = programme(scene.format);
  save(scene.input_file(folder), input);
  save(scene.output_file(folder), stream.play(input));
}

}  // namespace
}  // namespace qel::test

int main(int argc, char** argv) try {
  if (argc != 2) throw std::invalid_argument("expected a folder");
  std::filesystem::create_directories(argv[1]);
  for (const auto& scene : qel::test::kScenes) qel::test::record(scene, argv[1]);
} catch (const std::exception& error) {
  std::fprintf(stderr, "qel-record-reference: %s\n", error.what());
  return 1;
}
