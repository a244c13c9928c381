/*
 * Gates the maker's mark behind one setting and lays it out in the caller's box; the art-only form
 * takes its result from the full layout, so both agree on when there is no mark.
 */
#include "product/builders/kinds/kind_maker_mark.h"

#include <utility>

#include "mark_base/maker_identity.h"
#include "product/builders/elements/maker_layout.h"

namespace kolvo::product {

Result<std::optional<MakerMarkLayout>> kind_maker_mark_layout(const MarkBox& box, const mark_base::Settings& settings) {
  // Switched off is a success holding nothing, so callers must tell it apart from a failure.
  if (settings.text("MAKER_MARK", "yes") != "yes") return std::optional<MakerMarkLayout>();
  KOLVO_TRY(MakerMarkLayout laid, layout_maker_mark(mark_base::maker_identity(settings), settings, box));
  return std::optional<MakerMarkLayout>(std::move(laid));
}

Result<std::optional<mark_base::ArtRecord>> kind_maker_mark(const MarkBox& box, const mark_base::Settings& settings) {
  KOLVO_TRY(std::optional<MakerMarkLayout> laid, kind_maker_mark_layout(box, settings));
  if (!laid) return std::optional<mark_base::ArtRecord>();
  return std::optional<mark_base::ArtRecord>(std::move(laid->art));
}

}  // namespace kolvo::product
