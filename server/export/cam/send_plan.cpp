/*
 * Turns a stock's drawing files into an ordered list of machining steps, each with its operations,
 * name, save path and note. plan_stock_send checks folder, panels and tools in turn and stops at
 * the first failure. In between, panel_faces groups the files by name suffix; split_panel_steps
 * then picks each panel's steps and filters the operations from face_operations by group. Panels
 * with a pins drawing take a second route, with other notes, a possible reordering and an extra
 * first step. Numbering comes last, because names, paths and notes depend on the final order.
 */
#include "server/export/cam/send_plan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/unicode.h"
#include "server/export/cam/veneer_lines.h"
#include "server/export/folder/export_folder.h"

namespace kolvo::server {
namespace {

// The closing quote is left out on purpose of the match: class="engrave-x" counts as engraving
// just as class="engrave" does. A class list with another name in front of it does not match.
constexpr std::string_view kEngraveMark = "class=\"engrave";
constexpr std::string_view kVeneerMark = "class=\"veneer";
constexpr std::string_view kSvgEnd = "</svg>";

bool engraves(std::string_view svg) { return svg.find(kEngraveMark) != std::string_view::npos; }
bool has_veneer_lines(std::string_view svg) { return svg.find(kVeneerMark) != std::string_view::npos; }

// A tool choice that names something: set and not only white space.
bool chosen(const std::optional<std::string>& tool) {
  // A tool of "  " counts as not chosen, the same as an unset one.
  return tool && !unicode::trim_white_space(*tool).empty();
}

PlanError not_sendable(std::string message) { return PlanError{PlanError::Kind::NotSendable, std::move(message)}; }
PlanError no_gcode(std::string message) { return PlanError{PlanError::Kind::NoGcode, std::move(message)}; }

// Insertion-ordered table of one suffix's files, the first of a name kept.
using FaceTable = std::vector<std::pair<std::string, const std::string*>>;

// Returns a pointer to text held by the caller's file map, so it is valid only as long as that map
// is; null when the name is absent.
const std::string* find_in(const FaceTable& table, std::string_view name) {
  for (const auto& [key, text] : table)
    if (key == name) return text;
  return nullptr;
}

void file_under(FaceTable& table, std::string name, const std::string& text) {
  if (find_in(table, name) == nullptr) table.emplace_back(std::move(name), &text);
}

// The back text with each veneer line, followed by a line feed, inserted
// just before its last "</svg>"; unchanged without one.
std::string with_veneer_lines(std::string back, const std::vector<std::string_view>& lines) {
  // Searching from the end finds the outermost closing tag even when the drawing holds nested svg
  // elements. With lines "a" and "b", "<svg></svg>" becomes "<svg>a\nb\n</svg>", where \n is a
  // line feed.
  const std::size_t end = back.rfind(kSvgEnd);
  if (end == std::string::npos) return back;
  std::string inserted;
  for (std::string_view line : lines) {
    inserted += line;
    inserted += '\n';
  }
  back.insert(end, inserted);
  return back;
}

// The folder made absolute against the working folder (as given when that
// fails) and normalised by its components alone.
std::string absolute_folder(const std::string& folder) {
  // The error_code overload reports a failure, such as an unreadable working folder, without
  // throwing.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  return normalize_lexically(error ? folder : absolute.string());
}

std::string join_path(const std::string& folder, std::string_view name) {
  // Avoids a leading slash for an empty folder, which would turn a relative name into an absolute
  // one, and a double slash for a folder that ends in one: "/" and "panel-1" give "/panel-1".
  if (folder.empty()) return std::string(name);
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string numbered_name(std::size_t i, StepKind kind) {
  return std::to_string(i) + "-" + std::string(step_kind_text(kind));
}

}  // namespace

std::string_view step_kind_text(StepKind kind) {
  switch (kind) {
    case StepKind::Pins: return "pins";
    case StepKind::Engrave: return "engrave";
    case StepKind::Back: return "back";
    case StepKind::Cut: return "cut";
  }
  // Reached only for a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind is not handled.
  return "cut";
}

OpSpec make_op_spec(std::string_view group, std::string_view kind, std::optional<std::string_view> cut_side,
                    const std::optional<std::string>& tool, std::string_view selector) {
  OpSpec op;
  op.group = group;
  op.kind = kind;
  // An unset tool becomes an empty string here, so later readers of the operation test for empty
  // and not for a missing value.
  op.tool = tool.value_or(std::string());
  op.selector = selector;
  if (cut_side) op.cut_side = std::string(*cut_side);
  return op;
}

// Builds both groups in one list, which callers then split with ops_in_group. An engraving face
// with auto tabs gives seven operations, two "Cut" and five "Engrave"; a face without engraving
// gives the "Cut" ones alone.
std::vector<OpSpec> face_operations(const PlanTools& tools, bool engraves, bool vcarve, bool outline_filled,
                                    bool pocket_auto_tabs) {
  // Wrapped in an optional because make_op_spec takes its tool that way.
  const std::optional<std::string> cut = tools.cut;
  const std::string_view fill_kind = vcarve ? "vcarve" : "pocket";
  std::vector<OpSpec> ops;
  ops.push_back(make_op_spec("Cut", "contour", "INSIDE", cut, "contour_inside"));
  if (pocket_auto_tabs) ops.push_back(make_op_spec("Cut", "pocket", std::nullopt, cut, "holdtabs-auto"));
  if (!engraves) return ops;
  ops.push_back(make_op_spec("Engrave", "engrave", std::nullopt, tools.engrave, "score"));
  ops.push_back(make_op_spec("Engrave", "engrave", std::nullopt, tools.engrave, "contour"));
  if (outline_filled)
    ops.push_back(make_op_spec("Engrave", "engrave", std::nullopt, tools.engrave, "filled"));
  else
    ops.push_back(make_op_spec("Engrave", fill_kind, std::nullopt, tools.fill, "filled"));
  // Solid areas use the fill tool and kind whatever outline_filled says; that setting changes the
  // "filled" selector alone.
  ops.push_back(make_op_spec("Engrave", fill_kind, std::nullopt, tools.fill, "solid"));
  ops.push_back(make_op_spec("Engrave", "engrave", std::nullopt, tools.engrave, "outlined"));
  return ops;
}

std::vector<OpSpec> ops_in_group(const std::vector<OpSpec>& operations, std::string_view group) {
  std::vector<OpSpec> out;
  for (const OpSpec& op : operations)
    if (op.group == group) out.push_back(op);
  return out;
}

void sort_back_first(std::vector<PlannedStep>& steps) {
  // The stable partition leaves the other steps in their order: engrave, back, cut becomes back,
  // engrave, cut.
  std::stable_partition(steps.begin(), steps.end(), [](const PlannedStep& s) { return s.kind == StepKind::Back; });
}

std::vector<PlannedStep> split_panel_steps(const PanelFaces& faces, const PlanTools& tools,
                                           const api_model::CamSettings& cam, const std::string& back_note) {
  // Any other fill mode, an empty one included, is treated as pocketing.
  const bool vcarve = cam.fill_mode == "vcarve";
  const auto ops_of = [&](const std::string& svg) {
    return face_operations(tools, engraves(svg), vcarve, cam.outline_filled, cam.pocket_auto_tabs);
  };
  std::vector<PlannedStep> steps;
  const std::vector<OpSpec> front_ops = ops_of(faces.front);
  // Scored outlines or veneer lines call for this step even when the front has no engrave mark.
  // Its operation list is then empty, because face_operations returned before adding that group.
  if (engraves(faces.front) || (chosen(cam.engrave_tool) && cam.score_outlines) ||
      (chosen(cam.veneer_tool) && has_veneer_lines(faces.front))) {
    PlannedStep step;
    step.svg = faces.front;
    step.operations = ops_in_group(front_ops, "Engrave");
    step.kind = StepKind::Engrave;
    steps.push_back(std::move(step));
  }
  // The back contributes only its "Engrave" operations. The panel is cut out from the front
  // drawing, so a back's "Cut" group is dropped.
  if (faces.back) {
    PlannedStep step;
    step.svg = *faces.back;
    step.operations = ops_in_group(ops_of(*faces.back), "Engrave");
    step.notes = back_note;
    step.kind = StepKind::Back;
    steps.push_back(std::move(step));
  }
  // Added without a condition, so each panel has at least one step, and the cut comes after the
  // others.
  PlannedStep cut;
  cut.svg = faces.front;
  cut.operations = ops_in_group(front_ops, "Cut");
  cut.kind = StepKind::Cut;
  steps.push_back(std::move(cut));
  return steps;
}

Result<PanelFaceMap> panel_faces(const PanelFileMap& files, const api_model::CamSettings& cam) {
  FaceTable pins, fronts, veneer_backs, backs;
  for (const auto& [name, text] : files) {
    // The veneer test has to stand before the plain back test, since "-veneer-back.svg" also ends
    // in "-back.svg". In the other order "panel-1-veneer-back.svg" would be filed as the back of a
    // panel named "panel-1-veneer". The numbers taken off are the suffix lengths, for example 13
    // for "-combined.svg".
    const std::string_view n = name;
    if (n.ends_with("-pins.svg"))
      file_under(pins, name.substr(0, name.size() - 9), text);
    else if (n.ends_with("-combined.svg"))
      file_under(fronts, name.substr(0, name.size() - 13), text);
    else if (n.ends_with("-veneer-back.svg"))
      file_under(veneer_backs, name.substr(0, name.size() - 16), text);
    else if (n.ends_with("-back.svg"))
      file_under(backs, name.substr(0, name.size() - 9), text);
  }
  PanelFaceMap faces;
  // The front drawing decides which panels exist: a back or pins drawing without a front of the
  // same name is left out.
  for (const auto& [panel, front] : fronts) {
    PanelFaces face;
    face.front = *front;
    const std::string* back = find_in(backs, panel);
    // Without a veneer tool the veneer drawing is treated as absent, so neither branch below that
    // uses it is taken.
    const std::string* veneer_back = chosen(cam.veneer_tool) ? find_in(veneer_backs, panel) : nullptr;
    if (veneer_back != nullptr && back == nullptr) {
      face.back = *veneer_back;
    } else if (veneer_back != nullptr) {
      Result<std::vector<std::string_view>> lines = veneer_lines(*veneer_back);
      if (!lines) return fail(panel + ": " + lines.error().message);
      // Works on a copy of the back text; the caller's files stay as they were.
      face.back = with_veneer_lines(*back, *lines);
    } else if (back != nullptr) {
      face.back = *back;
    }
    if (const std::string* p = find_in(pins, panel)) face.pins = *p;
    faces.emplace_back(panel, std::move(face));
  }
  return faces;
}

Result<SendPlan, PlanError> plan_stock_send(const PanelFileMap& files, const api_model::CamSettings& cam,
                                            double thickness_mm, const std::string& numbers,
                                            const PlanRequest& request, bool laser_job, bool router_job) {
  using Failed = Unexpected<PlanError>;
  // The folder.
  if (!request.folder || unicode::trim_white_space(*request.folder).empty())
    return Failed{not_sendable("no folder is chosen to export the job into")};
  // The trim above only tests for a blank folder; spaces around a real name are kept.
  const std::string folder = absolute_folder(*request.folder);

  // The panels' faces, narrowed to the chosen panel.
  Result<PanelFaceMap> found = panel_faces(files, cam);
  // A failed veneer search is reported as NoGcode, unlike the folder and panel failures around it.
  if (!found) return Failed{no_gcode(found.error().message)};
  PanelFaceMap faces = std::move(*found);
  if (faces.empty()) return Failed{not_sendable("the design has no panels to send")};
  if (request.panel) {
    // The panel is looked up by name and not by position, so 0, a negative number or a gap in the
    // numbering ends in the out-of-range message. That message counts all panels because the list
    // has not been narrowed yet.
    const std::string wanted = "panel-" + std::to_string(*request.panel);
    const auto it = std::find_if(faces.begin(), faces.end(), [&](const auto& entry) { return entry.first == wanted; });
    if (it == faces.end())
      return Failed{not_sendable("panel " + std::to_string(*request.panel) + " is out of range; the design has " +
                                 std::to_string(faces.size()) + " panel(s)")};
    // The entry is moved out first, because the iterator points into the list that the assignment
    // replaces.
    PanelFaceMap only;
    only.push_back(std::move(*it));
    faces = std::move(only);
  }

  // The tools.
  if (!chosen(cam.cut_tool)) return Failed{no_gcode("no cut tool is chosen for this design")};
  // Runs on the narrowed list, so engraving on a panel that was not chosen does not demand an
  // engrave tool.
  const bool any_engraving = std::any_of(faces.begin(), faces.end(), [](const auto& entry) {
    return engraves(entry.second.front) || (entry.second.back && engraves(*entry.second.back));
  });
  if (any_engraving && !chosen(cam.engrave_tool))
    return Failed{no_gcode("the design has engraving but no engrave tool is chosen")};
  PlanTools tools;
  tools.cut = *cam.cut_tool;
  tools.engrave = cam.engrave_tool;
  // With the fill tool unset, filled and solid areas are machined with the engrave tool.
  tools.fill = cam.fill_tool ? cam.fill_tool : cam.engrave_tool;

  // Each panel's steps, named, with their notes.
  std::vector<PlannedStep> all;
  for (const auto& [panel, face] : faces) {
    std::vector<PlannedStep> steps;
    if (!face.pins) {
      steps = split_panel_steps(face, tools, cam, face.back ? back_turn_note(files, panel) : std::string());
    } else {
      const std::optional<std::string> positions = pinned_pin_positions(files, panel);
      const std::optional<std::string> trim = pins_trim_amount(files, panel);
      // The back note is left empty because each step's note is overwritten below.
      steps = split_panel_steps(face, tools, cam, std::string());
      // Only a pure router job turns the panel over first; with both flags set the usual order
      // stands. It must happen before the flags are collected, since notes are matched to steps by
      // index.
      if (router_job && !laser_job && steps.size() >= 2) sort_back_first(steps);
      std::vector<StepFlags> flags;
      for (const PlannedStep& step : steps) {
        StepFlags f;
        f.veneer = has_veneer_lines(step.svg) && chosen(cam.veneer_tool);
        // Repeats the condition on scored outlines from split_panel_steps, so that the notes treat
        // a step made only for scoring as engraving. The veneer case is carried by its own flag.
        f.engraves = engraves(step.svg) ||
                     (step.kind == StepKind::Engrave && cam.score_outlines && chosen(cam.engrave_tool));
        f.kind = step.kind;
        flags.push_back(f);
      }
      const std::vector<std::string> notes = pinned_step_notes(flags, laser_job, router_job, trim);
      // Keeps notes[i] in range: if fewer notes than steps come back, the steps at the end are
      // dropped.
      if (steps.size() > notes.size()) steps.resize(notes.size());
      for (std::size_t i = 0; i < steps.size(); ++i) steps[i].notes = notes[i];
      PlannedStep pins;
      pins.svg = *face.pins;
      pins.operations.push_back(make_op_spec("Pins", "bore", "INSIDE", tools.cut, "hole"));
      pins.notes = pins_step_note(positions, laser_job, trim);
      pins.kind = StepKind::Pins;
      // Inserted only after the notes are assigned, as it would shift their indexes, but before
      // the numbering, so that the pins step becomes number 1.
      steps.insert(steps.begin(), std::move(pins));
    }
    const std::string panel_folder = join_path(folder, panel);
    // A pinned panel-3 in router order gets "panel-3-1-pins", then "panel-3-2-back", with path
    // stems ending in "panel-3/1-pins" and "panel-3/2-back".
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::string step_name = numbered_name(i + 1, steps[i].kind);
      steps[i].project_name = panel + "-" + step_name;
      steps[i].path_stem = unicode::lossy_utf8(join_path(panel_folder, step_name));
    }
    // A separate pass, because each note names the following step's project and those names must
    // all be set by now. A panel with a single step gets no such sentence.
    if (steps.size() > 1) {
      for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string sentence = "Step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()) +
                               " for this panel.";
        // The last step has no successor, so its sentence ends after the count.
        if (i + 1 < steps.size()) sentence += " Next, run project " + steps[i + 1].project_name + ".";
        steps[i].notes = steps[i].notes.empty() ? sentence : steps[i].notes + "\n\n" + sentence;
      }
    }
    for (PlannedStep& step : steps) all.push_back(std::move(step));
  }

