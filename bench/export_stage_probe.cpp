// A program of the export memory benchmark, run once per measurement so that
// each peak is a new process's: it hosts the server as the program does
// (bench/probe_host.h), opens the design named on its command line, waits for
// its nest, and runs one stage of a folder export,
// the files it hands on dropped as they come:
//   sheets   every board's sheets (build_panel_export)
//   texts    the setup texts and the README (export_panel_texts)
//   printed  the printed parts     guides  the build guides
//   install  the installation guides   models  the item models
//   export   the whole folder export into the work folder (with its manifest)
//   export3d the same with the item models
//   open     nothing: the open's own (its peak is the load's and the nest's)
// Prints one line: "before_kib peak_kib files bytes": the resident size
// before the stage and the peak while it ran (the kernel's high-water mark,
// reset at the stage's start), and the files and bytes it made.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/probe_host.h"
#include "client/client.h"
#include "server/cam/quorvane/gateway.h"
#include "server/designs/folder_export.h"
#include "server/designs/frame/frame.h"
#include "server/export/panels/panel_export.h"
#include "server/export/text/panel_texts.h"
#include "server/export/writers/export_writers.h"
#include "server/state/server_state.h"

namespace {

int failed(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// A line of /proc/self/status, in KiB.
long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// The high-water mark starts again from the resident size now.
bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kolvo;
  if (argc != 4) return failed("usage: export_stage_probe <design.kolvo> <work folder> <stage>");
  const std::string stage = argv[3];
  auto host = bench::host_for_probe();
  if (!host) return failed(host.error().message);
  const client::Client& http = host->served.client();
  const std::filesystem::path copy = std::filesystem::path(argv[2]) / "design.kolvo";
  std::error_code copy_failed;
  std::filesystem::copy_file(argv[1], copy, std::filesystem::copy_options::overwrite_existing, copy_failed);
  if (copy_failed) return failed("cannot copy the design: " + copy_failed.message());
  auto loaded =
      http.request("POST", "/designs/load", nlohmann::json{{"design_path", copy.string()}}.dump());
  if (!loaded) return failed("the load failed: " + loaded.error().message);
  const std::string id = nlohmann::json::parse(loaded->body, nullptr, false).value("id", "");
  if (id.empty()) return failed("the load answered no id");
  // The open alone takes a nest refused in a sentence (a design past what one
  // nest places) as its end, as an open does.
  if (auto sized = http.get_text("/designs/" + id + "/sizing");
      !sized && !(stage == "open" && sized.error().status >= 400 && sized.error().status < 500))
    return failed("the sizing failed: " + sized.error().message);
  auto session = server::find_design(host->state.app_state(), id);
  if (!session) return failed(session.error().message);
  server::DesignSession& design = **session;

  std::size_t files = 0;
  std::size_t bytes = 0;
  const std::function<bool(server::BundleFile&&)> drop = [&](server::BundleFile&& file) {
    ++files;
    bytes += file.content.size();
    return true;
  };
  // The open's peak is the whole process's until here.
  const long before = stage == "open" ? 0 : status_kib("VmRSS");
  if (stage != "open" && !reset_peak()) return failed("cannot reset the peak resident size");
  std::string failure;
  if (stage == "sheets" || stage == "texts") {
    auto job = server::build_panel_export(design, std::nullopt, drop);
    if (!job) {
      failure = job.error().text();
    } else if (stage == "texts") {
      files = bytes = 0;
      if (!reset_peak()) return failed("cannot reset the peak resident size");
      for (server::BundleFile& text :
           server::export_panel_texts(*job, std::nullopt, server::GcodeState{server::GcodeNotAsked{}}))
        drop(std::move(text));
    }
  } else if (stage == "printed" || stage == "guides" || stage == "install" || stage == "models") {
    server::EditResult<void> made = stage == "printed" ? server::export_printed_parts(design, drop)
                                    : stage == "guides" ? server::export_build_guides(design, std::nullopt, drop)
                                    : stage == "models" ? server::export_item_models(design, drop)
                                                        : server::EditResult<void>();
    if (stage == "install") {
      auto notes = server::export_installation_guides(design, std::nullopt, drop);
      if (!notes) failure = notes.error().text();
    }
    if (!made) failure = made.error().text();
  } else if (stage == "export" || stage == "export3d") {
    auto written = server::export_to_folder(design, (std::filesystem::path(argv[2]) / "out").string(),
                                            stage == "export3d", server::QuorvaneGateway());
    if (!written) {
      failure = written.error().message;
    } else {
      files = written->size();
      for (const std::string& path : *written) bytes += std::filesystem::file_size(path);
    }
  } else if (stage != "open") {
    return failed("no stage " + stage);
  }
  if (!failure.empty()) return failed("the " + stage + " failed: " + failure);
  std::printf("%ld %ld %zu %zu\n", before, status_kib("VmHWM"), files, bytes);
  host->served.stop();
  return 0;
}
