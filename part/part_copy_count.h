// A count of part-record copying, so that tests can bound work that must not
// copy again what it has drawn before (a check of many decals).
#pragma once

#include <cstdint>

namespace kolvo::part {

// How many engraved contours, fill areas and score paths the copies of part
// records have copied in this process (a back face's counted with it).
std::uint64_t part_geometry_marks_copied();

}  // namespace kolvo::part
