// The maker's mark laid out in a box its caller chose (a panel strip, a
// plate's clear square, a lantern wall's field, another kind's box). MAKER_QR
// picks the contents (text, a QR code of the web address, the logo, or a mix);
// every layout aims at the largest text, at most 3.5 mm, never under 1 mm. A
// box too small for 1 mm text gives an empty art, not an error; only QR
// modules too small, a payload no QR version holds, or a failing piece fail.
// Both entry points offer the box to the logo layouts first.
#pragma once

#include <optional>

#include "base/result.h"
#include "mark_base/maker_identity.h"
#include "mark_base/settings.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_qr_fit.h"

namespace kolvo::product {

// The name's lines above a row of logo and QR code, detail lines below;
// without a QR code, the one-, two- or three-line name split with the
// largest text.
Result<MakerMarkLayout> layout_maker_mark(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                          const MarkBox& box);

// The name on one line over the detail lines, beside the QR code (and logo)
// when the mode has them.
Result<MakerMarkLayout> layout_maker_mark_beside(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                                 const MarkBox& box);

// min(w, h, 25) mm a side, centred on x, hanging from y; fails with the module
// sentence (mode "only") when its modules fall short.
Result<MakerMarkLayout> layout_maker_qr_only(const mark_base::MakerIdentity& identity, const MarkBox& box);

enum class LogoArrangement { Stacked, Beside };

// None when the mode asks no logo, or the art setting is "none" and the mode
// has text or a QR code (the caller then lays out without a logo); an empty
// art for "logo_only" without art.
Result<std::optional<MakerMarkLayout>> layout_maker_logo(const mark_base::MakerIdentity& identity,
                                                         const mark_base::Settings& settings, const MarkBox& box,
                                                         LogoArrangement arrangement);

// The logo left of the maker's text, the pair centred on x, the logo's top at
// y; the text alone when there is no room. `settings` must ask for text only,
// or the text layout would offer the box to the logo layouts again.
Result<MakerMarkLayout> logo_beside_mark_text(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                              const MarkArtRef& logo, const MarkBox& box);

// Any earlier value dropped; the read-key record shared.
mark_base::Settings settings_with_text(const mark_base::Settings& settings, std::string key, std::string text);

}  // namespace kolvo::product
