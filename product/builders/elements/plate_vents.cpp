/*
 * Cuts obround holes along the sides of a plate's ring. Each vent_slots feature whose condition
 * holds is first reduced to a short list of slots, given by distance from the centre, length and
 * width. That list is then repeated for every side by drawing the slot level above the centre and
 * turning it into place. The part is moved through each addition, so a failure along the way
 * returns the error and no partly vented part.
 */
#include "product/builders/elements/plate_vents.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "mark_base/art_transform.h"
#include "product/builders/elements/ring_walk.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/feature_values.h"
#include "definition/expr/part_sections.h"
#include "part/contour_builder.h"

namespace kolvo::product {

using part::Obround;
using part::PartGeometry;
using part::check_obround;

namespace {

// One slot of a row: its middle line `middle` from the centre, `length` along
// the side and `width` across it.
struct VentSlot {
  double middle = 0.0;
  double length = 0.0;
  double width = 0.0;
};

// An empty list is a valid answer, meaning that nothing fits, and leaves the plate uncut for this
// feature. A `between` key selects the single band slot, and the ring row keys are then not read.
Result<std::vector<VentSlot>> feature_slots(definition::EvalScope& scope, std::string_view part_name, const definition::SpecTable& feature) {
  KOLVO_TRY(double width, definition::spec_table_require_number(scope, feature, "width"));
  std::vector<VentSlot> slots;
  if (feature.arg("between") != nullptr) {
    KOLVO_TRY(definition::VentBand band, definition::banded_vent_slot(scope, feature, width));
    if (band.fits) slots.push_back({band.middle, band.length, width});
    return slots;
  }
  KOLVO_TRY(definition::VentRingRow row, definition::vent_ring_row(scope, part_name, feature, width));
  // The outer slot must be at least twice as long as it is wide: a width of 3 needs a length of 6.
  // Failing this drops the inner slot too, and returns before `hole` is read.
  if (2.0 * width > row.length) return slots;
  slots.push_back({row.middle, row.length, width});
  const definition::TomlValue* inner_row = feature.arg("inner_row");
  // The switch is taken as a literal boolean; an absent key or a value of another type means no
  // inner row.
  const bool wanted = inner_row != nullptr && inner_row->is_boolean() && inner_row->as_boolean();
  // Read even when no inner row is wanted, so a ring row that passes the length test must have a
  // `hole`.
  KOLVO_TRY(double hole, definition::spec_table_require_number(scope, feature, "hole"));
  const definition::InnerVentSlot inner = definition::inner_vent_slot(row.frame, row.inner_edge, hole, wanted);
  if (inner.fits) slots.push_back({inner.middle, inner.length, width});
  return slots;
}

}  // namespace

Result<PartGeometry> add_plate_vent_slots(PartGeometry part, definition::EvalScope& scope, std::string_view part_name) {
  const definition::PartDef* def = definition::part_def(scope.definition(), part_name);
  if (def == nullptr) return part;
  std::vector<definition::SpecTable> features;
  for (const definition::SpecTable& feature : def->features) {
    if (feature.name == "vent_slots") features.push_back(feature);
  }
  for (const definition::SpecTable& feature : features) {
    KOLVO_TRY(bool made, definition::eval_condition(scope, feature.when));
    if (!made) continue;
    KOLVO_TRY(std::vector<VentSlot> slots, feature_slots(scope, part_name, feature));
    // Asked for after the condition and the slots, so a plate without active vents needs no valid
    // ring.
    KOLVO_TRY(definition::WallRing ring, scope.wall_ring());
    for (std::uint32_t i = 0; i < ring.sides; ++i) {
      const double theta = (-90.0 + 360.0 * i / ring.sides) * kRingDegree;
      // The slot is drawn at +y, which is 90 degrees, so a quarter turn is taken off the side's
      // angle. Side 1 of 4 has θ = 0 and turns by −90 degrees, taking (0, m) to (m, 0). The atan2
      // brings θ into the range −π to π first.
      const double turn = std::atan2(std::sin(theta), std::cos(theta)) - definition::kPi / 2.0;
      const mark_base::Affine rotation{std::cos(turn), -std::sin(turn), std::sin(turn), std::cos(turn), 0.0, 0.0};
      for (const VentSlot& slot : slots) {
        KOLVO_TRY(Obround obround, check_obround(0.0, slot.middle, slot.length, slot.width));
        KOLVO_TRY(geometry::Polygon shape, part::horizontal_obround(obround));
        KOLVO_TRY(geometry::Polygon turned, mark_base::transform_polygon(shape, rotation));
        part = part::add_polygons(std::move(part), {std::move(turned)}, "vent", 0, 0);
      }
    }
  }
  return part;
}

}  // namespace kolvo::product
