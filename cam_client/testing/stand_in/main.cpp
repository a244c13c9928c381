// kolvo-cam-stand-in [--port N]: serves the CAM stand-in on 127.0.0.1 (port
// 0: any free one), prints its URL on a line of its own, and stops at SIGINT
// or SIGTERM, or when its standard input closes.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "cam_client/testing/stand_in/stand_in.h"

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  for (int at = 1; at < argc; ++at) {
    const std::string_view arg = argv[at];
    if (arg == "--port" && at + 1 < argc) {
      const std::string_view value = argv[++at];
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (error != std::errc() || end != value.data() + value.size()) {
        std::fprintf(stderr, "kolvo-cam-stand-in: the port must be a number from 0 to 65535\n");
        return 2;
      }
      continue;
    }
    std::fprintf(stderr, "usage: kolvo-cam-stand-in [--port N]\n");
    return 2;
  }
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);  // before any thread starts
  auto stand_in = kolvo::cam_client::testing::CamStandIn::start(port);
  if (!stand_in) {
    std::fprintf(stderr, "kolvo-cam-stand-in: %s\n", stand_in.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", (*stand_in)->url().c_str());
  std::fflush(stdout);
  // Standard input closing stops it as a signal does. The watcher looks in
  // every 200 ms whether it should end, so that it can be joined.
  std::atomic<bool> ending{false};
  std::thread watcher([&ending] {
    while (!ending.load()) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&input, 1, 200);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      char byte;
      if (::read(STDIN_FILENO, &byte, 1) <= 0) break;
    }
    if (!ending.load()) ::kill(::getpid(), SIGTERM);
  });
  int signal = 0;
  sigwait(&stops, &signal);
  ending.store(true);
  (*stand_in)->stop();
  watcher.join();
  return 0;
}
