// The headless export ("kolvo --export DESIGN --out DIR [--3d]"): a server
// hosted in this process on a port the system chooses, the design loaded
// through the typed client, the export tree written by the server into the
// named folder, the server stopped, one line of text back. The mode itself
// writes no file and prints nothing; the entry prints the line, and each of
// the design's warnings (a decal the load could not draw, a back-face decal a
// one-sided stock leaves off, ...), the same list the README carries.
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

// What the server answers to an export: the folder it wrote into (resolved on
// its side, read and then dropped) and the paths written, in the order written.
struct ExportManifest {
  std::string dir;
  std::vector<std::string> files;
  friend bool operator==(const ExportManifest&, const ExportManifest&) = default;
};

// The export call's body: {"dir": out, "include_step": flag}, compact, both
// members always written, "dir" first.
std::string export_request_body(const ExportArgs& args);

// The answer read as an ExportManifest: "files" null or absent is the empty
// list, "dir" null is a failure, other members skipped, a member twice a
// failure; an array of at most two elements reads as dir, then files.
Result<ExportManifest> read_export_manifest(std::string_view text);

// "/designs/{id}/export/files", the id as one encoded path segment.
std::string export_files_path(std::string_view design_id);

// Loads the design (POST /designs/load) and asks the server to write its
// export tree; the paths written, or the first failure as it came. With
// `warnings`, the design's warnings (as its warnings route gives them, which
// the README lists too) are appended there, in order.
client::ClientResult<std::vector<std::string>> export_design_files(
    const client::Client& client, const ExportArgs& args, std::vector<api_model::CamWarning>* warnings = nullptr);

// Of the design's warnings, the sentences of the decals kept aside because
// they could not be drawn.
std::vector<std::string> dropped_decal_warnings(const std::vector<api_model::CamWarning>& warnings);

// "Exported {n} file(s) to {out}" on success, followed by "; {k} decal(s)
// could not be drawn and were left out" when the load dropped any, every
// design warning first handed to `warn` as "Warning: {sentence}"; "Export failed: {…}"
// otherwise (a server that could not be built or started as "{code}:
// {message}", a failed load or export with the message alone). The hosted
// server is always stopped before the line is returned.
Result<std::string> run_export_mode(const ExportArgs& args, const std::optional<std::string>& program_path,
                                    const std::function<void(const std::string&)>& warn = {});

}  // namespace kolvo::app
