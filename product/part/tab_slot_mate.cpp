/*
 * Maps each mate kind to its display text, a string literal that the caller must not free.
 */
#include "product/part/tab_slot_mate.h"

namespace kolvo::product {

const char* mate_kind_name(MateKind kind) {
  // There is no default label, so a compiler can warn when a new enumerator has no case here.
  switch (kind) {
    case MateKind::TabsIntoSlots: return "tabs into slots";
    case MateKind::FingersBetweenFingers: return "fingers between fingers";
    case MateKind::NotchIntoNotch: return "notch into notch";
    case MateKind::TabsIntoNotches: return "tabs into the notches";
    case MateKind::FeetThroughSlots: return "feet through the slots";
    case MateKind::FeetSlidIntoSlots: return "feet slid into the slots";
    case MateKind::PinsThroughHoles: return "pins through the holes";
    case MateKind::EdgeAgainstFace: return "edge against face";
    case MateKind::SlotOverWall: return "slot over the wall";
    case MateKind::FaceOnFace: return "face on face";
  }
  // Reached by a value outside the enumerators, such as a byte of 10 cast to MateKind.
  return "unknown mate kind";
}

}  // namespace kolvo::product
