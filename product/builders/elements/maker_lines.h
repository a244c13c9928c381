// The order and serial lines of the maker's text: the item's order number and
// its number within a run, as the bottom branding, the box vents' lettering and
// the face marks engrave them between the maker's name and web address.
#pragma once

#include <string>
#include <vector>

#include "mark_base/settings.h"

namespace kolvo::product {

// "Order No. {ORDER_NO}", then "Serial No. {SERIAL_NO}", each only when its
// setting (a text, or a number in its settings form: 12, not 12.0) is not
// blank once trimmed of Unicode white space. Notes both keys. Never fails.
std::vector<std::string> order_serial_lines(const mark_base::Settings& settings);

}  // namespace kolvo::product
