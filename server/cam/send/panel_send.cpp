/*
 * Takes one machining step through the CAM server. send_panel_step creates and opens the project,
 * fill_and_send does the ordered work inside it, and the replica is closed after that work whether
 * it succeeded or not. Setup values and the SVG go in first, because the operations are built from
 * the part the replica shows after the import. Groups are made on the server at once while
 * operations gather in a queue, which has to be flushed before entry strategies, validation and
 * export can take them into account. Failed calls travel up as errors, whereas a panel that cannot
 * be made comes back as a SentPanel with its issues.
 */
#include "server/cam/send/panel_send.h"

#include <filesystem>
#include <thread>
#include <utility>

#include "base/cancellation.h"
#include "cam_client/project/writes.h"
#include "server/cam/nested/class_tokens.h"
#include "server/cam/nested/text_patterns.h"
#include "server/cam/send/engrave_pass.h"
#include "server/cam/send/operation_kinds.h"
#include "server/cam/send/operation_tree.h"
#include "server/cam/send/project_writer.h"
#include "server/cam/setup/token_readers.h"

namespace kolvo::server {
namespace {

namespace cc = cam_client;
using cc::ordered_json;

constexpr std::string_view kEmptyBody = "the server answered with an empty body";

// For errors raised on this side; status 0 because no HTTP answer stands behind them.
cc::CamError internal_error(std::string message) {
  cc::CamApiError error;
  error.error = cc::ErrorDto{"internal", std::move(message), std::nullopt, std::nullopt};
  error.status = 0;
  return cc::CamError::api(std::move(error));
}

// A setup value put and awaited.
cc::CamResult<void> put_setup(const cc::ProjectReplica& project, std::string_view key, const ordered_json& body) {
  KOLVO_TRY(const std::int64_t revision, cc::put_setup_section(project.client(), project.project_id(), key, body));
  return project.wait_for_revision(revision);
}

// The call brings its own leading slash: "/parts:import-svg" for project p1 gives
// "/projects/p1/parts:import-svg".
std::string project_path(const cc::ProjectReplica& project, std::string_view call) {
  cc::CamResult<std::string> segment = cc::path_segment(project.project_id());
  return "/projects/" + (segment ? *segment : project.project_id()) + std::string(call);
}

// A path without a class reads as empty text, so callers need no separate case for it.
std::string class_of(const cc::PathDto& path) {
  const auto found = path.attributes.find("class");
  return found == path.attributes.end() ? std::string() : found->second;
}

// The stock's width and height from the SVG's view box, 10 × 10 without one.
std::pair<double, double> stock_size(std::string_view svg) {
  // Both numbers must be present and parse. If either fails, the whole size falls back, so a width
  // that was read is never paired with a default height.
  const std::optional<PatternMatch> match = view_box_pattern().first_match(svg);
  if (match && match->groups[1] && match->groups[2]) {
    const std::optional<double> width = parse_decimal(*match->groups[1]);
    const std::optional<double> height = parse_decimal(*match->groups[2]);
    if (width && height) return {*width, *height};
  }
  return {10.0, 10.0};
}

// The imported part, found through the entity the import's revisions created.
cc::CamResult<cc::PartStateDto> imported_part(const cc::ProjectReplica& project, std::int64_t before,
                                              std::int64_t answered) {
  // One import may span several revisions. The walk goes from the newest down to before + 1: with
  // before 7 and answered 10 it asks 10, 9 and 8, and the first revision that created an entity
  // decides.
  for (std::int64_t revision = answered; revision > before; --revision) {
    std::optional<std::string> id = project.take_created_entity(revision);
    if (!id) continue;
    const std::shared_ptr<const cc::ProjectStateDto> state = project.snapshot();
    for (const cc::PartStateDto& part : state->parts)
      if (part.part.id == *id) return part;
    // An entity that is no part in the snapshot ends the search with an error; older revisions are
    // not tried.
    return cc::cam_fail(cc::CamError::protocol("created entity " + *id + " absent from replica"));
  }
  return cc::cam_fail(cc::CamError::protocol("no created entity in revisions (" + std::to_string(before) + ", " +
                                             std::to_string(answered) + "]"));
}

cc::PathSelectorDto class_selector(std::string_view first, std::string_view second) {
  return panel_selector({{"class", "/.*\\b" + regex_literal(first) + "\\b.*\\b" + regex_literal(second) + "\\b.*/"}});
}

// Makes the group "Pins" on the server and queues its operations, which the caller must flush.
// Without pin paths no group is made either, so no empty one is left behind.
cc::CamResult<void> queue_pin_holes(OperationQueue& queue, const cc::PartStateDto& part,
                                    const SendSettings& settings, bool laser) {
  const std::vector<ClassAndId> pins = paths_with_class_token(part.paths, "pin");
  if (pins.empty()) return {};
  KOLVO_TRY(const cc::GroupDto group,
            create_operation_group(queue, "Pins", std::nullopt, true, settings.cut_tool_preset_id));
  // One operation covers all the holes, so a single depth serves them: that of the first path with
  // the word "pin", or 0 if its class carries no depth.
  const double depth = depth_token_value(pins.front().class_text).value_or(0.0);
  NewOperation holes;
  holes.name = "pin-holes";
  holes.parent_group_id = group.id;
  holes.tool_preset_id = settings.cut_tool_preset_id;
  holes.selector = class_selector("pin", "hole");
  // A laser follows the outline of each hole, on its inside so that the kerf does not widen the
  // hole; a rotating tool bores it instead. The literal true is the laser flag that the trims
  // below pass as a variable.
  if (laser) {
    holes.type = "laser_contour";
    ordered_json properties = contour_properties(depth, settings.depth_per_pass, "INSIDE", true);
    add_laser_properties(properties, settings.cut_laser);
    holes.properties = std::move(properties);
  } else {
    holes.type = "bore";
    holes.properties = depth_properties(depth, settings.depth_per_pass);
  }
  holes.enabled = true;
  queue.queued.push_back(std::move(holes));
  // Trims get one operation per path, bound by edge and not by a selector, so that each can carry
  // the depth of its own class. The path id in the name tells them apart.
  for (const cc::PathDto& path : part.paths) {
    const std::string class_text = class_of(path);
    if (!class_has_token(class_text, "pin") || !class_has_token(class_text, "trim")) continue;
    NewOperation trim;
    trim.type = laser ? "laser_contour" : "contour";
    trim.name = "trim-corner-" + path.id;
    trim.parent_group_id = group.id;
    trim.tool_preset_id = settings.cut_tool_preset_id;
    trim.edge = cc::PathRefDto{part.part.id, path.id};
    ordered_json properties =
        contour_properties(depth_token_value(class_text).value_or(0.0), settings.depth_per_pass, "ON_LINE", laser);
    if (laser) add_laser_properties(properties, settings.cut_laser);
    trim.properties = std::move(properties);
    trim.enabled = true;
    queue.queued.push_back(std::move(trim));
  }
  return {};
}

// Queues two independent extras for the engraving machine. Each one needs its own tool preset and
// at least one path with its class word, and is skipped without error otherwise; the pin check
// also needs that machine to be a laser.
cc::CamResult<void> queue_pin_check_and_veneer(OperationQueue& queue, const cc::PartStateDto& part,
                                               const SendSettings& settings, bool engrave_laser) {
  if (settings.engrave_tool_preset_id && engrave_laser && !paths_with_class_token(part.paths, "pincheck").empty()) {
    const std::string& tool = *settings.engrave_tool_preset_id;
    // This group has auto_optimize off, where "Pins" and "Veneer" have it on: the pause is of use
    // only after the rings and ticks the operator is asked to look at.
    KOLVO_TRY(const cc::GroupDto group, create_operation_group(queue, "Pin check", std::nullopt, false, tool));
    for (std::string_view word : {"ring", "tick"})
      queue.queued.push_back(build_engrave_operation("pin-check-" + std::string(word) + "s", {"pincheck", word}, tool,
                                                     group.id, true, settings.engrave_laser, settings.engrave_depth));
    // The pause carries no tool, edge or selector, only its message. It is queued last so that the
    // marks are already on the board when the program stops.
    NewOperation pause;
    pause.type = "pause";
    pause.name = "check-the-pins";
    pause.parent_group_id = group.id;
    pause.enabled = true;
    pause.properties = ordered_json{{"message",
                                     "Check each ring sits evenly round its pin hole. If not, press the board down "
                                     "onto both dowels and restart this program; never re-zero on this face."}};
    queue.queued.push_back(std::move(pause));
  }
  // Veneer scoring does not depend on engrave_laser. It takes the veneer's laser values but shares
  // the engraving depth.
  if (settings.veneer_tool_preset_id && !paths_with_class_token(part.paths, "veneer").empty()) {
    const std::string& tool = *settings.veneer_tool_preset_id;
    KOLVO_TRY(const cc::GroupDto group, create_operation_group(queue, "Veneer", std::nullopt, true, tool));
    queue.queued.push_back(build_engrave_operation("score-veneer", {"veneer", "contour"}, tool, group.id, true,
                                                   settings.veneer_laser, settings.engrave_depth));
  }
  return {};
}

// The steps panel_send.h lists between opening the project's replica and
// closing it.
cc::CamResult<SentPanel> fill_and_send(const cc::ProjectReplica& project, const SendSettings& settings,
                                       const PanelStep& step, const CutToolInfo& cut_tool, SendProgress& progress,
                                       const WaitClock& clock) {
  const cc::CamClient& client = project.client();
  if (settings.machine_id) KOLVO_TRY_STATUS(put_setup(project, "machine", ordered_json{{"machine_id", *settings.machine_id}}));
  // Engrave and Back run on the engraving machine, so its own laser flag decides for them; every
  // other step goes by the kind of the cut tool.
  const bool on_engrave_machine = step.step == StepKind::Engrave || step.step == StepKind::Back;
  const bool laser_step = on_engrave_machine ? cut_tool.engrave_is_laser : cut_tool.kind == "laser";
  // The retract heights matter to a tool that is lifted over the stock, so a laser step sends
  // neither.
  if (!laser_step) {
    KOLVO_TRY_STATUS(put_setup(project, "safe-z", ordered_json{{"safe_z", 15.0}}));
    KOLVO_TRY_STATUS(put_setup(project, "clearance", ordered_json{{"clearance", 10.0}}));
  }
  const auto [width, height] = stock_size(step.svg);
  // The stock is made exactly as thick as the cut depth, so an operation that ends at that depth
  // goes right through it.
  KOLVO_TRY_STATUS(put_setup(project, "stock",
                             ordered_json{{"x", finite_number(width)}, {"y", finite_number(height)},
                                          {"z", finite_number(settings.cut_depth)}}));
  if (cut_tool.material) KOLVO_TRY_STATUS(put_setup(project, "material", ordered_json{{"material", *cut_tool.material}}));
  std::string notes = settings.notes;
  // The blank line goes in only between two texts that both have content. Either one alone is sent
  // unchanged, and with neither the section is not written.
  if (!notes.empty() && !step.notes.empty()) notes += "\n\n";
  notes += step.notes;
  if (!notes.empty()) KOLVO_TRY_STATUS(put_setup(project, "notes", ordered_json{{"notes", notes}}));

  // Must be read before the import: it is the lower bound of the search in imported_part, which
  // keeps entities of earlier revisions from being taken for the part.
  const std::int64_t before = project.snapshot()->project.revision;
  KOLVO_TRY(const std::optional<std::int64_t> imported,
            cc::write_for_revision(client, "POST", project_path(project, "/parts:import-svg"),
                                   ordered_json{{"content", step.svg}, {"name", "panel"}, {"preserve_position", true}}));
  if (!imported) return cc::cam_fail(cc::CamError::protocol(std::string(kEmptyBody)));
  // Without this wait the replica could still lag behind the import, and imported_part would look
  // for an entity it does not yet know.
  KOLVO_TRY_STATUS(project.wait_for_created_revision(*imported));
  KOLVO_TRY(const cc::PartStateDto part, imported_part(project, before, *imported));
  // A full run ticks six times, one that fails validation four times and one whose toolpaths fail
  // five times; a tick added or dropped here shifts what the progress shows.
  progress.tick();

  ProjectWriter writer(project);
  OperationQueue queue(writer);
  if (step.step == StepKind::Pins) {
    KOLVO_TRY_STATUS(queue_pin_holes(queue, part, settings, cut_tool.kind == "laser"));
  } else if (on_engrave_machine) {
    KOLVO_TRY_STATUS(queue_pin_check_and_veneer(queue, part, settings, cut_tool.engrave_is_laser));
    KOLVO_TRY_STATUS(queue_engrave_pass(queue, part.paths, settings, step, cut_tool.engrave_is_laser));
  }
  progress.tick();

  if (step.step == StepKind::Cut) {
    const bool laser = cut_tool.kind == "laser";
    // A round cutter leaves its own radius standing in inside corners, so its paths get reliefs
    // before any cutting operation is queued; a laser gets none. The size passed is a tenth over
    // the tool: 6.6 for a diameter of 6.
    if (!laser) {
      const std::vector<cc::PathModifierUpdate> reliefs =
          corner_relief_modifiers(part.paths, cut_tool.diameter * 1.1, part.part);
      if (!reliefs.empty()) KOLVO_TRY_STATUS(cc::apply_path_modifiers(project, reliefs));
    }
    KOLVO_TRY_STATUS(build_operation_tree(queue, part, settings, step, laser));
    // The flush has to come before the entry strategies, which are set on the operations found in
    // the replica's snapshot; one still queued would get none.
    KOLVO_TRY_STATUS(flush_operations(queue));
    if (!laser) {
      const std::vector<cc::WasteAreaDto> areas = inside_cutout_waste_areas(part.paths, settings.cut_depth);
      if (!areas.empty()) KOLVO_TRY_STATUS(cc::set_waste_areas(project, areas));
      KOLVO_TRY_STATUS(apply_entry_strategies(project, settings.ramp_angle, settings.entry_mode));
    }
  } else {
    // Pins and the engraving steps have queued their operations above. Left unsent, they would be
    // absent from the validation, the saved project and the G-code.
    KOLVO_TRY_STATUS(flush_operations(queue));
  }
  progress.tick();

  KOLVO_TRY(const cc::ValidationReportDto report, cc::validate_toolpaths(client, project.project_id()));
  // Messages are kept even when the report is ok, so a panel that succeeds can still carry issues.
  std::vector<std::string> issues;
  for (const cc::ValidationIssueDto& issue : report.issues) issues.push_back(issue.message);
  // Chosen by the step's name and not by its kind, so renaming "spoilboard-pins" would move its
  // zero from the stock top to the spoilboard.
  KOLVO_TRY_STATUS(put_setup(project, "z-datum",
                             ordered_json{{"z_datum", step.name == "spoilboard-pins" ? "STOCK_TOP" : "SPOILBOARD"}}));
  const std::string project_file = step.stem + ".qvpr";
  {
    std::error_code error;
    // A stem of "out/a" gives the folder "out"; a bare stem has an empty parent and needs no
    // folder. A folder that already exists is not an error for create_directories.
    const std::filesystem::path folder = std::filesystem::path(project_file).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) return cc::cam_fail(internal_error(error.message()));
  }
  KOLVO_TRY_STATUS(cc::save_project(project, project_file));
  progress.tick();
  // Looked at only now, after the save, so that a project that fails validation is still on disk
  // to be opened. No toolpath job is started for it.
  if (!report.ok) return failed_panel_outcome(step, project_file, std::move(issues));

