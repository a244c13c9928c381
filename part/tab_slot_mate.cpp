/*
 * Gives each MateKind two fixed texts, its name and its wording in the guides. Both switches name
 * every enumerator and have no default, so a compiler that warns of unhandled cases points at a
 * new kind without text. The results are string literals, which callers must not free.
 */
#include "part/tab_slot_mate.h"

namespace kolvo::part {

const char* mate_kind_name(MateKind kind) {
  switch (kind) {
    case MateKind::TabSlot: return "TabSlot";
    case MateKind::Finger: return "Finger";
    case MateKind::HalfLap: return "HalfLap";
    case MateKind::EdgeNotch: return "EdgeNotch";
    case MateKind::TwistLock: return "TwistLock";
    case MateKind::TSlide: return "TSlide";
    case MateKind::Pivot: return "Pivot";
    case MateKind::Butt: return "Butt";
    case MateKind::Straddle: return "Straddle";
    case MateKind::Layer: return "Layer";
  }
  // Reached by a value outside the enumerators, such as 10 cast to MateKind.
  return "unknown mate kind";
}

const char* mate_kind_wording(MateKind kind) {
  switch (kind) {
    case MateKind::TabSlot: return "tabs into slots";
    case MateKind::Finger: return "fingers between fingers";
    case MateKind::HalfLap: return "notch into notch";
    case MateKind::EdgeNotch: return "tabs into the notches";
    case MateKind::TwistLock: return "feet through the slots";
    case MateKind::TSlide: return "feet slid into the slots";
    case MateKind::Pivot: return "pins through the holes";
    case MateKind::Butt: return "edge against face";
    case MateKind::Straddle: return "slot over the wall";
    case MateKind::Layer: return "face on face";
  }
  return "unknown joint";
}

}  // namespace kolvo::part
