/*
 * Formats three measurements as one line of text and pairs finished texts with fixed labels; the
 * table function itself does no measuring or rounding.
 */
#include "product/builders/elements/size_table.h"

#include "base/float_text.h"

namespace kolvo::product {

std::string format_dimensions(double a, double b, double c) {
  return format_fixed_decimals(a, 0) + " x " + format_fixed_decimals(b, 0) + " x " + format_fixed_decimals(c, 0);
}

std::vector<SizeRow> size_table(const std::string& outside, const std::string& inside, const std::string& volume) {
  return {{"OD", outside}, {"ID", inside}, {"Vol", volume}};
}

}  // namespace kolvo::product
