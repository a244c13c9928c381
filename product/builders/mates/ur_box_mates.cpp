/*
 * Turns one box layout into the ordered mate list for the whole game. game_mates lays out the part
 * it is given, starts from the finger box's own mates and appends rails, lid and pieces measured
 * from that same layout. Rails use the joint fit, the lid the slide gap and the pieces no
 * clearance. A step that fails ends the build with its error, so no partial list comes back.
 */
#include "product/builders/mates/ur_box_mates.h"

#include <string>
#include <utility>
#include <vector>

#include "product/builders/joinery/finger_box.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

double piece_radius(const UrBoxLayout& layout) { return 0.35 * layout.cell; }

Result<Mates> rail_mates(const UrBoxLayout& layout, double clearance) {
  const FingerBox& box = layout.spec.box;
  const double t = layout.t;
  const double rail_l = box.width - 2 * t;
  const double inside_top = box.front_height;
  const double h = inside_top - t;
  Mates mates;
  for (const BoxJoint& joint : finger_box_layout(box)) {
    const bool left = joint.second_face == "left_side";
    if (!left && joint.second_face != "right_side") continue;
    if (joint.first_face == "top") continue;
    // The two rails are mirror images: the front end lies at x = rail_l on the left one and at x =
    // 0 on the right one. With width 100 and t 3, rail_l is 94.
    const double a = left ? rail_l : 0;
    const double b = left ? 0 : rail_l;
    const MateSegment edge = joint.first_face == "front"    ? MateSegment{{{a, 0}, {a, h}}}
                             : joint.first_face == "bottom" ? MateSegment{{{a, 0}, {b, 0}}}
                                                            : MateSegment{{{b, 0}, {b, h}}};
    const double from = joint.positions.empty() ? 0 : joint.positions.front();
    // A joint on axis 2 runs up to inside_top, the height h is taken from, not to its last
    // position. Without positions a joint starts at 0.
    const double to = joint.axis == 2 ? inside_top : joint.positions.empty() ? 0 : joint.positions.back();
    const MateSegment line = box_joint_line(box, joint.first_face, joint, from, to);
    KOLVO_TRY(TabSlotMate mate,
              make_tab_slot_mate(MateKind::EdgeNotch, "rail", edge, joint.first_face, line, clearance, t));
    KOLVO_TRY(mate, with_copies(mate, left ? 0 : 1, kAnyCopy));
    mates.push_back(std::move(mate));
  }
  return mates;
}

Result<Mates> game_mates(definition::EvalScope& scope, const std::string& part) {
  KOLVO_TRY(definition::SpecTable section,
            part_kind_section(scope.definition(), part, "ur_box", part + " is not part of the Royal Game of Ur"));
  KOLVO_TRY(UrBoxLayout layout, ur_box_layout(scope, section));
  const definition::CutParams stock = scope.cut_params();
  const double joint = definition::effective_joint_fit(stock);
  const double slide = slide_gap(stock);
  KOLVO_TRY(Mates mates, finger_box_mates(layout.spec.box));
  KOLVO_TRY(Mates rails, rail_mates(layout, joint));
  append_mates(mates, std::move(rails));

  const double t = layout.t;
  // With width 100, t 3 and a slide gap of 0.2, k is 96.8 and the line on the top sits at x = 3.2.
  const double k = layout.spec.box.width - t - slide;
  KOLVO_TRY(TabSlotMate lid, make_tab_slot_mate(MateKind::Layer, "lid", {{{0, 0}, {0, k}}}, "top",
                                                {{{slide + t, 0}, {slide + t, k}}}, slide, t));
  mates.push_back(std::move(lid));

  const double r = piece_radius(layout);
  const MateSegment diameter{{{0, r}, {2 * r, r}}};
  for (std::int32_t i = 0; i < 7; ++i) {
    KOLVO_TRY(TabSlotMate light, ur_box_piece_mate(layout, false, i, diameter, "piece_light"));
    mates.push_back(std::move(light));
    KOLVO_TRY(TabSlotMate dark, ur_box_piece_mate(layout, true, i, diameter, "piece_dark"));
    mates.push_back(std::move(dark));
  }
  return mates;
}

}  // namespace

Result<TabSlotMate> ur_box_piece_mate(const UrBoxLayout& layout, bool dark, std::int32_t i, const MateSegment& edge,
                                      std::string_view part) {
  const double r = piece_radius(layout);
  // With width 300, t 3 and r 14, row 0 is centred at y = 281 and row 1 at 251: 2 mm to the back
  // wall and 2 mm between pieces.
  const double y = layout.spec.box.width - layout.t - 2 - r - (2 * r + 2) * i;
  const double middle = layout.spec.box.length / 2;
  // The two centres are 2.2 r apart, so the colours keep a gap of 0.2 r.
  const double m = dark ? middle + 1.1 * r : middle - 1.1 * r;
  KOLVO_TRY(TabSlotMate mate,
            make_tab_slot_mate(MateKind::Layer, part, edge, "bottom", {{{m - r, y}, {m + r, y}}}, 0, layout.t));
  return with_copies(mate, i, kAnyCopy);
}

MateAnswer ur_box_mates(definition::EvalScope& scope) {
  for (const auto& [name, part] : scope.definition().parts) {
    if (part.ur_box) return MateAnswer::from(game_mates(scope, name));
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
