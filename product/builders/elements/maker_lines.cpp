/*
 * Builds zero, one or two labelled lines for the maker's numbers, reading both settings before
 * testing either, so a blank order number never hides the serial number.
 */
#include "product/builders/elements/maker_lines.h"

#include "base/unicode.h"

namespace kolvo::product {

std::vector<std::string> order_serial_lines(const mark_base::Settings& settings) {
  std::vector<std::string> lines;
  const std::string order = settings.text_or_number("ORDER_NO", "");
  const std::string serial = settings.text_or_number("SERIAL_NO", "");
  // The trimmed view points into `order`, so that string has to stay alive until the line is
  // built.
  if (const std::string_view value = unicode::trim_white_space(order); !value.empty()) {
    lines.push_back("Order No. " + std::string(value));
  }
  if (const std::string_view value = unicode::trim_white_space(serial); !value.empty()) {
    lines.push_back("Serial No. " + std::string(value));
  }
  return lines;
}

}  // namespace kolvo::product
