/*
 * Turns the machine's pin row settings into a drawing of round holes and sends it to the CAM
 * application as a one-step job. send_spoilboard_pins reads the request and the settings,
 * spoilboard_pin_job checks them, draws through pin_row_svg and fills in the send settings, and
 * send_pin_row does the send and writes the files. Refusals found before the send touch neither
 * the disk nor the CAM application. A send that fails is followed by removing the folders it made.
 */
#include "server/designs/spoilboard_pins.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "api_model/json_text.h"
#include "base/float_text.h"
#include "base/log.h"
#include "base/unicode.h"
#include "document/settings/machining_settings.h"
#include "export/boards/board_layers.h"
#include "server/cam/setup/token_readers.h"
#include "server/designs/frame/frame.h"
#include "server/settings/store/settings_file.h"

namespace kolvo::server {

namespace {

namespace aj = api_model;

// Serves as both the step's name and the last part of its file stem.
constexpr std::string_view kStepName = "spoilboard-pins";
constexpr std::string_view kPinNotes =
    "Run once, when the spoilboard is new or resurfaced. Zero X/Y where the row is to sit and Z on the "
    "spoilboard's top, then drill the holes. Every pinned board after this seats on dowels in these holes; never "
    "drill or deepen them again.";

struct SpoilboardSendRequest {
  std::optional<std::string> tool;
  std::optional<std::string> folder;
};

// Built once, on the first call, and shared by later requests through the reference.
const aj::JsonRecordSpec<SpoilboardSendRequest>& request_spec() {
  static const aj::JsonRecordSpec<SpoilboardSendRequest> fields{
      "SpoilboardSendRequest",
      {aj::json_field("tool", aj::FieldNeed::Defaulted, &SpoilboardSendRequest::tool, aj::optional_form(aj::read_text)),
       aj::json_field("folder", aj::FieldNeed::Defaulted, &SpoilboardSendRequest::folder,
                      aj::optional_form(aj::read_text))}};
  return fields;
}

ApiError not_sendable(std::string message) { return api_error("not_sendable", std::move(message)); }

ApiError not_exported(const std::string& folder, const std::string& reason) {
  return api_error("not_exported", "failed to export into " + folder + ": " + reason);
}

// Absent, empty and white-space-only text count alike. A false answer also means the optional
// holds a value, which spoilboard_pin_job relies on when it dereferences the tool and the folder.
bool blank(const std::optional<std::string>& text) { return !text || unicode::trim_white_space(*text).empty(); }

std::string three_decimals(double value) { return format_fixed(value, 3); }

}  // namespace

Result<formats::SvgWriter> pin_row_svg(std::span<const geometry::Point> centres, double radius, double width,
                                         double height, double depth, std::string_view id_prefix) {
  // Written as a negated comparison so that NaN is refused too; `radius <= 0.0` would let it
  // through.
  if (!(radius > 0.0)) return fail("radius must be > 0, got " + shortest_repr(radius));
  formats::SvgWriter writer(width, height);
  formats::GroupStyle style;
  style.fill = "pin";
  writer.begin_group("pin", {}, style);
  const std::string class_text = "pin hole depth@" + three_decimals(depth);
  for (std::size_t i = 0; i < centres.size(); ++i) {
    // On the page y points down, so the circle's turn reverses.
    const geometry::Point centre{centres[i].x, height - centres[i].y};
    geometry::Path circle;
    // The four points run right, top, left, bottom as seen on the page. A centre at (10, 5) with
    // radius 2 gives (12, 5), (10, 3), (8, 5), (10, 7).
    circle.vertices = {{centre.x + radius, centre.y},
                       {centre.x, centre.y - radius},
                       {centre.x - radius, centre.y},
                       {centre.x, centre.y + radius}};
    // One arc for each edge, the fourth joining the last point back to the first; all share the
    // centre and the same turn, so the quarters make one full circle.
    circle.arcs.assign(4, geometry::EdgeArc::arc(centre, true));
    const std::string id = std::string(id_prefix) + std::to_string(i);
    SvgStatus written = writer.path({&circle, 1}, true, id, class_text);
    if (!written) return fail(exporting::svg_error_message(written.error()).message);
  }
  SvgStatus closed = writer.end_group();
  if (!closed) return fail(exporting::svg_error_message(closed.error()).message);
  return writer;
}

// A missing tool becomes empty text, while a missing side leaves the layer's own default in place.
PanelLayer new_panel_layer(std::string_view name, std::string_view kind, std::optional<std::string_view> side,
                           const std::optional<std::string>& tool_preset_id, std::string_view class_token) {
  PanelLayer layer;
  layer.name = std::string(name);
  layer.kind = std::string(kind);
  layer.tool_preset_id = tool_preset_id.value_or("");
  layer.class_token = std::string(class_token);
  if (side) layer.side = std::string(*side);
  return layer;
}

namespace {

// The pin row's project sent and its files written into the folder.
Result<api_model::JobExport, ApiError> send_pin_row(const std::string& folder, const SendSettings& settings,
                                                    const std::shared_ptr<const CamGateway>& gateway) {
  // The folder is opened before the send, so one that cannot be opened is refused before the CAM
  // application is given any work.
  Result<ExportFolder> opened = ExportFolder::open(folder);
  if (!opened) return Unexpected<ApiError>{not_exported(folder, opened.error().message)};
  ExportFolder target = std::move(*opened);
  // The empty callback drops the progress counts; the caller gets just the final answer.
  CamOutcome<std::vector<SentPanel>> sent = gateway->send_job(settings, [](std::uint64_t, std::uint64_t) {});
  if (!sent) return Unexpected<ApiError>{cam_error_to_api_error(sent.error())};
  Result<StepFiles> files = write_step_files(target, *sent, true);
  if (!files) return Unexpected<ApiError>{not_exported(folder, files.error().message)};
  api_model::JobExport answer;
  answer.folder = target.folder();
  // The answer's file list comes from finish(), so a failure here is reported as not exported even
  // though the project has already been sent.
  Result<std::vector<std::string>> written = target.finish();
  if (!written) return Unexpected<ApiError>{not_exported(folder, written.error().message)};
  answer.projects = std::move(files->projects);
  answer.files = std::move(*written);
  answer.warnings = std::move(files->warnings);
  return answer;
}

}  // namespace

// The row is checked and drawn before the tool and folder are looked at, so a machine with no pin
// row gets that message even when the tool is missing as well.
Result<api_model::JobExport, ApiError> spoilboard_pin_job(const mark_base::Settings& machine,
                                                          const std::optional<std::string>& tool,
                                                          const std::optional<std::string>& folder,
                                                          const std::shared_ptr<const CamGateway>& gateway) {
  Result<document::PinRow> read = document::pin_row_settings(machine);
  if (!read) return Unexpected<ApiError>{not_sendable(read.error().message)};
  const document::PinRow& row = *read;
  // One hole cannot make a row, so it is treated as none. The check also makes front() and back()
  // valid below.
  if (row.holes.size() < 2) return Unexpected<ApiError>{not_sendable("no pin row is configured")};
  // The fit is added to the pin's diameter, not its radius: a 6 mm pin with a fit of 0.1 gives a
  // 6.1 hole and a radius of 3.05.
  const double diameter = row.d + row.fit;
  const double radius = diameter * 0.5;
  // A hole may touch the machine's axes but not cross them: with radius 3.05, a first hole at x =
  // 3 is refused and one at 3.05 passes. The first hole stands for the leftmost and, in the width
  // below, the last for the rightmost, so the row must run in rising x.
  if (radius > row.holes.front() || radius > row.row_y)
    return Unexpected<ApiError>{not_sendable("the pin row runs past the machine's origin")};
  std::vector<geometry::Point> centres;
  for (const double x : row.holes) centres.push_back({x, row.row_y});
  // A whole diameter past the last centre leaves one radius clear beyond the hole's edge. With the
  // last hole at 110 and a diameter of 6.1 the page is 116.1 wide and the hole ends at 113.05.
  const double width = row.holes.back() + diameter;
  const double height = row.row_y + diameter;
  Result<formats::SvgWriter> drawn = pin_row_svg(centres, radius, width, height, row.depth, "spoilboard-pin-");
  if (!drawn) return Unexpected<ApiError>{not_sendable(drawn.error().message)};
  SvgResult<std::string> finished = drawn->finish();
  if (!finished) return Unexpected<ApiError>{not_sendable(exporting::svg_error_message(finished.error()).message)};
  const std::string svg = exporting::stamp_svg_desc(*finished);

  // Both blank checks must stay ahead of the dereferences of `tool` and `folder` that follow.
  if (blank(tool)) return Unexpected<ApiError>{not_sendable("no tool is chosen to drill the pin row")};
  if (blank(folder)) return Unexpected<ApiError>{not_sendable("no folder is chosen to save the pin row's project in")};
  if (std::optional<ApiError> refused = refuse_control_characters("folder", *folder))
    return Unexpected<ApiError>{std::move(*refused)};

  std::error_code error;
  // The error-code form does not throw; if no absolute path can be made, the folder is used as it
  // was given.
  std::filesystem::path base = std::filesystem::absolute(*folder, error);
  if (error) base = *folder;
  PanelStep step;
  step.name = std::string(kStepName);
  step.stem = (base / kStepName).string();
  step.svg = svg;
  // The class token "hole" is one of the words in the class pin_row_svg gives each circle.
  step.layers = {new_panel_layer("Pins", "bore", "INSIDE", tool, "hole")};
  step.notes = std::string(kPinNotes);
  step.step = StepKind::Pins;

  SendSettings settings;
  settings.cut_tool_preset_id = *tool;
  settings.steps = {step};
  // Read back from the drawing, so the setting and the depth written on the holes agree to the
  // same three decimals.
  settings.cut_depth = depth_token_value(svg).value_or(0.0);
  // The job's one layer is a bore. This depth and the ramp angle below match the defaults a new
  // design starts with.
  settings.engrave_depth = 0.3;
  settings.ramp_angle = 45;

  // A send that fails takes away the folders it made: a refusal leaves the
  // disk as it was. The export's folder goes (and its turn with it) first.
  const std::string absolute_folder = normalize_lexically(base.string());
  // Must be asked before the send: once the folders exist, those made by this job can no longer be
  // told from those already there.
  const std::string made_top = highest_missing_folder(absolute_folder);
  Result<api_model::JobExport, ApiError> sent = send_pin_row(*folder, settings, gateway);
  if (!sent) remove_made_folders(absolute_folder, made_top);
  return sent;
}

service::Response send_spoilboard_pins(const SettingsSection& machine, const std::shared_ptr<const CamGateway>& gateway,
                                       const service::Request& request) {
  FrameResult<std::string_view> text = read_body_string(request);
  if (!text) return std::move(text.error());
  if (is_blank_body(*text))
    return error_response(not_sendable("a tool and a folder are needed to drill the pin row"));
  FrameResult<SpoilboardSendRequest> body = read_request_record(request, request_spec());
  if (!body) return std::move(body.error());
  // Read once, before the job: a change of the settings meanwhile does not reach it.
  const mark_base::Settings values = settings_of(load_section(machine));
  // Whatever the job throws becomes a failed-task answer naming this operation, instead of leaving
  // the handler as an exception.
  try {
    JsonAnswer answer = job_export_response(spoilboard_pin_job(values, body->tool, body->folder, gateway));
    return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
  } catch (...) {
    return error_response(failed_task_error(panicked_task_description("sendSpoilboardPins", std::current_exception())));
  }
}

}  // namespace kolvo::server
