// The maker's mark that the box-insert kinds engrave on a bottom: on unless
// the MAKER_MARK setting says otherwise, laid out in a box the kind chooses.
#pragma once

#include <optional>

#include "base/result.h"
#include "mark/base/art_record.h"
#include "mark/base/settings.h"

namespace kolvo::product {

// Where the mark goes, mm in the part's frame: the middle of its width and
// its top edge.
struct MakerMarkBox {
  double centre_x = 0.0;
  double top_y = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const MakerMarkBox&, const MakerMarkBox&) = default;
};

// No mark unless the MAKER_MARK text (default "yes") is exactly "yes";
// otherwise the maker's identity laid out in the box, or the layout's
// sentence. The mark layout itself fails as not built yet until it is in the
// program.
Result<std::optional<mark::ArtRecord>> kind_maker_mark(const MakerMarkBox& box, const mark::Settings& settings);

}  // namespace kolvo::product