  // The plan.
  SendPlan plan;
  plan.engrave_laser = cam.engrave_laser;
  plan.fill_laser = cam.fill_laser;
  plan.cut_laser = cam.cut_laser;
  plan.veneer_laser = cam.veneer_laser;
  plan.cut_tool = *cam.cut_tool;
  plan.numbers = numbers;
  plan.steps = std::move(all);
  plan.entry_mode = cam.entry_mode;
  plan.engrave_tool = cam.engrave_tool;
  // Takes the value with the fallback applied, so the plan agrees with the tool in its operations.
  plan.fill_tool = tools.fill;
  if (cam.material && !unicode::trim_white_space(*cam.material).empty()) plan.material = cam.material;
  plan.veneer_tool = cam.veneer_tool;
  plan.machine = cam.machine;
  plan.tab_size_mm = cam.tabs.size;
  plan.tabs_enabled = cam.tabs.enabled;
  plan.thickness_mm = thickness_mm;
  plan.fill_depth_mm = cam.fill_depth_mm;
  // A NaN fails the comparison as well and gives 0.3; the next two checked settings fall back in
  // the same way.
  plan.engrave_depth_mm = cam.engrave_depth_mm > 0 ? cam.engrave_depth_mm : 0.3;
  plan.pocket_area_threshold_mm2 = cam.pocket_area_threshold_mm2;
  plan.cut_depth_per_pass_mm = cam.cut_depth_per_pass_mm > 0 ? cam.cut_depth_per_pass_mm : 0.0;
  // 90 is still accepted, while 0 and 91 both become 45.
  plan.ramp_angle_deg = cam.ramp_angle_deg > 0 && cam.ramp_angle_deg <= 90 ? cam.ramp_angle_deg : 45.0;
  plan.score_outlines = cam.score_outlines;
  plan.fill_beam_compensation = cam.fill_beam_compensation;
  plan.pocket_auto_tabs = cam.pocket_auto_tabs;
  plan.pocket_tabbed_slugs = cam.pocket_tabbed_slugs;
  return plan;
}

}  // namespace kolvo::server
