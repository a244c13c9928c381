// The program entry's dispatch: the command line read in its three grammars,
// one mode run, its outcome written out and turned into the exit status
// (0 success, help and version; 1 the mode failed; 2 an unusable command line;
// 3 an export that wrote its folder but left pieces out, kExitPiecesNotCut).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/result.h"
#include "service/deferred_join.h"

namespace kolvo::app {

// The per-user folder: ".kolvo" in the home folder, else ".kolvo" relative to
// the working folder.
std::string user_dir();

// A success text on standard output (0), a failure text on standard error
// (1), each with a line feed.
int print_outcome(const Result<std::string>& outcome);

// The exit status of `kolvo --export` when the job folder is written but the
// design's warnings name pieces no board holds, which it leaves out.
inline constexpr int kExitPiecesNotCut = 3;

// print_outcome, and for a success with parts not cut (their warnings'
// sentences), a line on standard error saying so and kExitPiecesNotCut.
int print_export_outcome(const Result<std::string>& outcome, const std::vector<std::string>& not_cut);

// The reference figures mode, its console lines on standard output.
Result<std::string> run_reference_figures(const std::string& fixtures, const std::string& out,
                                          const std::string& reference_page);

// Everything after the log's set-up: `args` without the program's name,
// `program_path` the program's own path (a development build is told by it).
int run_entry(std::span<const std::string> args, const std::optional<std::string>& program_path);

// The program's last step, once its mode has returned (a hosted server has
// stopped and joined its own threads by then): joins the threads parked for a
// deferred join within `limit` and returns `status`. When a thread is still
// running after that, each such thread is named in the log and the process
// ends at once with `status`, the logs flushed: no static destructor may run
// beside a thread that still uses what it would destroy.
int finish_program(int status, std::chrono::milliseconds limit = service::kDeferredJoinLimit);

}  // namespace kolvo::app
