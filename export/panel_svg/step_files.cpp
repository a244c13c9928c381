#include "export/panel_svg/step_files.h"

#include "export/boards/veneer_score.h"
#include "export/panel_svg/cam_paths.h"
#include "export/panel_svg/panel_svg.h"

namespace kolvo::exporting {
namespace {

using nest::NestError;

Result<void, NestError> svg_status(SvgStatus status) {
  if (!status) return fail(svg_error_message(status.error()));
  return {};
}

bool engraves(const product::PartGeometry& p) {
  return !p.fill_areas.empty() || !p.score_paths.empty() || !p.engrave_contours.empty();
}

MarkRoles furniture_roles(const ExportStepSet& steps) {
  MarkRoles roles{"pin", "pincheck"};
  if (steps.contains(ExportStep::Cut) || steps.contains(ExportStep::Veneer)) roles.insert("datum");
  if (steps.contains(ExportStep::Cut)) roles.insert("island");
  if (steps.contains(ExportStep::Engrave)) roles.insert("engrave");
  return roles;
}

Result<void, NestError> write_piece(SvgWriter& writer, const PanelStepContext& context, const ExportStepSet& steps,
                                    std::size_t pos) {
  const nest::Placement& p = context.placements[pos];
  if (p.part < 0 || static_cast<std::size_t>(p.part) >= context.parts.size() || !context.parts[p.part].geometry)
    return fail(NestError::input("no part " + std::to_string(p.part)));
  const product::JobPart& entry = context.parts[p.part];
  const auto turns = static_cast<std::uint32_t>(((p.turns % 4) + 4) % 4);
  KOLVO_TRY(const product::PartGeometry placed, nest::nest_result(entry.geometry->placed({p.x, p.y, p.part, turns})));
  const bool cut = steps.contains(ExportStep::Cut) && (placed.cut || !placed.holes.empty() || !placed.pockets.empty());
  const bool engrave = steps.contains(ExportStep::Engrave) && engraves(placed);
  const bool veneer = steps.contains(ExportStep::Veneer) && (placed.cut || !placed.holes.empty());
  if (!cut && !engrave && !veneer) return {};

  const std::string id = placed.name + "." + std::to_string(p.part);
  const LayerContext layer{id, class_token(entry.item), entry.item_handle.get(), context.sheet_length};
  writer.begin_group(part_group_class(class_token(entry.item), class_token(placed.name)), id);
  if (veneer) {
    KOLVO_TRY(const auto scores, veneer_score_contours(placed, context.cutter_radius));
    KOLVO_TRY_STATUS(write_veneer_layer(writer, placed, scores, layer));
  }
  if (cut) {
    CamPathOptions options;
    if (pos < context.holding.size()) {
      options.outline_tabs = context.holding[pos].tabs;
      options.inner_tabs = context.holding[pos].inner_tabs;
    }
    options.tool_radius = context.tool_radius;
    options.relief_radius = context.cutter_radius;
    options.slug_small_mm2 = context.slug_small_mm2;
    KOLVO_TRY_STATUS(write_cam_paths(writer, placed, {id, entry.item, context.sheet_length}, options));
  }
  if (engrave) {
    const BlockIds* ids = nullptr;
    if (context.style_ids != nullptr && context.board_index < context.style_ids->size() &&
        pos < (*context.style_ids)[context.board_index].size())
      ids = &(*context.style_ids)[context.board_index][pos];
    KOLVO_TRY_STATUS(write_engrave_layer(writer, placed, layer, ids));
  }
  return svg_status(writer.end_group());
}

}  // namespace

Result<void, NestError> write_step_file(std::vector<BoardFile>& files, const PanelStepContext& context,
                                        std::string name, ExportStepSet steps,
                                        std::span<const design::BoardMark> marks) {
  SvgWriter writer(context.sheet_width, context.sheet_length);
  for (std::size_t pos = 0; pos < context.placements.size(); ++pos)
    KOLVO_TRY_STATUS(write_piece(writer, context, steps, pos));
  writer.begin_group("furniture");
  KOLVO_TRY_STATUS(write_board_marks(writer, marks, 0, context.sheet_length, furniture_roles(steps)));
  KOLVO_TRY_STATUS(svg_status(writer.end_group()));
  auto svg = writer.finish();
  if (!svg) return fail(svg_error_message(svg.error()));
  files.emplace_back(std::move(name), stamp_svg_desc(*svg));
  return {};
}

Result<std::string, NestError> write_skeleton_file(std::span<const product::JobPart> parts,
                                                   std::span<const nest::Placement> placements, double sheet_width,
                                                   double sheet_length, double tool) {
  SvgWriter writer(sheet_width, sheet_length);
  KOLVO_TRY_STATUS(
      write_skeleton_group(writer, parts, placements, {"skeleton", sheet_width, sheet_length, tool, 0, sheet_length}));
  auto svg = writer.finish();
  if (!svg) return fail(svg_error_message(svg.error()));
  return stamp_svg_desc(*svg);
}

}  // namespace kolvo::exporting
