/*
 * Resolves the artwork for a maker's mark from the settings and scales it into a box. The setting
 * chooser leads to one of two lookups, which share a path through the default rule and the parser.
 * A result has three outcomes: a failure, a success without art, and a success with art whose
 * bounds have a real area. The fitting functions and the aspect rely on that last promise, so art
 * from elsewhere must keep it too.
 */
#include "product/builders/elements/maker_art.h"

#include <cmath>

#include "base/unicode.h"
#include "mark/builtin_art.h"
#include "mark/mark_template.h"
#include "mark/part_art.h"
#include "mark/svg_art.h"

namespace kolvo::product {
namespace {

// Any parse failure is rebuilt with the same message under the unreadable-art code, so callers can
// tell it from a failure to fit.
Result<std::optional<MarkArtRef>> art_setting(const mark_base::Settings& settings, std::string_view key,
                                              std::string_view builtin) {
  Result<std::optional<MarkArtRef>> art = parse_mark_art(mark::art_or_default(settings.text_or_number(key, ""), builtin));
  if (!art) return fail(art.error().message, std::string(kUnreadableArt));
  return art;
}

// Bounds that give a usable aspect: finite and wider and taller than the
// reader's own flatness limit.
bool has_area(const geometry::Rect& box) {
  const double w = box.max_x - box.min_x;
  const double h = box.max_y - box.min_y;
  return std::isfinite(w) && std::isfinite(h) && w > 1e-9 && h > 1e-9;
}

}  // namespace

// The comparison is exact, so a value in another case or with spaces around it selects the logo.
Result<std::optional<MarkArtRef>> maker_mark_art(const mark_base::Settings& settings) {
  if (settings.text("MAKER_MARK_ART", "logo") == "lettermark") return lettermark_art(settings);
  return logo_art(settings);
}

Result<std::optional<MarkArtRef>> logo_art(const mark_base::Settings& settings) {
  return art_setting(settings, "MAKER_LOGO", mark::kBuiltinLogoSvg);
}

Result<std::optional<MarkArtRef>> lettermark_art(const mark_base::Settings& settings) {
  return art_setting(settings, "MAKER_LETTERMARK", mark::kBuiltinLettermarkSvg);
}

Result<std::optional<MarkArtRef>> parse_mark_art(std::string_view text) {
  if (text == mark::kEmptySvg) return std::optional<MarkArtRef>{};
  // The trimmed view only decides between markup and path; both readers get the text untrimmed.
  const std::string_view rest = unicode::trim_white_space(text);
  const bool markup = !rest.empty() && rest.front() == '<';
  KOLVO_TRY(std::shared_ptr<const mark::ArtPiece> piece,
            markup ? mark::parse_svg_art(text) : mark::read_svg_artwork(text));
  // This check keeps flat art out, which art_aspect would otherwise turn into a division by zero.
  if (!has_area(piece->bounds())) return std::optional<MarkArtRef>{};
  return std::optional<MarkArtRef>{std::move(piece)};
}

// Art 40 wide and 20 high gives 2. Layouts multiply a height by this to get the width.
double art_aspect(const mark::Art& art) {
  const geometry::Rect box = art.bounds();
  return (box.max_x - box.min_x) / (box.max_y - box.min_y);
}

Result<mark_base::ArtRecord> fit_mark_art(const MarkArtRef& art, double cx, double cy, double w, double h) {
  return mark::fit_art(art, cx, cy, w, h, 0, kMakerArtCurveTolerance);
}

Result<mark_base::ArtRecord> fit_logo_in_box(const MarkArtRef& art, double cx, double cy, double w, double h) {
  KOLVO_TRY(mark_base::ArtRecord fitted, fit_mark_art(art, cx, cy, w, h));
  return mark::merge_polygon_lists(std::move(fitted));
}

}  // namespace kolvo::product
