// The size table a box bottom can carry with its branding: outside and inside
// dimensions and the volume, as labelled rows of text.
#pragma once

#include <string>
#include <vector>

namespace kolvo::product {

struct SizeRow {
  std::string label;
  std::string value;
  friend bool operator==(const SizeRow&, const SizeRow&) = default;
};

// "{a} x {b} x {c}", each a whole number (rounded from its shortest digits);
// no unit.
std::string format_dimensions(double a, double b, double c);

// ("OD", outside), ("ID", inside), ("Vol", volume).
std::vector<SizeRow> size_table(const std::string& outside, const std::string& inside, const std::string& volume);

}  // namespace kolvo::product
