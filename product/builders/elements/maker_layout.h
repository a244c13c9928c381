// The maker's mark laid out in a box its caller chose: a strip on a panel, the
// clear square of a plate, a lantern wall's field, or a box a kind builder of
// another family computes. MAKER_QR chooses what goes in (the maker's text, a
// QR code of the web address, the logo, or a combination); every layout aims
// at the largest legible text, at most 3.5 mm and never under 1 mm. A box that
// cannot take 1 mm text gives an empty art, not an error; only a QR code whose
// modules would be too small, a payload no QR version holds, or a failing
// piece is an error.
//
// Both entry points first offer the box to the logo layouts, and lay the mark
// out without a logo when those have nothing to do.
#pragma once

#include <optional>

#include "base/result.h"
#include "mark_base/maker_identity.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_qr_fit.h"

namespace kolvo::product {

// The stacked arrangement: the name's lines above a row (of logo and QR code),
// the detail lines below it; without a QR code the split of the name into one,
// two or three lines that gives the largest text.
Result<MakerMarkLayout> layout_maker_mark(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                          const MarkBox& box);

// The side-by-side arrangement: the name on one line with the detail lines
// under it, beside the QR code (and logo) when the mode has them.
Result<MakerMarkLayout> layout_maker_mark_beside(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                                 const MarkBox& box);

// The QR code alone, min(w, h, 25) mm a side, centred on x and hanging from y;
// fails with the module sentence (mode "only") when its modules fall short.
Result<MakerMarkLayout> layout_maker_qr_only(const mark_base::MakerIdentity& identity, const MarkBox& box);

enum class LogoArrangement { Stacked, Beside };

// The mark built around the maker's art when the mode asks for the logo: none
// when it does not, or when the art setting is "none" and the mode has text or
// a QR code (the caller then lays the mark out without a logo); an empty art
// for "logo_only" without art. Errors of the art, the code and the pieces are
// returned.
Result<std::optional<MakerMarkLayout>> layout_maker_logo(const mark_base::MakerIdentity& identity,
                                                         const mark_base::Settings& settings, const MarkBox& box,
                                                         LogoArrangement arrangement);

// The logo at the left of the maker's text (laid out side by side in the rest
// of the box), the pair centred on x, the logo's top at y. The text comes back
// alone, without the logo, when it finds no room. `settings` must ask for text
// only, or the text layout would offer the box to the logo layouts again.
Result<MakerMarkLayout> logo_beside_mark_text(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                              const MarkArtRef& logo, const MarkBox& box);

// The settings with one key set to a text (any earlier value dropped), the
// read-key record shared.
mark_base::Settings settings_with_text(const mark_base::Settings& settings, std::string key, std::string text);

}  // namespace kolvo::product
