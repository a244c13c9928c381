#include "product/builders/bin_builders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "geometry/boolean_ops.h"
#include "mark/face_decoration.h"
#include "mark/part_art.h"
#include "mark/shapes.h"
#include "product/builders/kinds/stackable_bin_parts.h"
#include "product/builders/kinds/pumpkin_stem_hooks.h"
#include "product/builders/readers/spec_readers.h"
#include "product/builders/kinds/stackable_bin.h"

namespace kolvo::product {
namespace {

using geometry::Point;
using geometry::Polygon;
using geometry::PolygonSet;
using part::Frame3;
using part::PartGeometry;

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kBandReach = 10000.0;  // far beyond any side, either way
constexpr double kLeg = 5.0;            // the clip's legs beside the slot
constexpr double kSlotDepth = 12.0;     // the slot's floor above the mouth
constexpr double kClipDepth = 16.0;

// The decoration the settings choose under the prefix, over the whole panel.
Result<PartGeometry> decorate_panel(PartGeometry panel, const mark_base::Settings& settings, std::string_view prefix) {
  const geometry::Rect face = panel.outline.bounds();
  return mark::decorate_face(std::move(panel), face, {}, settings, prefix, "none");
}

Result<PartGeometry> marked_bottom(const StackableBinLayout& layout, const mark_base::Settings& settings) {
  KOLVO_TRY(PartGeometry bottom, stackable_bin_bottom(layout));
  KOLVO_TRY(std::optional<mark_base::ArtRecord> mark, stackable_bin_maker_mark(layout, settings));
  if (!mark) return bottom;
  return mark::add_part_art(*mark, std::move(bottom), "maker", "qr");
}

// The slot a clip takes: two walls and the loose fit.
double clip_slot(const StackableBinLayout& layout) { return 2 * layout.t + slide_gap(layout.cut); }

}  // namespace

Result<PartGeometry> build_stackable_bin_part(definition::EvalScope& scope, std::string_view part,
                                              const mark_base::Settings& settings) {
  KOLVO_TRY(definition::SpecTable section, part_kind_section(scope.definition(), part, "stackable_bin",
                                                 std::string(part) + " is not part of a stackable bin"));
  KOLVO_TRY(StackableBinLayout layout, stackable_bin_layout(scope, section));
  KOLVO_TRY(std::string role, stackable_bin_part_role(section));
  if (role == "back") {
    KOLVO_TRY(PartGeometry back, stackable_bin_back(layout));
    return decorate_panel(std::move(back), settings, "INSIDE_");
  }
  if (role == "bottom") return marked_bottom(layout, settings);
  if (role == "retainer") return stackable_bin_retainer(layout);
  if (role == "left_side" || role == "right_side") {
    KOLVO_TRY(PartGeometry side, stackable_bin_side(layout, role == "right_side"));
    return decorate_panel(std::move(side), settings, "SIDE_");
  }
  if (role == "cross_bar") return stackable_bin_cross_bar(layout);
  return fail("no stackable bin role " + role);
}

Result<PartGeometry> build_bin_clip_part(definition::EvalScope& scope, std::string_view, const mark_base::Settings&) {
  KOLVO_TRY_STATUS(check_clip_slot_tool(scope.cut_params()));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(double lift, scope.number("fit.lift"));
  KOLVO_TRY(double grip, scope.number("fit.grip"));
  KOLVO_TRY(double e, scope.number("corner_radius"));
  const double s = 2 * t + lift;
  // The lip that grips the walls: a little of the stock and half the span
  // between the loose and the tight fit.
  const double g = 0.06 * t + (lift - grip) / 2;
  const double l = std::fmin(6.0, std::fmax(3.0, t));
  const std::array<Point, 12> corners{{{0, 0},
                                       {g + kLeg, 0},
                                       {g + kLeg, l - g},
                                       {kLeg, l},
                                       {kLeg, kSlotDepth},
                                       {s + kLeg, kSlotDepth},
                                       {s + kLeg, l},
                                       {s + kLeg - g, l - g},
                                       {s + kLeg - g, 0},
                                       {s + 2 * kLeg, 0},
                                       {s + 2 * kLeg, kClipDepth},
                                       {0, kClipDepth}}};
  const std::array<double, 12> radii{2.5, 1, 0, 0, e, e, 0, 0, 1, 2.5, 2.5, 2.5};
  KOLVO_TRY(Polygon outline, mark::rounded_polygon(corners, radii));
  PartGeometry clip("clip", std::move(outline), t);
  // The lips spread over the walls as the clip is pushed on and grip them
  // once it sits: an overlap of up to g with a wall is the clip's design,
  // which the assembly's contact tests must allow.
  clip.press = std::fmax(g, 0.0);
  return clip;
}

double front_clip_height(const StackableBinLayout& layout) {
  const double t = layout.t;
  const double web = layout.cut_web;
  const double slot = layout.slot_width;
  const double slope = layout.front * (layout.h - layout.floor) * kSqrt2;
  return t / 2 + layout.floor + (slope + 2 * (web + slot) - (web + slot / 2 + t / 2)) / kSqrt2;
}

Result<double> bin_side_front_reach(const StackableBinLayout& layout) {
  const double y0 = front_clip_height(layout) - layout.t;
  auto band = Polygon::rect(-kBandReach, y0, 2 * kBandReach, layout.t);
  if (!band) return fail(band.error().to_error());
  KOLVO_TRY(PartGeometry side, stackable_bin_side(layout, false));
  auto met = geometry::polygon_intersection(PolygonSet({side.outline}), PolygonSet({std::move(band).value()}));
  if (!met) return fail(met.error().to_error());
  // A side that the band misses has no reach there: no number would place
  // the clip against it.
  if (met->polygons().empty()) return fail("the front clip's band misses the bin side");
  double least = met->polygons().front().bounds().min_x;
  for (const Polygon& piece : met->polygons()) least = std::fmin(least, piece.bounds().min_x);
  return least;
}

Result<std::pair<Frame3, Frame3>> bin_clip_frames(definition::EvalScope& scope) {
  KOLVO_TRY(StackableBinLayout layout, part_stackable_bin_layout(scope, "bottom"));
  KOLVO_TRY(double reach, bin_side_front_reach(layout));
  const double t = layout.t;
  const double r = layout.cut.corner_radius;
  // The clip's slot centre on the plane where the two bins touch.
  const double x = layout.w - kLeg - clip_slot(layout) / 2;
  const Frame3 front{{x, reach - r + kSlotDepth, front_clip_height(layout)}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  const Frame3 back{{x, layout.d + r - kSlotDepth, layout.h - 4 - t}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  return std::pair{front, back};
}

}  // namespace kolvo::product
