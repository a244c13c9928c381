// Deflate in the zlib wrapping at level 6, the one compression of every guide
// PDF stream (font programs, page contents, image planes).
#pragma once

#include <string>
#include <string_view>

namespace kolvo::guide {

std::string zlib_compress(std::string_view data);

}  // namespace kolvo::guide
