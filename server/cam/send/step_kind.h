// Which machining step of a panel: the send to the CAM application and the
// job export's notes and plans name steps by this one enumeration.
#pragma once

#include <cstdint>

namespace kolvo::server {

// Pins and cut run on the cut machine, engrave and back on the engrave
// machine. Another value counts as cut for the machine and queues no step
// marks.
enum class StepKind : std::uint8_t { Pins = 0, Engrave = 1, Back = 2, Cut = 3 };

}  // namespace kolvo::server
