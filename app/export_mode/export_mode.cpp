#include "app/export_mode/export_mode.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "app/embed/embedded_server.h"
#include "server/state/server_state.h"
#include "base/unicode.h"
#include "client/calls_design.h"
#include "client/calls_sheet.h"
#include "client/decode.h"

namespace kolvo::app {

namespace {

const api_model::JsonRecordSpec<ExportManifest>& manifest_spec() {
  using api_model::FieldNeed;
  // "files" may be null (no files); "dir" may not. Both default in the array
  // form, so [] and ["out"] read.
  static const api_model::JsonRecordSpec<ExportManifest> fields{
      "ExportManifest",
      {api_model::json_field("dir", FieldNeed::Defaulted, &ExportManifest::dir, api_model::read_text),
       {"files", FieldNeed::Defaulted, [](api_model::JsonReader& in, ExportManifest& manifest) -> Status {
          KOLVO_TRY(auto files, api_model::optional_form(api_model::list_form(api_model::read_text))(in));
          manifest.files = files ? std::move(*files) : std::vector<std::string>{};
          return ok();
        }}}};
  return fields;
}

client::ClientResult<std::string> encoded_request_body(const ExportArgs& args) {
  api_model::JsonSink sink;
  api_model::ObjectWriter object(sink);
  (void)api_model::json_field_str(object, "dir", unicode::lossy_utf8(args.out));
  (void)api_model::json_field_bool(object, "include_step", args.step_models);
  (void)api_model::json_end_object(object);
  Result<std::string> text = std::move(sink).take();
  if (!text) return client::client_failure(client::ClientError::transport("request body not encoded: " + text.error().message));
  return std::move(*text);
}

std::string failed_line(const std::string& cause) { return "Export failed: " + cause; }

// The write end of the pipe a signal's handler reports through; -1 while no
// watch runs.
std::atomic<int> g_signal_pipe{-1};

extern "C" void note_stop_signal(int signal) {
  const int fd = g_signal_pipe.load();
  const auto byte = static_cast<unsigned char>(signal);
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  // A second signal ends the program at once, as it would have the first.
  std::signal(signal, SIG_DFL);
}

// While an export runs, SIGINT, SIGTERM or SIGHUP (Ctrl+C, a service manager,
// a closed terminal) end the hosted server's work as its own stop does: the
// export is undone and the folder's previous export put back, where the
// signal's default would leave half an export that reads as one. The watch
// is a thread of its own, joined when the watch ends.
class StopOnSignals {
 public:
  explicit StopOnSignals(std::function<void()> stop) : stop_(std::move(stop)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_ = fds[0];
    write_ = fds[1];
    g_signal_pipe.store(write_);
    struct sigaction action{};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < std::size(kSignals); ++k) ::sigaction(kSignals[k], &action, &previous_[k]);
    watcher_ = std::thread([this] { watch(); });
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
  ~StopOnSignals() { (void)finish(); }

  // Ends the watch (the signals' own handling back), and gives the signal
  // that came, 0 for none.
  int finish() {
    if (watcher_.joinable()) {
      done_ = true;
      watcher_.join();
      for (std::size_t k = 0; k < std::size(kSignals); ++k) ::sigaction(kSignals[k], &previous_[k], nullptr);
      g_signal_pipe.store(-1);
      ::close(read_);
      ::close(write_);
    }
    return signal_;
  }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

