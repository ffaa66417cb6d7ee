/*
 * Runs a stream against other threads, once under constant interference and once while it is being
 * released. Background work runs in objects whose lifetime bounds that of their thread, so leaving
 * a test stops and joins it before the locals declared earlier are destroyed. The assertions sit
 * on the processing side and in the workers themselves.
 */
#include <atomic>
#include <future>
#include <thread>

#include "tests/host/host_fixture.h"
#include "tests/support/measures.h"

namespace qel::test {
namespace {

using HostThreads = HostTest;

// Repeats some work on a thread of its own for as long as it lives.
class Repeating {
 public:
  explicit Repeating(std::function<void()> work)
      : thread_([this, work = std::move(work)](const std::stop_token& stop) {
          for (; !stop.stop_requested(); rounds_.fetch_add(1, std::memory_order_relaxed)) work();
        }) {}

  // Relaxed, so that looking does not order the threads.
  int rounds() const { return rounds_.load(std::memory_order_relaxed); }

 private:
  // Declared before the thread, as the thread counts in it from its start, and its destructor,
  // which requests a stop and joins, must run while the counter still exists.
  std::atomic<int> rounds_{0};
  std::jthread thread_;
};

TEST_F(HostThreads, EverythingElseRacesTheRealTimePath) {
  Stream stream = start({48000, 6, 2});
  const Signal noise = white_noise(stream.input().size(), 0.2f);
  const EffectsEvent event;

  const Repeating settings([this] {
    for (const char* change : {"virtualizer-enable=1", "volume-leveler-enable=1",
                               "tqa-bands=1,1,1000,1,48", "disable=1", "dialog-enhancer-enable=1",
                               "disable=0", "form-factor-override=3", "virtualizer-enable=0"}) {
      endpoint.change(change);
    }
  });
  const Repeating calls([&, same = stream]() mutable {
    effects_of(same, event.get());
    EXPECT_EQ(same.lock({}), APOERR_APO_LOCKED);
    EXPECT_EQ(same.initialize(endpoint), S_OK);
  });
  const Repeating other_streams([this] {
    Stream other = start();
    other.process(480);
    other.unlock();
    other.lock({48000, 2, 6});
  });

  // Runs at least 100 periods, and then on until the slowest worker has finished 10 rounds, so a
  // slow scheduler cannot let the test pass without any overlap.
  for (int period = 0;
       period < 100 || std::min({settings.rounds(), calls.rounds(), other_streams.rounds()}) < 10;
       ++period) {
    std::copy(noise.begin(), noise.end(), stream.input().begin());
    ASSERT_EQ(stream.process(480), BUFFER_VALID);
    ASSERT_LT(peak(stream.output()), 1.0f);
  }
}

// The handler is called directly, as by a service that does not wait for it when unregistering.
TEST_F(HostThreads, ReleaseLetsARunningHandlerFinish) {
  std::optional<Stream> stream = start();
  IMMNotificationClient* client = stream->as<IMMNotificationClient>();
  const Assignment change = parse_assignment("system-gain=-16");
  endpoint.set(change);
  const int blocks = in_use(Resource::kVirtualBlock);

  std::promise<void> handler_runs;
  const std::future<void> running = handler_runs.get_future();
  // Holds the handler inside its read until no notification client is in use, which forces the
  // release to overlap it.
  endpoint.store().before_read([&](const PROPERTYKEY& key) {
    if (key != PKEY_AudioEndpoint_GUID) return S_OK;
    // A promise can be set only once, so this key may be read just once from here on.
    handler_runs.set_value();
    while (in_use(Resource::kNotificationClient) > 0) std::this_thread::yield();
    return S_OK;
  });
  int blocks_at_the_push = 0;
  const auto watch = stand_in::watch_trace([&](const stand_in::TraceLine& line) {
    if (line.text.find(L"| system-gain") != line.text.npos)
      blocks_at_the_push = in_use(Resource::kVirtualBlock);
  });

  const std::jthread handler(
      [&] { client->OnPropertyValueChanged(endpoint.device_id().c_str(), change.key); });
  running.wait();
  stream.reset();
  // The handler thread is not joined yet, so this holds only if the release itself waited for the
  // push.
  EXPECT_EQ(blocks_at_the_push, blocks);
}

}  // namespace
}  // namespace qel::test
