// A guide's pictures decoded for the PDF on the workers of parallel_map:
// decoding and deflating them is most of the composition's work.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "guide/pdf/image.h"

namespace kolvo::guide {

// A file name and its PNG bytes (borrowed).
using NamedPicture = std::pair<std::string, const std::vector<std::uint8_t>*>;

// Each picture decoded into a list of its own, in the given order; a
// picture's failure is its own entry's.
Result<std::vector<Result<std::vector<GuidePdfImage>>>> decode_pictures(const std::vector<NamedPicture>& pictures);

}  // namespace kolvo::guide