  // Two kinds of failure part here: a failed call or a cancellation leaves as an error, while a
  // text in the optional becomes a failed panel below.
  KOLVO_TRY(const std::optional<std::string> failure, wait_for_toolpaths(project, clock));
  progress.tick();
  if (failure) return failed_panel_outcome(step, project_file, {*failure});

  cc::GcodeExportRequest request;
  // Needed because panel_programs fails on a program that comes without its G-code.
  request.include_gcode = true;
  KOLVO_TRY(cc::GcodeExportDto exported, cc::export_gcode(client, project.project_id(), request));
  progress.tick();
  KOLVO_TRY(std::vector<PanelProgram> programs, panel_programs(exported));
  SentPanel sent;
  sent.step = step;
  sent.qvpr_path = project_file;
  sent.issues = std::move(issues);
  sent.programs = std::move(programs);
  sent.export_warnings = std::move(exported.warnings);
  sent.setup_sheet = std::move(exported.setup_sheet);
  sent.valid = true;
  return sent;
}

}  // namespace

WaitClock steady_wait_clock() {
  return WaitClock{[] { return std::chrono::steady_clock::now(); },
                   [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

std::string entry_strategy_word(std::string_view entry_mode) {
  if (entry_mode == "helix") return "helix";
  if (entry_mode == "ramp") return "ramp";
  return "auto";
}

cc::CamResult<void> apply_entry_strategies(const cc::ProjectReplica& project, double ramp_angle,
                                           std::string_view entry_mode) {
  const std::string word = entry_strategy_word(entry_mode);
  // One snapshot serves the whole loop. Each PUT moves the replica on to a newer revision, but the
  // list being walked stays the one held here.
  const std::shared_ptr<const cc::ProjectStateDto> state = project.snapshot();
  const ordered_json body = {{"strategy", {{"type", word}, {"ramp_angle", finite_number(ramp_angle)}}}};
  for (const cc::OperationDto& operation : state->operations) {
    if (operation.type == "group") continue;
    // Ids go in as path segments, escaped, so that no id changes the request.
    KOLVO_TRY(const std::string segment, cc::path_segment(operation.id));
    KOLVO_TRY(const std::optional<std::int64_t> revision,
              cc::write_for_revision(project.client(), "PUT",
                                     project_path(project, "/operations/" + segment + "/entry_strategy"), body));
    // Without a revision there is nothing to wait for, so an empty answer fails instead of letting
    // the next PUT go out.
    if (!revision) return cc::cam_fail(cc::CamError::protocol(std::string(kEmptyBody)));
    KOLVO_TRY_STATUS(project.wait_for_revision(*revision));
  }
  return {};
}

cc::CamResult<std::optional<std::string>> wait_for_toolpaths(const cc::ProjectReplica& project, const WaitClock& clock) {
  KOLVO_TRY_STATUS(cc::start_toolpath_job(project.client(), project.project_id()));
  // Set after the job has started, so the time the start call takes does not count against the
  // limit.
  const auto deadline = clock.now() + kToolpathWaitLimit;
  for (;;) {
    // The export this send works for was cancelled (the design closed, or
    // the server is stopping): no use waiting out the limit.
    if (current_token_cancelled()) return cc::cam_fail(internal_error("the toolpath wait was cancelled"));
    // Running out of time is returned as a text, not as an error, so the caller reports a failed
    // panel. The 900 s limit divided by 60 gives the 15 in the message.
    if (clock.now() >= deadline)
      return std::optional<std::string>("the toolpaths did not generate within " +
                                        std::to_string(kToolpathWaitLimit.count() / 60) + " minutes");
    KOLVO_TRY(const cc::ToolpathStatusDto status, cc::toolpath_status(project.client(), project.project_id()));
    if (status.state == "ready") return std::optional<std::string>();
    if (status.state == "failed")
      return std::optional<std::string>(status.error.value_or("the toolpaths did not generate"));
    // Any state other than "ready" and "failed" counts as still working and is asked for again
    // after the pause.
    clock.sleep(kToolpathPoll);
  }
}

// Used once the project file has been saved, so the path it reports can be opened. Programs,
// warnings and setup sheet stay at their defaults.
SentPanel failed_panel_outcome(const PanelStep& step, const std::string& project_file,
                               std::vector<std::string> issues) {
  SentPanel sent;
  sent.step = step;
  sent.qvpr_path = project_file;
  sent.issues = std::move(issues);
  sent.valid = false;
  return sent;
}

cc::CamResult<std::vector<PanelProgram>> panel_programs(const cc::GcodeExportDto& exported) {
  std::string_view base = exported.setup_sheet_name;
  // The programs' common stem is taken from the setup sheet's name: "panel-setup" gives "panel". A
  // name without that ending is used whole.
  if (base.ends_with("-setup")) base.remove_suffix(6);
  std::vector<PanelProgram> out;
  for (const cc::GcodeProgramDto& program : exported.programs) {
    if (!program.gcode) return cc::cam_fail(internal_error("Quorvane's export left out " + program.name + "'s G-code"));
    PanelProgram made;
    const std::string_view name = program.name;
    // A lone program needs nothing to tell it apart, whatever its name. Among several with the
    // base "panel", "panel" gets no suffix, "panel-2" gets "-2" and "other" gets "-other".
    if (exported.programs.size() == 1 || name == base)
      made.suffix.clear();
    else if (name.starts_with(base))
      made.suffix = std::string(name.substr(base.size()));
    else
      made.suffix = "-" + program.name;
    // The suffix becomes part of a file name in the export folder.
    bool unsafe = made.suffix.find('/') != std::string::npos || made.suffix.find('\\') != std::string::npos ||
                  made.suffix.find("..") != std::string::npos;
    // Without the cast, a UTF-8 byte above 0x7f would be negative where char is signed, and would
    // be refused as a control character.
    for (const char c : made.suffix) unsafe = unsafe || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    if (unsafe)
      return cc::cam_fail(internal_error("Quorvane's export named a program " + program.name +
                                         " that cannot be written as a file of its own"));
    // Different names can end in the same suffix: with the base "panel", both "panel-a" and "a"
    // give "-a", and the second file would replace the first.
    for (const PanelProgram& earlier : out)
      if (earlier.suffix == made.suffix)
        return cc::cam_fail(internal_error("Quorvane's export named a program " + program.name +
                                           " whose file would overwrite another program's"));
    // Only these two tool types are reworded; any other is passed on as the machine's name
    // unchanged.
    if (program.tool_type == "rotary")
      made.machine = "router";
    else if (program.tool_type == "drag")
      made.machine = "drag knife";
    else
      made.machine = program.tool_type;
    made.gcode = *program.gcode;
    out.push_back(std::move(made));
  }
  return out;
}

cc::CamResult<SentPanel> send_panel_step(const std::shared_ptr<const cc::CamClient>& client,
                                         const SendSettings& settings, const PanelStep& step,
                                         const CutToolInfo& cut_tool, SendProgress& progress, const WaitClock& clock) {
  KOLVO_TRY(const cc::ProjectDto created, cc::create_project(*client, step.name));
  cc::CamResult<cc::ProjectReplica> opened = cc::ProjectReplica::open(client, created.id);
  if (!opened) {
    // Nothing else will release the project the CAM application now holds open.
    (void)cc::release_project(*client, created.id);
    // The caller gets the reason the replica did not open; whether the release worked is not
    // reported.
    return cc::cam_fail(std::move(opened).error());
  }
  cc::ProjectReplica project = std::move(*opened);
  // Held in a variable and not passed through KOLVO_TRY, because an early return here would skip
  // the close below.
  cc::CamResult<SentPanel> result = fill_and_send(project, settings, step, cut_tool, progress, clock);
  cc::CamResult<void> closed = project.close();
  // A failed close replaces only a good result. If the work had already failed, that first error
  // is the one returned.
  if (result && !closed) return cc::cam_fail(std::move(closed).error());
  return result;
}

}  // namespace kolvo::server
