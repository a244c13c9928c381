// Hooked tabs and their foot slots: a stem on a part's edge, its head
// overhanging one side, dropped through the mating panel's slot and slid to
// catch behind it; one-sided, unlike TSlideFoot's T. Millimetres.
#pragma once

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::product {

// A hooked tab's shape, checked by create.
struct HookProfile {
  double head_width = 0.0;   // along the edge
  double hook = 0.0;         // overhang of the stem, less the round
  double neck_height = 0.0;  // hook's underside at its tip, above the edge
  double head_height = 0.0;  // above the neck
  double ramp = 0.0;         // fall of the underside from tip to stem
  double round = 0.0;        // stem's feet and the inner corner under the hook
  double tip = 0.0;          // head's two top corners

  // The checked constructor ("new" is taken). Fails, in order, with "headWidth must be > 0, got {}",
  // "round and tip must be >= 0", "hook must be > 0 and leave a neck: got {} on a {} head",
  // "ramp must be >= 0 and below the {} neck height, got {}", "headHeight must be > 0, got {}";
  // a NaN fails the check it meets.
  static Result<HookProfile> create(double head_width, double hook, double neck_height, double head_height,
                                    double ramp, double round, double tip);

  friend bool operator==(const HookProfile&, const HookProfile&) = default;
};

struct FootSlot {
  geometry::Polygon outline;  // four corners, straight edges, counter-clockwise
  double width = 0.0;         // mating thickness plus clearance
  geometry::Point slide;      // the tab's slide after dropping in
};

// For a head running along D from P (against D unless `forward`). Clearance
// below 0 or NaN counts as 0. Fails with "thickness must be > 0",
// "a {hook} mm hook cannot overhang at {c} mm clearance" when half the clearance
// reaches the hook, or the polygon's message for a zero or non-finite direction.
Result<FootSlot> t_slide_foot_slot(geometry::Point p, geometry::Point d, bool forward, const HookProfile& hook,
                                   double clearance, double thickness);

struct FootSlotRow {
  geometry::Point direction;  // unit length
  HookProfile hook;
  double clearance = 0.0;
  double thickness = 0.0;
};

// A negative s lies before the origin, still running along the row's direction.
Result<FootSlot> foot_slot_along(double s, const FootSlotRow& row);

}  // namespace kolvo::product
