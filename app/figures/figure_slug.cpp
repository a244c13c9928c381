/*
 * Folds text into a file name stem in one pass, then trims it.
 */
#include "app/figures/figure_slug.h"

#include "base/unicode.h"

namespace kolvo::app {

std::string figure_slug(std::string_view text) {
  std::string slug;
  for (const char32_t c : unicode::decode_utf8(unicode::to_lower(text))) {
    if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
      slug += static_cast<char>(c);
    } else if (!slug.ends_with('-')) {
      slug += '-';
    }
  }
  // A leading separator also leaves a dash, so "(L)" is "-l-" here and "l" once trimmed.
  const std::size_t first = slug.find_first_not_of('-');
  if (first == std::string::npos) return {};
  return slug.substr(first, slug.find_last_not_of('-') + 1 - first);
}

}  // namespace kolvo::app
