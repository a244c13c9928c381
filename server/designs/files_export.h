// The whole job of the open design as one bundle of named text files for a
// client to write itself; nothing is written to disk and no CAM programs are
// made.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/export/text/job_texts.h"

namespace kolvo::server {

struct ExportedFile {
  std::string name;        // its path in the tree, components joined by "/"
  std::string media_type;  // "image/svg+xml", "model/step" or "text/plain"
  std::string content;     // verbatim
  friend bool operator==(const ExportedFile&, const ExportedFile&) = default;
};

// The media type from the name alone, case-sensitive: the extension of the
// last path component ("step" model/step, "svg" image/svg+xml); anything
// else, a component ".." or one whose only dot leads it, text/plain.
std::string_view export_media_type(std::string_view name);

// The STEP models of the parts the design's products print rather than cut,
// each named at the top of the tree.
using PrintedPartModels = std::function<EditResult<std::vector<BundleFile>>(DesignSession&)>;

// Every file of the tree in order: the panels' files (each under its
// folder), then each panel's instructions and README.txt, then the printed
// parts' models. A failure of the job or of the models answers as every edit
// failure does (Invalid 400 "invalid_request"), nothing partial. Blocks on the
// stocks' nests: run on a blocking thread, without the session's lock.
Result<std::vector<ExportedFile>, ApiError> build_export_bundle(DesignSession& session,
                                                                const PrintedPartModels& printed);

// {"files":[{"name","media_type","content"},…]}, compact.
Result<std::string> write_export_bundle(const std::vector<ExportedFile>& files);

}  // namespace kolvo::server
