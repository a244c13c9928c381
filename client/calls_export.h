// The two export calls: a design's whole job written into a folder (POST
// /designs/{id}/export-job), and the program that drills the spoilboard's pin
// row (POST /cam/spoilboard-pins, no design). Both answer a JobExport: the
// folder, one PanelSend per CAM project, every file written, the warnings
// and, when no G-code was made, why. Each blocks its thread until the server
// has finished the whole export, within the export time-out
// (kExportRequestTimeout, 4 h) after which it fails "request to {url}
// failed: …"; run it on a client lane, never on the Qt thread. The server's
// refusals ("cam_unavailable" 502 among them) come back exactly as sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api_model/job_export.h"
#include "client/client.h"

namespace kolvo::client {

using api_model::JobExport;
using api_model::PanelSend;

// The body of export_job, written in member order. "folder" and "panel" are
// always written (null when absent); a flag is written only when off, as
// false, because the server takes an absent flag as on.
struct JobExportRequest {
  std::optional<std::string> folder;
  // One board alone: its 1-based number as the preview numbers the sheets,
  // counted across every stock; none exports every board.
  std::optional<std::int32_t> panel;
  bool gcode = true;    // CAM projects and G-code per board step
  bool models = true;   // each item's 3-D models
  bool printed = true;  // the 3-D printed accessories
  bool guides = true;   // build and installation guides
  friend bool operator==(const JobExportRequest&, const JobExportRequest&) = default;
};

// The body of send_spoilboard_pins: {"tool", "folder"}, both always written
// (null when absent).
struct SpoilboardSendRequest {
  std::optional<std::string> tool;  // the router tool preset that drills the holes
  std::optional<std::string> folder;
  friend bool operator==(const SpoilboardSendRequest&, const SpoilboardSendRequest&) = default;
};

// The request bodies as compact JSON text; a text that is not UTF-8 fails
// "request body not encoded: …" and nothing is sent.
ClientResult<std::string> job_export_body(const JobExportRequest& request);
ClientResult<std::string> spoilboard_send_body(const SpoilboardSendRequest& request);

// Never adds the "stock" query: an export covers every stock of the design.
ClientResult<JobExport> export_job(const Client& client, std::string_view design_id,
                                   const JobExportRequest& request);
ClientResult<JobExport> send_spoilboard_pins(const Client& client, const SpoilboardSendRequest& request);

// A 2xx answer as a JobExport (an object, or an array of its members in
// order). Null: "folder", "project_name" and "qvpr_path" fail; the lists
// read empty, "valid" false, "no_gcode" and "setup_sheet_path" none.
ClientResult<JobExport> decode_job_export(std::string_view path, const Answer& answer);

}  // namespace kolvo::client
