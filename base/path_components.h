// For code that walks a path one folder at a time (opening each below the
// last, never following a link). Pure text: "." and ".." are names like others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvo {

// The names between slashes, empty ones left out: "/a//b/" gives {"a", "b"},
// "" and "/" give none.
std::vector<std::string> path_components(std::string_view path);

}  // namespace kolvo
