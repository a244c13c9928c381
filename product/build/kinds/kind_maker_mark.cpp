#include "product/build/kinds/kind_maker_mark.h"

#include "base/not_built.h"

namespace kolvo::product {

Result<std::optional<mark::ArtRecord>> kind_maker_mark(const MakerMarkBox&, const mark::Settings& settings) {
  if (settings.text("MAKER_MARK", "yes") != "yes") return std::optional<mark::ArtRecord>();
  // The maker's identity laid out in the box: that layout is not in the program yet.
  return not_built_yet("the maker's mark layout");
}

}  // namespace kolvo::product
