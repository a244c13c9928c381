// The headless export ("kolvo --export DESIGN --out DIR [--3d]"): a hosted
// server on a system-chosen port loads the design and writes its export tree
// into DIR, then stops; one line of text comes back. The mode writes no file
// and prints nothing itself; the entry prints the line and each design
// warning (the same list the README carries).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_model/cam_settings.h"
#include "base/result.h"
#include "client/client.h"

namespace kolvo::app {

struct ExportArgs {
  std::string design;
  std::string out;
  bool step_models = false;  // "--3d"
  friend bool operator==(const ExportArgs&, const ExportArgs&) = default;
};

// The folder is resolved on the server's side, read and then dropped; the
// paths in the order written.
struct ExportManifest {
  std::string dir;
  std::vector<std::string> files;
  friend bool operator==(const ExportManifest&, const ExportManifest&) = default;
};

// {"dir": out, "include_step": flag}, compact, both always written.
std::string export_request_body(const ExportArgs& args);

// "files" null or absent is empty, "dir" null fails, other members skipped,
// a member twice fails; an array of at most two reads as dir, then files.
Result<ExportManifest> read_export_manifest(std::string_view text);

// The id encoded as one path segment.
std::string export_files_path(std::string_view design_id);

// The first failure as it came. With `warnings`, the design's warnings from
// its warnings route are appended there, in order.
client::ClientResult<std::vector<std::string>> export_design_files(
    const client::Client& client, const ExportArgs& args, std::vector<api_model::CamWarning>* warnings = nullptr);

// Those of decals kept aside because they could not be drawn.
std::vector<std::string> dropped_decal_warnings(const std::vector<api_model::CamWarning>& warnings);

// The pieces the design's warnings say no board holds ("piece_not_cut", one
// sentence a part), which the job folder leaves out.
std::vector<std::string> not_cut_warnings(const std::vector<api_model::CamWarning>& warnings);

// The code of a failure that SIGINT, SIGTERM or SIGHUP ended, followed by the
// signal's number ("signal:15").
inline constexpr std::string_view kStoppedBySignalCode = "signal:";

// "Exported {n} file(s) to {out}", then "; {k} decal(s) could not be drawn
// and were left out" when the load dropped any, each warning first handed to
// `warn` as "Warning: {sentence}"; else "Export failed: {…}" (a server not
// built or started as "{code}: {message}", a failed load or export with the
// message alone). SIGINT, SIGTERM or SIGHUP while it runs stop the hosted
// server's work, which undoes the export and puts the folder's previous
// export back: "Export stopped by {signal}: {out} is as it was before the
// export", its code kStoppedBySignalCode and the number. The hosted server is
// always stopped first. With `not_cut`, an export's not_cut_warnings are put
// there.
Result<std::string> run_export_mode(const ExportArgs& args, const std::optional<std::string>& program_path,
                                    const std::function<void(const std::string&)>& warn = {},
                                    std::vector<std::string>* not_cut = nullptr);

}  // namespace kolvo::app
