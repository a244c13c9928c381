// The maker's order and serial lines, engraved by the bottom branding, box
// vents' lettering and face marks between the maker's name and web address.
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
