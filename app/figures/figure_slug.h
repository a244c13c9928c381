// The base name of a catalogue figure's files, made from a product id and
// the words of its variant.
#pragma once

#include <string>
#include <string_view>

namespace kolvo::app {

// The text lower-cased (Unicode), every run of characters other than a-z and
// 0-9 one "-", no "-" at either end: "Storage Box" gives "storage-box",
// "9L (1/4 Bushel)" "9l-1-4-bushel", "--" the empty text.
std::string figure_slug(std::string_view text);

}  // namespace kolvo::app
