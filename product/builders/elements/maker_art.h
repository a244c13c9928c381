// The art a maker's mark carries: the shop's logo or lettermark, given in the
// settings as SVG markup or as the absolute path of an SVG file, the built-in
// art when left blank, no art at all for "none". The art is parsed once per
// call (the SVG reader memoises by text) and shared read-only; fitting scales
// it into a layout's box as engraving geometry.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "mark/art_fit.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"

namespace kolvo::product {

// Parsed art, shared and immutable.
using MarkArtRef = std::shared_ptr<const mark::Art>;

// How closely art curves are fitted at their placed size: the default of the
// CURVE_TOL setting (Machining, "Curve fit (mm)"). The item's own CURVE_TOL is
// deliberately not consulted for the maker's mark.
inline constexpr double kMakerArtCurveTolerance = 0.01;

// MAKER_MARK_ART exactly "lettermark" gives lettermark_art, any other value
// (default "logo") logo_art.
Result<std::optional<MarkArtRef>> maker_mark_art(const mark_base::Settings& settings);

// MAKER_LOGO (text or number, default empty) resolved by art_or_default against
// the built-in logo, then parse_mark_art.
Result<std::optional<MarkArtRef>> logo_art(const mark_base::Settings& settings);
// The same with MAKER_LETTERMARK and the built-in lettermark.
Result<std::optional<MarkArtRef>> lettermark_art(const mark_base::Settings& settings);

// The empty SVG document gives no art; text whose first character after white
// space is '<' is parsed as markup; any other text is the path of an SVG file,
// read through the checked reader (absolute paths, regular files, 16 MiB, SVG
// content; "cannot read SVG artwork: {path}: {reason}"). Art that parses to
// nothing, or whose bounds are flat in either direction, is no art either: its
// aspect would be 0/0.
Result<std::optional<MarkArtRef>> parse_mark_art(std::string_view text);

// The art's width over its height (from its bounds).
double art_aspect(const mark::Art& art);

// The art scaled uniformly into the box of width w and height h centred on
// (cx, cy), curves fitted within kMakerArtCurveTolerance; no quarter turn.
Result<mark_base::ArtRecord> fit_mark_art(const MarkArtRef& art, double cx, double cy, double w, double h);

// fit_mark_art with the filled areas moved to the plain polygons, so that all
// of the art is engraved as plain outlines of the part.
Result<mark_base::ArtRecord> fit_logo_in_box(const MarkArtRef& art, double cx, double cy, double w, double h);

}  // namespace kolvo::product
