// The art a maker's mark carries: the shop's logo or lettermark, from the
// settings as SVG markup or an absolute SVG path, built-in when blank, none for
// "none". Parsed once per call (the SVG reader memoises by text), shared
// read-only, and scaled into a layout's box as engraving geometry.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"

namespace kolvo::product {

using MarkArtRef = std::shared_ptr<const mark::Art>;

// Curve fit of placed art, mm: CURVE_TOL's default (Machining,
// "Curve fit (mm)"); the item's own CURVE_TOL is deliberately not consulted.
inline constexpr double kMakerArtCurveTolerance = 0.01;

// MAKER_MARK_ART exactly "lettermark" gives lettermark_art, any other value
// (default "logo") logo_art.
// A setting's artwork that cannot be read fails with its reader's sentence
// and this code, so that checks which reword a part's failure as a fit pass
// it on as it is.
inline constexpr std::string_view kUnreadableArt = "unreadable_art";

Result<std::optional<MarkArtRef>> maker_mark_art(const mark_base::Settings& settings);

// MAKER_LOGO (text or number, default empty) resolved by art_or_default against
// the built-in logo, then parse_mark_art.
Result<std::optional<MarkArtRef>> logo_art(const mark_base::Settings& settings);
// The same with MAKER_LETTERMARK and the built-in lettermark.
Result<std::optional<MarkArtRef>> lettermark_art(const mark_base::Settings& settings);

// Text starting (after white space) with '<' is markup; other text is an SVG
// file's path, read through the checked reader (absolute, regular file, 16 MiB,
// SVG content; "cannot read SVG artwork: {path}: {reason}"). The empty
// document, art that parses to nothing or has flat bounds (aspect 0/0) is no art.
Result<std::optional<MarkArtRef>> parse_mark_art(std::string_view text);

// Width over height, from the bounds.
double art_aspect(const mark::Art& art);

// The art scaled uniformly into the box of width w and height h centred on
// (cx, cy), curves fitted within kMakerArtCurveTolerance; no quarter turn.
Result<mark_base::ArtRecord> fit_mark_art(const MarkArtRef& art, double cx, double cy, double w, double h);

// fit_mark_art with the filled areas moved to the plain polygons, so all the
// art engraves as plain outlines.
Result<mark_base::ArtRecord> fit_logo_in_box(const MarkArtRef& art, double cx, double cy, double w, double h);

}  // namespace kolvo::product
