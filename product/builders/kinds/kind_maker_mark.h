// The maker's mark that the box-insert kinds engrave on a bottom: on unless
// the MAKER_MARK setting says otherwise, laid out in a box the kind chooses.
#pragma once

#include <optional>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_qr_fit.h"

namespace kolvo::product {

// No mark unless the MAKER_MARK text (default "yes") is exactly "yes";
// otherwise the maker's identity in the stacked layout of the box (an empty
// art when the box has no room for legible text), or the layout's sentence.
Result<std::optional<mark_base::ArtRecord>> kind_maker_mark(const MarkBox& box, const mark_base::Settings& settings);
// The same with the size of the QR code's modules, which the readouts show.
Result<std::optional<MakerMarkLayout>> kind_maker_mark_layout(const MarkBox& box, const mark_base::Settings& settings);

}  // namespace kolvo::product
