// A side × side grey PNG of a diagonal ramp, written fast (little
// compression): a large image in a few hundred kilobytes, for the tests that
// load big raster artwork.
#pragma once

#include <cstdint>
#include <string>

namespace kolvo::test_support {

std::string ramp_png(std::uint32_t side);

}  // namespace kolvo::test_support
