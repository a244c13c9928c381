// The fixed geometry of the 19-inch and 10-inch equipment racks (EIA-310
// screw-hole pattern) that every rack part must meet. Values derived from
// others are computed as written, in double precision, so the 19-inch ear is
// (482.6 - 450) / 2 = 16.30000000000001, not the double nearest 16.3; the
// layouts and tests rely on these exact doubles. Millimetres.
#pragma once

#include <array>

namespace kolvo::product::rack {

// Opening between the rails; hole spacing across the rack.
struct Standard {
  double panel_w;
  double opening;
  double hole_spacing;

  constexpr double ear_w() const { return (panel_w - opening) / 2; }
  // Right end of the face between the ears.
  constexpr double face_right() const { return panel_w - ear_w(); }
  constexpr double left_hole_x() const { return (panel_w - hole_spacing) / 2; }
  constexpr double right_hole_x() const { return left_hole_x() + hole_spacing; }
  // From the opening's edge to the line of the screw holes.
  constexpr double hole_inset() const { return (hole_spacing - opening) / 2; }
};

inline constexpr Standard kNineteenInch{482.6, 450.0, 465.1};
inline constexpr Standard kTenInch{254.0, 222.25, 236.525};

constexpr const Standard& standard(bool ten_inch) { return ten_inch ? kTenInch : kNineteenInch; }

inline constexpr double kUnit = 44.45;
// A panel is this much shorter than its units, centred on them.
inline constexpr double kPanelShort = 0.79;
inline constexpr double kPanelInset = kPanelShort / 2;
// The three screw holes of a unit, above its lower boundary.
inline constexpr std::array<double, 3> kHoleOffsets = {6.35, 22.225, 38.1};
// The ear slots: horizontal obrounds.
inline constexpr double kEarSlotW = 10.0;
inline constexpr double kEarSlotH = 6.5;
// The largest unit count any rack count may take.
inline constexpr double kMaxCount = 1000.0;

constexpr double panel_h(double units) { return units * kUnit - kPanelShort; }

}  // namespace kolvo::product::rack
