// The export calls: a design's whole job into a folder
// (POST /designs/{id}/export-job) and the spoilboard pin-row program
// (POST /cam/spoilboard-pins, no design), both answering a JobExport. Each
// blocks until the server finished, within kExportRequestTimeout (4 h), then
// fails "request to {url} failed: …"; run on a client lane, never the Qt
// thread. Refusals ("cam_unavailable" 502 among them) come back exactly as sent.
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

// Written in member order; "folder" and "panel" always (null when absent), a
// flag only when off, as false, since the server takes an absent flag as on.
struct JobExportRequest {
  std::optional<std::string> folder;
  // One board alone, 1-based as the preview numbers sheets across every
  // stock; none exports every board.
  std::optional<std::int32_t> panel;
  bool gcode = true;    // CAM projects and G-code per board step
  bool models = true;   // each item's 3-D models
  bool printed = true;  // the 3-D printed accessories
  bool guides = true;   // build and installation guides
  friend bool operator==(const JobExportRequest&, const JobExportRequest&) = default;
};

// {"tool", "folder"}, both always written (null when absent).
struct SpoilboardSendRequest {
  std::optional<std::string> tool;  // the router tool preset that drills the holes
  std::optional<std::string> folder;
  friend bool operator==(const SpoilboardSendRequest&, const SpoilboardSendRequest&) = default;
};

// Compact JSON; a text that is not UTF-8 fails and nothing is sent:
// "request body not encoded: …"
ClientResult<std::string> job_export_body(const JobExportRequest& request);
ClientResult<std::string> spoilboard_send_body(const SpoilboardSendRequest& request);

// Never adds the "stock" query: an export covers every stock of the design.
ClientResult<JobExport> export_job(const Client& client, std::string_view design_id,
                                   const JobExportRequest& request);
ClientResult<JobExport> send_spoilboard_pins(const Client& client, const SpoilboardSendRequest& request);

// An object, or an array of its members in order. Null: "folder",
// "project_name" and "qvpr_path" fail; lists read empty, "valid" false,
// "no_gcode" and "setup_sheet_path" none.
ClientResult<JobExport> decode_job_export(std::string_view path, const Answer& answer);

}  // namespace kolvo::client