  void watch() {
    while (!done_) {
      pollfd ready{read_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      unsigned char byte = 0;
      if (::read(read_, &byte, 1) != 1) continue;
      if (signal_ == 0) {
        signal_ = byte;
        stop_();
      }
    }
  }

  std::function<void()> stop_;
  int read_ = -1;
  int write_ = -1;
  struct sigaction previous_[std::size(kSignals)] {};
  std::thread watcher_;
  std::atomic<bool> done_{false};
  std::atomic<int> signal_{0};
};

// "SIGTERM", or the number.
std::string signal_name(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
  }
  return "signal " + std::to_string(signal);
}

}  // namespace

std::string export_request_body(const ExportArgs& args) {
  client::ClientResult<std::string> body = encoded_request_body(args);
  return body ? *body : std::string();
}

Result<ExportManifest> read_export_manifest(std::string_view text) {
  return api_model::read_json_text(text, api_model::record_form(manifest_spec()));
}

std::string export_files_path(std::string_view design_id) {
  return "/designs/" + client::encode_path_segment(design_id) + "/export/files";
}

std::vector<std::string> dropped_decal_warnings(const std::vector<api_model::CamWarning>& warnings) {
  std::vector<std::string> dropped;
  for (const api_model::CamWarning& warning : warnings) {
    // The open keeps a decal aside, with this code and ending, when it cannot draw it.
    if (warning.code == "invalid_decal" && warning.message.ends_with("; kept aside")) dropped.push_back(warning.message);
  }
  return dropped;
}

std::vector<std::string> not_cut_warnings(const std::vector<api_model::CamWarning>& warnings) {
  std::vector<std::string> not_cut;
  for (const api_model::CamWarning& warning : warnings)
    if (warning.code == "piece_not_cut") not_cut.push_back(warning.message);
  return not_cut;
}

client::ClientResult<std::vector<std::string>> export_design_files(const client::Client& client,
                                                                   const ExportArgs& args,
                                                                   std::vector<api_model::CamWarning>* warnings) {
  KOLVO_TRY(client::DesignView design, client::load_design(client, unicode::lossy_utf8(args.design)));
  if (warnings != nullptr) {
    KOLVO_TRY(std::vector<api_model::CamWarning> found, client::design_warnings(client, design.id));
    warnings->insert(warnings->end(), found.begin(), found.end());
  }
  KOLVO_TRY(std::string body, encoded_request_body(args));
  const std::string path = export_files_path(design.id);
  KOLVO_TRY(client::Answer answer, client.request("POST", path, std::move(body), client::kExportRequestTimeout));
  KOLVO_TRY(ExportManifest manifest, client::decode_answer(path, answer, api_model::record_form(manifest_spec())));
  return std::move(manifest.files);
}

Result<std::string> run_export_mode(const ExportArgs& args, const std::optional<std::string>& program_path,
                                    const std::function<void(const std::string&)>& warn,
                                    std::vector<std::string>* not_cut) {
  std::vector<api_model::CamWarning> warnings;
  int stopped_by = 0;
  client::ClientResult<std::vector<std::string>> files = [&]() -> client::ClientResult<std::vector<std::string>> {
    client::ClientResult<EmbeddedServer> hosted = [&]() -> client::ClientResult<EmbeddedServer> {
      // The state is released as soon as the server holds its own shares.
      KOLVO_TRY(server::ServerParts state, build_server_state(program_path));
      return EmbeddedServer::start(state, std::nullopt);
    }();
    if (!hosted) return client::client_failure(client::ClientError{hosted.error().code, hosted.error().text(), 0});
    StopOnSignals signals([&hosted] { hosted->request_stop(); });
    client::ClientResult<std::vector<std::string>> written = export_design_files(hosted->client(), args, &warnings);
    stopped_by = signals.finish();
    hosted->stop();
    return written;
  }();
  // An export that ended whole stands, whatever came after it.
  if (!files && stopped_by != 0) {
    return fail("Export stopped by " + signal_name(stopped_by) + ": " + unicode::lossy_utf8(args.out) +
                    " is as it was before the export",
                std::string(kStoppedBySignalCode) + std::to_string(stopped_by));
  }
  if (!files) return fail(failed_line(files.error().message));
  std::string line = "Exported " + std::to_string(files->size()) + " file(s) to " + unicode::lossy_utf8(args.out);
  // Every warning the design's warnings give, as the README lists them.
  if (warn) {
    for (const api_model::CamWarning& warning : warnings) warn("Warning: " + warning.message);
  }
  if (not_cut != nullptr) *not_cut = not_cut_warnings(warnings);
  const std::vector<std::string> dropped = dropped_decal_warnings(warnings);
  if (dropped.empty()) return line;
  return line + "; " + std::to_string(dropped.size()) + " decal(s) could not be drawn and were left out";
}

}  // namespace kolvo::app
