// How two parts of an item fit: a tab part's edge that goes into a line of a
// slot part. Coordinates are 2-D millimetres, each in the flat drawing of the
// part it belongs to; edges and lines are directed from their first point.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geometry/point.h"

namespace kolvo::product {

enum class MateKind : std::uint8_t {
  TabsIntoSlots = 0,         // "tabs into slots"
  FingersBetweenFingers = 1, // "fingers between fingers"
  NotchIntoNotch = 2,        // "notch into notch"
  TabsIntoNotches = 3,       // "tabs into the notches"
  FeetThroughSlots = 4,      // "feet through the slots"
  FeetSlidIntoSlots = 5,     // "feet slid into the slots"
  PinsThroughHoles = 6,      // "pins through the holes"
  EdgeAgainstFace = 7,       // "edge against face"
  SlotOverWall = 8,          // "slot over the wall"
  FaceOnFace = 9,            // "face on face"
};

// The kind's name as it is shown.
const char* mate_kind_name(MateKind kind);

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
  std::array<double, 6> further{};   // 0 unless a kind sets them
  std::int32_t tabCopy = kAnyCopy;   // copy index from 0, or kAnyCopy
  std::int32_t slotCopy = kAnyCopy;
  std::array<std::uint8_t, 2> flags{};
  std::uint8_t marker = 0;
  MateKind kind = MateKind::TabsIntoSlots;

  friend bool operator==(const TabSlotMate&, const TabSlotMate&) = default;
};

}  // namespace kolvo::product
