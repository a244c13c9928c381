/*
 * Scans the path once from left to right, copying each non-empty run between slashes into the
 * list.
 */
#include "base/path_components.h"

#include <algorithm>

namespace kolvo {

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    // min turns npos into the size, so `end + 1` passes it and the loop ends.
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace kolvo
