// The spoilboard's alignment pin row drilled through the CAM application:
// POST /cam/spoilboard-pins draws it from the machine settings alone, sends
// it as one project "spoilboard-pins" and writes its program and setup sheet
// into the caller's folder; also the step files every send leaves there,
// shared with the job export.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_model/job_export.h"
#include "base/result.h"
#include "formats/svg_writer.h"
#include "geometry/point.h"
#include "mark_base/settings.h"
#include "server/cam/quorvane/gateway.h"
#include "server/error/api_error.h"
#include "server/export/folder/export_folder.h"
#include "server/export/job/step_files.h"
#include "server/settings/sections/sections.h"
#include "service/router/router.h"

namespace kolvo::server {

// One group of class "pin": a closed circle (four quarter arcs) of the
// radius about each centre, class "pin hole depth@{depth, three decimals}",
// id the prefix and its index; y flipped to the page's downward axis.
// "radius must be > 0, got {r}" for a radius not above 0.
Result<formats::SvgWriter> pin_row_svg(std::span<const geometry::Point> centres, double radius, double width,
                                         double height, double depth, std::string_view id_prefix);

PanelLayer new_panel_layer(std::string_view name, std::string_view kind, std::optional<std::string_view> side,
                           const std::optional<std::string>& tool_preset_id, std::string_view class_token);

// The whole pin-row send from the machine settings, on the calling thread.
Result<api_model::JobExport, ApiError> spoilboard_pin_job(const mark_base::Settings& machine,
                                                          const std::optional<std::string>& tool,
                                                          const std::optional<std::string>& folder,
                                                          const std::shared_ptr<const CamGateway>& gateway);

// The route: a blank body 422; the body {"tool", "folder"} (each a string,
// null or absent) or [tool, folder], other members ignored, a member given
// twice or anything after the value 400 with the reader's place; then the
// job with the machine settings as they are now.
service::Response send_spoilboard_pins(const SettingsSection& machine, const std::shared_ptr<const CamGateway>& gateway,
                                       const service::Request& request);

}  // namespace kolvo::server
