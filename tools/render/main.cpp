// qel-render: plays a sound file through the component, as the Windows audio engine would.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "tools/render/options.h"
#include "tools/render/render.h"

namespace {

using qel::render::Options;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

std::atomic<bool> g_interrupted{false};

// The first signal ends the work in good order, so that no partial file stays. A second one kills.
void on_signal(int signal) {
  g_interrupted = true;
  std::signal(signal, SIG_DFL);
}

void run(const Options& options) {
  if (options.action == Options::Action::kHelp) return qel::render::print_help();
  if (options.action == Options::Action::kList) return qel::render::print_settings();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, on_signal);
  std::signal(SIGPIPE, [](int) { g_interrupted = true; });
  qel::render::render_file(options, g_interrupted);
}

int fail(const std::exception& error, int status) {
  std::fprintf(stderr, "qel-render: %s\n", error.what());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    run(qel::render::parse_options({argv + 1, argv + argc}));
    return 0;
  } catch (const std::invalid_argument& error) {
    return fail(error, kExitUsage);
  } catch (const std::exception& error) {
    return fail(error, kExitFailure);
  }
}
