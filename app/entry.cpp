/*
 * Turns a command line into one run and an exit status. run_entry tests for the figures form, then
 * the export form, and reads whatever is left with the general grammar; each branch returns its
 * own status, so one call never runs two modes. Text results go to standard output, while usage
 * errors, export warnings and most failures go to standard error; a failed GUI start goes to
 * show_start_failure instead. finish_program takes a status and either returns it or ends the
 * process with it.
 */
#include "app/entry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/embed/embedded_server.h"
#include "app/figures/figures_run.h"
#include "app/gui.h"
#include "app/version.h"
#include "base/log.h"
#include "service/instance.h"

namespace kolvo::app {

namespace {

// Writes to a closed or full stream are ignored: they never fail the program.
void write_out(std::FILE* stream, std::string_view text) {
  // An empty view may hold a null pointer, so fwrite is skipped for it and only the flush runs.
  if (!text.empty()) (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fflush(stream);
}

int general_form_failure(const std::string& message) {
  write_out(stderr, message + "\n\n" + std::string(kHelpText) + "\n");
  return 2;
}

}  // namespace

std::string user_dir() { return service::instance_folder().string(); }

int print_outcome(const Result<std::string>& outcome) {
  if (outcome) {
    write_out(stdout, *outcome + "\n");
    return 0;
  }
  write_out(stderr, outcome.error().message + "\n");
  return 1;
}

int print_export_outcome(const Result<std::string>& outcome, const std::vector<std::string>& not_cut) {
  const int status = print_outcome(outcome);
  // A failure keeps its 1 whatever the list holds. A success with two entries prints "Not cut: 2
  // parts fit no board and are" and so on, and gives 3.
  if (status != 0 || not_cut.empty()) return status;
  write_out(stderr, "Not cut: " + std::to_string(not_cut.size()) +
                        (not_cut.size() == 1 ? " part fits no board and is" : " parts fit no board and are") +
                        " left out of the job; the warnings above say which and why\n");
  return kExitPiecesNotCut;
}

Result<std::string> run_reference_figures(const std::string& fixtures, const std::string& out,
                                          const std::string& reference_page) {
  // The fourth argument selects the overload that takes a line callback; without it this call
  // would resolve to this very function and recurse without end.
  return run_reference_figures(fixtures, out, reference_page, [](const std::string& line) { write_out(stdout, line + "\n"); });
}

int run_entry(std::span<const std::string> args, const std::optional<std::string>& program_path) {
  if (is_figures_form(args)) {
    // Checked first because args[1] to args[3] are read below with no bounds check.
    if (args.size() != 4) {
      write_out(stderr, std::string(kFiguresUsage) + "\n");
      return 2;
    }
    return print_outcome(run_reference_figures(args[1], args[2], args[3]));
  }
  if (is_export_form(args)) {
    Result<ExportArgs> parsed = parse_export_form(args);
    if (!parsed) {
      write_out(stderr, parsed.error().message + "\n" + std::string(kExportUsage) + "\n");
      return 2;
    }
    std::vector<std::string> not_cut;
    Result<std::string> exported = run_export_mode(
        *parsed, program_path, [](const std::string& line) { write_out(stderr, line + "\n"); }, &not_cut);
    // Stopped by a signal: its line, then the status the signal's own end gives.
    if (!exported && exported.error().code.starts_with(kStoppedBySignalCode)) {
      write_out(stderr, exported.error().message + "\n");
      // The number follows the prefix in the code: "signal:15" leaves "15", so the status is 128 +
      // 15 = 143. This return must precede print_export_outcome, which would give 1.
      return 128 + std::atoi(exported.error().code.c_str() + kStoppedBySignalCode.size());
    }
    return print_export_outcome(exported, not_cut);
  }
  Result<LaunchOptions> parsed = parse_general_form(args);
  if (!parsed) return general_form_failure(parsed.error().message);
  const LaunchOptions& options = *parsed;
  // Help is tested before version, so it wins when both are set, and neither starts a mode.
  if (options.help) {
    write_out(stdout, std::string(kHelpText) + "\n");
    return 0;
  }
  if (options.version) {
    write_out(stdout, std::string("kolvo ") + KOLVO_VERSION + "\n");
    return 0;
  }
  if (options.mode == LaunchMode::ServerOnly) {
    Status ran = server::run_server(options.port, program_path, served_routes);
    if (!ran) {
      write_out(stderr, ran.error().message + "\n");
      return 1;
    }
    return 0;
  }
  Status ran = run_gui(options, program_path);
  if (!ran) {
    show_start_failure(ran.error().message, (std::filesystem::path(user_dir()) / "kolvo.log").string());
    return 1;
  }
  return 0;
}

int finish_program(int status, std::chrono::milliseconds limit) {
  const std::vector<std::string> running = service::join_deferred_threads(limit);
  if (running.empty()) return status;
  for (const std::string& name : running)
    log::error("kolvo::app", "the thread " + name + " was still running " + std::to_string(limit.count()) +
                                 " ms after the program's end; the program ends without it");
  (void)std::fflush(nullptr);
  // _Exit skips atexit handlers and static destructors and need not flush C streams, hence the
  // fflush of all of them just before.
  std::_Exit(status);
}

}  // namespace kolvo::app
