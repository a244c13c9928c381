// Path texts as the configuration files need them, without touching the disk.
#pragma once

#include <string>
#include <string_view>

namespace kolvo::service {

// The path with the extension of its file name (after the name's last dot,
// a leading dot not counting) replaced by `extension`, or added when the name
// has none: "a/kolvo.toml" → "a/kolvo.yaml", "a/.hidden" → "a/.hidden.yaml".
std::string with_extension(const std::string& path, std::string_view extension);

}  // namespace kolvo::service
