// Hooked tabs and the foot slots that take them: a tab's stem stands on a
// part's edge with a head that overhangs it on one side; it drops through a
// slot in the mating panel and slides so that the head catches behind it.
// One-sided, unlike the symmetric T of TSlideFoot. Lengths in mm.
#pragma once

#include "base/result.h"
#include "geometry/point.h"
#include "geometry/polygon.h"

namespace kolvo::product {

// The checked shape of a hooked tab.
struct HookProfile {
  double head_width = 0.0;   // the head along the edge
  double hook = 0.0;         // how far the head overhangs the stem, less the round
  double neck_height = 0.0;  // the hook's underside at its tip above the edge
  double head_height = 0.0;  // the head's thickness above the neck
  double ramp = 0.0;         // how far the underside falls from the tip to the stem
  double round = 0.0;        // the stem's feet and the inner corner under the hook
  double tip = 0.0;          // the head's two top corners

  // The checked constructor ("new" is taken). Fails, in this order, with
  // "headWidth must be > 0, got {}", "round and tip must be >= 0", "hook must
  // be > 0 and leave a neck: got {} on a {} head", "ramp must be >= 0 and
  // below the {} neck height, got {}" and "headHeight must be > 0, got {}";
  // a NaN fails the check it meets.
  static Result<HookProfile> create(double head_width, double hook, double neck_height, double head_height,
                                    double ramp, double round, double tip);

  friend bool operator==(const HookProfile&, const HookProfile&) = default;
};

// The slot cut in a mating panel for one hooked tab.
struct FootSlot {
  geometry::Polygon outline;  // four corners, straight edges, counter-clockwise
  double width = 0.0;         // across the slot: the mating thickness plus the clearance
  geometry::Point slide;      // how far and which way the tab slides after dropping in
};

// The slot for a tab whose head runs along D from P (against D when `forward`
// is false), across a panel of `thickness`. A clearance below 0 (or NaN)
// counts as 0. Fails with "thickness must be > 0" and "a {hook} mm hook
// cannot overhang at {c} mm clearance" when half the clearance reaches the
// hook; a zero or non-finite direction fails with the polygon's message.
Result<FootSlot> t_slide_foot_slot(geometry::Point p, geometry::Point d, bool forward, const HookProfile& hook,
                                   double clearance, double thickness);

// The slots of a row of hooked tabs along one unit direction.
struct FootSlotRow {
  geometry::Point direction;  // unit length
  HookProfile hook;
  double clearance = 0.0;
  double thickness = 0.0;
};

// The slot at distance s along the row (a negative s lies on the other side of
// the origin, still running along the row's direction).
Result<FootSlot> foot_slot_along(double s, const FootSlotRow& row);

}  // namespace kolvo::product
