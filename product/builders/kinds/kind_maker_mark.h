// The box-insert kinds' maker's mark on a bottom, in a box the kind chooses.
#pragma once

#include <optional>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_qr_fit.h"

namespace kolvo::product {

// None unless MAKER_MARK (default "yes") is exactly "yes"; else the stacked
// layout (empty art when no legible text fits), or the layout's sentence.
Result<std::optional<mark_base::ArtRecord>> kind_maker_mark(const MarkBox& box, const mark_base::Settings& settings);
// With the QR module size, which the readouts show.
Result<std::optional<MakerMarkLayout>> kind_maker_mark_layout(const MarkBox& box, const mark_base::Settings& settings);

}  // namespace kolvo::product
