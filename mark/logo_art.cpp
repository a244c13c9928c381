/*
 * Picks a logo's artwork from two settings, one for the mode and one for the user's own art, and
 * places it on a part. Null stands for no artwork and is not a failure, so a caller has to test
 * for it before placing.
 */
#include "mark/logo_art.h"

#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"
#include "mark/mark_services.h"
#include "mark/svg_art.h"

namespace kolvo::mark {
namespace {

bool is_none(std::string_view text) { return equals_ignoring_ascii_case(text, "none"); }

}  // namespace

Result<std::shared_ptr<const Art>> resolve_logo_art(const mark_base::Settings& settings, std::string_view key,
                                                    std::string_view default_mode) {
  const std::string mode = settings.text(std::string(key) + "_ART", default_mode);
  if (mode == "own") {
    const std::string own = settings.text_or_number(key, "");
    const std::string_view text = unicode::trim_white_space(own);
    if (text.empty() || is_none(text)) return std::shared_ptr<const Art>{};
    // The first character after trimming decides: markup starts with "<", and anything else is
    // taken as a file path, so blanks before the markup do not turn it into a path.
    if (text.front() == '<') {
      KOLVO_TRY(auto piece, parse_svg_art(text));
      return std::shared_ptr<const Art>(std::move(piece));
    }
    KOLVO_TRY(auto piece, read_svg_artwork(text));
    return std::shared_ptr<const Art>(std::move(piece));
  }
  if (mode == "lettermark") return maker_lettermark_art(settings);
  if (mode == "logo") return maker_logo_art(settings);
  return std::shared_ptr<const Art>{};
}

Result<part::PartGeometry> place_art(part::PartGeometry part, const std::shared_ptr<const Art>& art, double x,
                                        double y, double width, double height, const ArtPlacement& placement) {
  return place_art_on_part(std::move(part), art, x, y, width, height, placement, kDefaultCurveTolerance);
}

}  // namespace kolvo::mark
