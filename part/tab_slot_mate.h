// How two parts of an item fit: a tab part's edge that goes into a line of a
// slot part. Coordinates are 2-D millimetres, each in the flat drawing of the
// part it belongs to; edges and lines are directed from their first point.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geometry/point.h"

namespace kolvo::part {

enum class MateKind : std::uint8_t {
  TabSlot = 0,
  Finger = 1,
  HalfLap = 2,
  EdgeNotch = 3,
  TwistLock = 4,
  TSlide = 5,
  Pivot = 6,
  Butt = 7,
  Straddle = 8,
  Layer = 9,
};

// The kind's name as messages show it ("TabSlot").
const char* mate_kind_name(MateKind kind);
// How the assembly guides word the joint ("tabs into slots").
const char* mate_kind_wording(MateKind kind);

// A copy index of ANY: every copy of the part.
inline constexpr std::int32_t kAnyCopy = -1;

struct TabSlotMate {
  std::string tabPart;
  std::string slotPart;
  std::array<geometry::Point, 2> tabEdge;
  std::array<geometry::Point, 2> slotLine;
  double clearance = 0.0;  // mm, signed
  double depth = 0.0;      // mm, > 0
  double angle = 1.5707963267948966;  // radians between the parts
  // The fitting motion (a slide and a swing) and its markers, which the 3-D
  // assembly sets on moving joints and the assembly planner reads; 0 when made.
  std::array<double, 6> further{};
  std::int32_t tabCopy = kAnyCopy;   // copy index from 0, or kAnyCopy
  std::int32_t slotCopy = kAnyCopy;
  std::array<std::uint8_t, 2> flags{};
  std::uint8_t marker = 0;
  MateKind kind = MateKind::TabSlot;
  // The guide's instruction for the step closing this joint, where the kind's
  // words would name the wrong act ("{parts}" stands for the parts fitted);
  // empty: worded from the kind and the parts it joins.
  std::string guide_text{};
  // How the joint engages in the guide's words, in place of its kind's:
  // "the bottom's edge into the rebate …" for a butt joint standing for a rebate.
  std::string guide_phrase{};

  friend bool operator==(const TabSlotMate&, const TabSlotMate&) = default;
};

}  // namespace kolvo::part
