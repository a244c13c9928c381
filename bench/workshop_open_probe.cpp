// A program of the cold-open benchmark, run once per repetition so that each
// first open is a new process's: it hosts the server as the program does
// (bench/probe_host.h), opens the design named on its command line as soon as
// /health answers, and
// opens it again; each time it waits for the sizing, the first nest landed.
// Prints one line: "load_ms first_ms later_ms first_cpu_ms" (the first load
// request alone, the first open to its sizing, the later open to its sizing,
// and the processor time of the whole process, every thread, over the first
// open). A third
// argument "refused-ok" takes a sizing refused in a sentence as the answer.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/probe_host.h"
#include "client/client.h"

namespace {

using Clock = std::chrono::steady_clock;

// The processor time this process has used, every thread, user and system.
double cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int failed(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kolvo;
  // With "refused-ok", a sizing answered with a refusal (a design past what
  // one nest places) ends the open as a sizing would.
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "refused-ok"))
    return failed("usage: workshop_open_probe <design.kolvo> <work folder> [refused-ok]");
  const bool refused_ok = argc == 4;
  auto host = bench::host_for_probe();
  if (!host) return failed(host.error().message);
  const client::Client& http = host->served.client();

  double times[3] = {0, 0, 0};
  double first_cpu = 0;
  for (int open = 0; open < 2; ++open) {
    const std::filesystem::path copy = std::filesystem::path(argv[2]) / ("open" + std::to_string(open) + ".kolvo");
    std::error_code copy_failed;
    std::filesystem::copy_file(argv[1], copy, std::filesystem::copy_options::overwrite_existing, copy_failed);
    if (copy_failed) return failed("cannot copy the design: " + copy_failed.message());
    const Clock::time_point asked = Clock::now();
    const double cpu_before = cpu_ms();
    auto loaded = http.request("POST", "/designs/load", nlohmann::json{{"design_path", copy.string()}}.dump());
    if (!loaded) return failed("the load failed: " + loaded.error().message);
    if (open == 0) times[0] = ms_since(asked);
    const std::string id = nlohmann::json::parse(loaded->body, nullptr, false).value("id", "");
    if (id.empty()) return failed("the load answered no id");
    auto sized = http.get_text("/designs/" + id + "/sizing");
    if (!sized && !(refused_ok && sized.error().status >= 400 && sized.error().status < 500))
      return failed("the sizing failed: " + sized.error().message);
    times[1 + open] = ms_since(asked);
    if (open == 0) first_cpu = cpu_ms() - cpu_before;
  }
  std::printf("%.3f %.3f %.3f %.3f\n", times[0], times[1], times[2], first_cpu);
  host->served.stop();
  return 0;
}
