/*
 * Draws a logo or the maker's brand block as art on the part. Both builders settle whether there
 * is art before reading their position and size, so a mark without art returns the part without
 * looking at those arguments. The brand block shares its height between the art on top and
 * fixed-pitch text lines beneath, so each added line takes room from the art.
 */
#include "mark/logo_marks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark_base/maker_identity.h"
#include "mark/logo_art.h"
#include "mark/maker_mode.h"
#include "mark/mark_readers.h"
#include "mark/mark_services.h"
#include "mark/part_art.h"
#include "definition/expr/definition_values.h"
#include "definition/expr/line_text.h"

namespace kolvo::mark {
namespace {

using mark_base::ArtRecord;
using mark_base::Settings;
using mark_base::append_path_set;
using mark_base::line_font;
using mark_base::maker_identity;
using definition::EvalScope;
using definition::ExprValue;
using definition::LineText;
using part::PartGeometry;
using definition::SpecTable;
using definition::TomlValue;

constexpr double kBrandLinePitch = 3.0;
constexpr double kBrandLineMaxHeight = 2.0;
constexpr double kBrandArtGap = 1.0;
constexpr double kBrandLeastArt = 2.0;

// Set at height 1, so the scale passed to a line later is its letter height in millimetres.
LineText default_font_line(std::string_view text) { return LineText(text, 1.0, line_font()); }

}  // namespace

Result<std::array<double, 2>> require_logo_brand_pair(EvalScope& scope, const SpecTable& mark, std::string_view key) {
  const TomlValue* value = mark.arg(key);
  if (value == nullptr) return fail("logo_brand has no " + std::string(key));
  KOLVO_TRY(ExprValue evaluated, definition::eval_toml_value(scope, *value));
  KOLVO_TRY(std::vector<double> numbers, number_list(std::move(evaluated)));
  if (numbers.size() != 2) return fail("logo_brand " + std::string(key) + " is two numbers");
  return std::array<double, 2>{numbers[0], numbers[1]};
}

Result<PartGeometry> add_place_logo(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                    const Settings& settings) {
  const TomlValue* logo = mark.arg("logo");
  const std::string key = logo != nullptr && logo->is_string() ? logo->as_string() : "LOGO";
  KOLVO_TRY(std::shared_ptr<const Art> art, resolve_logo_art(settings, key, "lettermark"));
  if (!art) return part;
  KOLVO_TRY(auto at, require_point(scope, mark, "at"));
  KOLVO_TRY(auto size, require_point(scope, mark, "size"));
  return place_art(std::move(part), art, at[0], at[1], size[0], size[1], ArtPlacement{0, "logo"});
}

Result<PartGeometry> add_logo_brand(EvalScope& scope, PartGeometry part, const SpecTable& mark,
                                    const Settings& settings) {
  if (settings.text("MAKER_MARK", "yes") != "yes") return part;
  // The MAKER_QR values yes, only, logo_qr and qr_logo stop here.
  if (maker_qr_mode(settings).with_qr) return part;
  KOLVO_TRY(std::shared_ptr<const Art> art, maker_mark_art(settings));
  if (!art) return part;
  KOLVO_TRY(auto at, require_logo_brand_pair(scope, mark, "at"));
  KOLVO_TRY(auto size, require_logo_brand_pair(scope, mark, "size"));
  const auto [x, y] = at;
  const auto [w, h] = size;

  std::vector<LineText> lines{default_font_line(maker_identity(settings).web_address)};
  KOLVO_TRY(std::vector<std::string> order_serial, order_serial_lines(settings));
  for (const std::string& text : order_serial) lines.push_back(default_font_line(text));

  // With h 20 and three lines the art gets 20 - 9 = 11 mm.
  const double art_height = h - kBrandLinePitch * static_cast<double>(lines.size());
  // A block too short for its art is left out whole.
  if (!(art_height >= kBrandLeastArt)) return part;
  // y is the top of the block while art is placed by its centre, hence half the art height down.
  KOLVO_TRY(part, place_art(std::move(part), art, x, y - art_height / 2, w, art_height, ArtPlacement{0, "logo"}));

  ArtRecord lettering;
  // For that block of 20 the lines hang at y - 12, y - 15 and y - 18; at most 2 mm tall, the last
  // one has its baseline no lower than y - 20, the block's bottom edge.
  double top = y - art_height - kBrandArtGap;
  for (const LineText& line : lines) {
    const double natural = line.advance_width(1.0);
    const double scale = natural > 0 ? std::min(w / natural, kBrandLineMaxHeight) : kBrandLineMaxHeight;
    const double width = line.advance_width(scale);
    lettering = append_path_set(lettering, line.stroke_paths(x - width / 2, top, scale));
    top -= kBrandLinePitch;
  }
  return add_part_art(lettering, std::move(part), "maker", "");
}

}  // namespace kolvo::mark
