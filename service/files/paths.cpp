/*
 * Swaps or adds a file name's extension by searching the text alone.
 */
#include "service/files/paths.h"

namespace kolvo::service {

std::string with_extension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot in a folder name comes before name_start, so "a.d/x" keeps it and gains an extension.
  const bool has_extension = dot != std::string::npos && dot > name_start;
  return (has_extension ? path.substr(0, dot) : path) + "." + std::string(extension);
}

}  // namespace kolvo::service
