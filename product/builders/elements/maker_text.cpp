/*
 * Splits the maker's name into lines, measures text, and draws the blocks of text, logo and QR
 * code that make up a mark. Widths and heights are measured at text height 1, which lets the
 * fitting code solve for a size by division before anything is drawn. The drawing functions then
 * take finished sizes and check no box, so the caller must have fitted them. mark_row_with_qr and
 * stacked_mark_block both build on centred_lines_block and qr_block, working from a top edge
 * downward and appending each piece to one art record.
 */
#include "product/builders/elements/maker_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "base/unicode.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark/module_outline.h"
#include "mark/part_art.h"
#include "mark/qr/qr_modules.h"
#include "definition/expr/line_text.h"

namespace kolvo::product {
namespace {

// The gap between the lines of a stack, in text heights.
constexpr double kLineGap = 0.35;
// The gap between the text, the logo and the QR code, and above and below the
// row of a stacked mark, mm.
constexpr double kRowGap = 1.5;

double line_width_at_one(std::string_view line) {
  return definition::LineText(line, 1.0, mark_base::line_font()).advance_width(1.0);
}

// The white-space separated words of an already trimmed text.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  // Goes by code points, not bytes, so white space outside ASCII also separates words and
  // multi-byte characters stay whole.
  for (char32_t c : unicode::decode_utf8(text)) {
    if (unicode::is_white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // Needed after the move, which leaves the string valid but with unspecified content; it also
      // makes a run of spaces yield no empty words.
      word.clear();
    } else {
      unicode::append_utf8(word, c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::vector<std::string> url_serial_lines(std::string_view web_address, const mark_base::Settings& settings) {
  std::vector<std::string> lines{std::string(web_address)};
  const std::string serial = settings.text_or_number("SERIAL_NO", "");
  if (const std::string_view value = unicode::trim_white_space(serial); !value.empty()) {
    lines.emplace_back(value);
  }
  return lines;
}

std::vector<std::string> maker_mark_lines(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings) {
  std::vector<std::string> lines{identity.name};
  for (std::string& line : url_serial_lines(identity.web_address, settings)) lines.push_back(std::move(line));
  return lines;
}

double widest_line(const std::vector<std::string>& lines) {
  double widest = 0.0;
  for (const std::string& line : lines) widest = std::max(widest, line_width_at_one(line));
  return widest;
}

std::vector<std::string> wrap_words(const std::vector<std::string>& words, double limit) {
  std::vector<std::string> lines;
  std::string current;
  for (const std::string& word : words) {
    if (current.empty()) {
      // The first word of a line is taken without a width test, so a word wider than the limit
      // gets its own line and the loop still moves on.
      current = word;
      continue;
    }
    std::string candidate = current + " " + word;
    if (line_width_at_one(candidate) <= limit) {
      current = std::move(candidate);
    } else {
      lines.push_back(std::move(current));
      current = word;
    }
  }
  // The line in progress is not yet stored when the loop ends; without this the last words would
  // be lost.
  lines.push_back(std::move(current));
  return lines;
}

std::vector<std::vector<std::string>> name_line_candidates(std::string_view name) {
  const std::string_view trimmed = unicode::trim_white_space(name);
  std::vector<std::string> words = words_of(trimmed);
  if (words.empty()) words.emplace_back();
  // The one-line form keeps the inner spacing as written, while the wrapped forms join words with
  // single spaces. It stands first, so a search that replaces its best only on a strict gain
  // prefers fewer lines.
  std::vector<std::vector<std::string>> candidates{{std::string(trimmed)}};
  const double whole = widest_line(candidates.front());
  const std::size_t most = std::min<std::size_t>(words.size(), 3);
  for (std::size_t g = 2; g <= most; ++g) {
    // Starts from an even share of the full width, the tightest limit worth trying, and widens by
    // 5 % until the words fit in g lines: a width of 12 in two lines tries 6, 6.3, 6.615 and so
    // on.
    double limit = whole / static_cast<double>(g);
    std::vector<std::string> lines = wrap_words(words, limit);
    while (lines.size() > g) {
      const double wider = 1.05 * limit;
      if (!(wider > limit)) break;  // a limit of 0 (or NaN) never grows
      limit = wider;
      lines = wrap_words(words, limit);
    }
    // One widening can drop the count from above g to below it, and the loop can also stop early;
    // either way this split is left out.
    if (lines.size() == g) candidates.push_back(std::move(lines));
  }
  return candidates;
}

LinesBlockHeight lines_block_height(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  // How far a glyph reaches below the baseline does not depend on where it
  // stands, so each character of the line is drawn once, however often it
  // comes: a long line costs its distinct characters.
  std::string distinct;
  std::set<char32_t> seen;
  for (char32_t c : unicode::decode_utf8(lines.back()))
    if (seen.insert(c).second) unicode::append_utf8(distinct, c);
  double descent = 0.0;
  for (const geometry::Path& path : mark_base::stroke_text_paths(mark_base::line_font(), distinct, 0.0, 0.0, 1.0)) {
    // The text is drawn with its top at 0 and height 1, so its band ends at -1 and only what lies
    // lower counts: a point at -1.25 gives a descent of 0.25.
    for (const geometry::Point& p : path.vertices) descent = std::max(descent, -1.0 - p.y);
  }
  const double n = static_cast<double>(lines.size());
  // Three lines with a descent of 0.25 give 3 + 0.7 + 0.25 = 3.95 text heights. Only the last
  // line's descent adds to the block.
  return {n + kLineGap * (n - 1.0) + descent, lines.size()};
}

StackedMarkPlan StackedMarkPlan::create(std::vector<std::string> top, std::vector<std::string> bottom,
                                        double text_height, double qr_side, double logo_aspect) {
  StackedMarkPlan plan;
  plan.top_ = std::move(top);
  plan.bottom_ = std::move(bottom);
  plan.text_height_ = text_height;
  plan.qr_side_ = qr_side;
  plan.logo_aspect_ = logo_aspect;
  return plan;
}

std::vector<std::string> StackedMarkPlan::lines() const {
  std::vector<std::string> all = top_;
  all.insert(all.end(), bottom_.begin(), bottom_.end());
  return all;
}

// Measures top and bottom lines as one plain stack, without the row between them. That counts one
// 0.35 gap where the two groups meet, which stacked_mark_block does not use when there is a code,
// so a fitted plan keeps that much height to spare.
double StackedMarkPlan::height() const { return lines_block_height(lines()).height * text_height_; }

Result<mark_base::ArtRecord> centred_lines_block(const std::vector<std::string>& lines, double h, double cx, double top) {
  const mark_base::LineFont& font = mark_base::line_font();
  mark_base::ArtRecord art;
  mark_base::TextWork work;  // the block's lines together, bounded as one text
  double y = top;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The gap goes before each line but the first, so none trails the block. At h = 2 and top 0
    // the lines start at 0, -2.7 and -5.4.
    if (i > 0) y -= kLineGap * h;
    const double w = definition::LineText(lines[i], 1.0, font).advance_width(h);
    KOLVO_TRY(std::vector<mark_base::GlyphGroup> strokes, mark_base::stroke_text_within(font, lines[i], cx - w / 2, y, h, work));
    const mark_base::ArtRecord line = mark_base::flatten_glyph_paths(std::move(strokes));
    art = mark_base::append_path_set(art, line);
    y -= h;
  }
  return art;
}

Result<mark_base::ArtRecord> qr_block(const mark::QrSymbol& qr, double d, double left, double top) {
  // Guards the division: a symbol under one module gets a module size of 0.
  const double module = qr.size() >= 1 ? d / qr.size() : 0.0;
  KOLVO_TRY(std::vector<geometry::Polygon> modules,
            mark::outline_module_matrix(left, top, module, mark::QrSymbolModules(qr)));
  mark_base::ArtRecord art = mark::art_from_lists({}, {}, std::move(modules));
  std::fill(art.area_tokens.begin(), art.area_tokens.end(), 0);
  return art;
}

Result<mark_base::ArtRecord> mark_row_with_qr(const std::vector<std::string>& lines, double h, double cx, double top,
                                         const MarkRow& row) {
  const double e = h * widest_line(lines);
  const double d = row.side;
  // A logo is drawn only beside a code, since its height is the code's side; without a code it is
  // ignored.
  const bool with_logo = row.qr != nullptr && row.logo.has_value();
  // Includes the gap after the logo, so logo and gap vanish together. With e = 20, d = 15 and a
  // logo aspect of 2, c is 31.5 and the row is 20 + 1.5 + 31.5 + 15 = 68 wide.
  const double c = with_logo ? d * art_aspect(**row.logo) + kRowGap : 0.0;
  const double width = row.qr != nullptr ? e + kRowGap + c + d : e;
  const double left = cx - width / 2;

  double text_top = top;
  if (row.qr != nullptr) {
    // Centred against the code by the line boxes, but never so low that the
    // last line's descent passes below the code.
    const double n = static_cast<double>(lines.size());
    const double boxes = h * (n + kLineGap * (n - 1.0));
    const double with_descent = h * lines_block_height(lines).height;
    // The smaller shift wins. Two lines at h = 3 have boxes of 7.05, or 7.8 with a descent of
    // 0.25: beside a 15 mm code they drop 3.975 to the centre, beside an 8 mm code only 0.2, as
    // 0.475 would push the descent out. Text taller than the code stays at the top.
    text_top = top - std::fmin(std::fmax(d - boxes, 0.0) / 2, std::fmax(d - with_descent, 0.0));
  }
  KOLVO_TRY(mark_base::ArtRecord art, centred_lines_block(lines, h, left + e / 2, text_top));
  if (row.qr == nullptr) return art;
  if (with_logo) {
    KOLVO_TRY(mark_base::ArtRecord logo,
              fit_logo_in_box(*row.logo, left + e + kRowGap + (c - kRowGap) / 2, top - d / 2, c - kRowGap, d));
    art = mark_base::append_path_set(art, logo);
  }
  KOLVO_TRY(mark_base::ArtRecord code, qr_block(*row.qr, d, left + e + kRowGap + c, top));
  return mark_base::append_path_set(art, code);
}

Result<mark_base::ArtRecord> stacked_mark_block(const StackedMarkPlan& plan, double cx, double top,
                                           const mark::QrSymbol* qr, const std::optional<MarkArtRef>& logo) {
  const double h = plan.text_height();
  const double n_top = static_cast<double>(plan.top().size());
  KOLVO_TRY(mark_base::ArtRecord art, centred_lines_block(plan.top(), h, cx, top));
  // The bottom of the last top line's band. Its descent is not counted, so it reaches into the gap
  // above the row.
  double y = top - h * (n_top + kLineGap * (n_top - 1.0));
  if (qr != nullptr) {
    const double side = plan.qr_side();
    // The width comes from the aspect stored in the plan, not from the logo passed in, so the plan
    // has to be made for this same logo.
    const double logo_width = logo.has_value() ? side * plan.logo_aspect() : 0.0;
    const double gap = logo_width > 0 ? kRowGap : 0.0;
    // With a 20 mm code and an aspect of 1.5 the row is 30 + 1.5 + 20 = 51.5 wide and starts 25.75
    // left of cx.
    const double left = cx - (logo_width + gap + side) / 2;
    y -= kRowGap;
    if (logo.has_value()) {
      KOLVO_TRY(mark_base::ArtRecord fitted, fit_logo_in_box(*logo, left + logo_width / 2, y - side / 2, logo_width, side));
      art = mark_base::append_path_set(art, fitted);
    }
    KOLVO_TRY(mark_base::ArtRecord code, qr_block(*qr, side, left + logo_width + gap, y));
    art = mark_base::append_path_set(art, code);
    // Steps past the code and the gap below it, so `y` is again the top edge for the text that
    // follows.
    y -= side + kRowGap;
  } else {
    y -= kLineGap * h;
  }
  KOLVO_TRY(mark_base::ArtRecord bottom, centred_lines_block(plan.bottom(), h, cx, y));
  return mark_base::append_path_set(art, bottom);
}

}  // namespace kolvo::product
