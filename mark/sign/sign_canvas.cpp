#include "mark/sign/sign_canvas.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "geometry/polygon_set.h"
#include "mark_base/art_transform.h"
#include "mark/sign/bold_font.h"

namespace kolvo::mark {
namespace {

using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::transform_path_set;

constexpr double kLetterTolerance = 0.02;  // mm, flattening of glyph curves
constexpr double kMessageMargin = 3.0;     // mm of bare room round a message
constexpr double kLineGap = 0.45;          // of the taller of two neighbouring lines

// Loaded on the first canvas of any thread, shared by every canvas after it.
const std::optional<std::shared_ptr<const OutlineFont>>& bold_font() {
  static const std::optional<std::shared_ptr<const OutlineFont>> font = load_bold_font();
  return font;
}

double line_gap(double a, double b) { return kLineGap * std::max(a, b); }

}  // namespace

Result<SignCanvas> SignCanvas::create() {
  const auto& font = bold_font();
  if (!font) return fail(kBoldFontDoesNotParse);
  SignCanvas canvas;
  canvas.font = *font;
  return canvas;
}

std::optional<std::shared_ptr<const OutlineFont>> load_bold_font() {
  auto font = load_outline_font(bold_font_bytes());
  if (!font) return std::nullopt;
  return *font;
}

Result<std::vector<geometry::Polygon>> bold_text_polygons(const OutlineFont& font, std::string_view text, double x,
                                                          double y, double h) {
  KOLVO_TRY(auto glyphs, outline_line_glyphs(font, text, x, y, h, kLetterTolerance));
  std::vector<geometry::Polygon> rings;
  for (auto& glyph : glyphs) {
    for (auto& ring : glyph) rings.push_back(std::move(ring));
  }
  return rings;
}

Status draw_centred_line(SignCanvas& canvas, std::string_view text, double x, double y, double h) {
  if (!(h > 0.0) || text.empty()) return ok();
  KOLVO_TRY(double w, outline_line_width(*canvas.font, text, h));
  KOLVO_TRY(auto rings, bold_text_polygons(*canvas.font, text, x - w / 2.0, y, h));
  canvas.dark.insert(canvas.dark.end(), std::make_move_iterator(rings.begin()), std::make_move_iterator(rings.end()));
  if (canvas.drawn != nullptr) canvas.drawn->push_back({std::string(text), h});
  return ok();
}

Result<double> fit_line_height(const OutlineFont& font, const MessageLine& line, double room) {
  KOLVO_TRY(double w, outline_line_width(font, line.text, line.height));
  if (w > room && w > 0.0) return line.height * room / w;
  return line.height;
}

namespace {

// The rings of the kept lines at the given letter heights, the block centred
// in [y0, y1] on its letter heights and each line on the box's middle, all
// moved by (dx, dy).
Result<std::vector<geometry::Polygon>> lay_out_lines(const OutlineFont& font,
                                                     const std::vector<const MessageLine*>& kept,
                                                     const std::vector<double>& heights, double x0, double x1,
                                                     double y0, double y1, double dx, double dy) {
  double total = 0.0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    total += heights[i];
    if (i + 1 < heights.size()) total += line_gap(heights[i], heights[i + 1]);
  }
  std::vector<geometry::Polygon> rings;
  double top = y1 - ((y1 - y0) - total) / 2.0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const double h = heights[i];
    if (h > 0.0) {
      KOLVO_TRY(double w, outline_line_width(font, kept[i]->text, h));
      KOLVO_TRY(auto line, bold_text_polygons(font, kept[i]->text, (x0 + x1) / 2.0 - w / 2.0 + dx, top + dy, h));
      rings.insert(rings.end(), std::make_move_iterator(line.begin()), std::make_move_iterator(line.end()));
    }
    const double next = i + 1 < heights.size() ? heights[i + 1] : 0.0;
    top -= h + line_gap(h, next);
  }
  return rings;
}

// The box round every ring; none for no rings.
std::optional<geometry::Rect> ink_of(const std::vector<geometry::Polygon>& rings) {
  if (rings.empty()) return std::nullopt;
  return geometry::PolygonSet(rings).bounds();
}

constexpr int kInkFitRounds = 4;

bool ink_fits(const geometry::Rect& ink, double room_w, double room_h) {
  return ink.max_x - ink.min_x <= room_w && ink.max_y - ink.min_y <= room_h;
}

bool within(const geometry::Rect& ink, double x0, double x1, double y0, double y1) {
  constexpr double kSlack = 1e-9;
  return ink.min_x >= x0 - kSlack && ink.max_x <= x1 + kSlack && ink.min_y >= y0 - kSlack &&
         ink.max_y <= y1 + kSlack;
}

}  // namespace

Status draw_message_block(SignCanvas& canvas, const std::vector<MessageLine>& lines, double x0, double x1, double y0,
                          double y1) {
  std::vector<const MessageLine*> kept;
  for (const MessageLine& line : lines) {
    if (!line.text.empty()) kept.push_back(&line);
  }
  if (kept.empty()) return ok();
  const double room_w = x1 - x0 - 2.0 * kMessageMargin;
  const double room_h = y1 - y0 - 2.0 * kMessageMargin;
  if (!(room_w > 0.0) || !(room_h > 0.0)) return ok();

  std::vector<double> heights;
  for (const MessageLine* line : kept) {
    KOLVO_TRY(double h, fit_line_height(*canvas.font, *line, room_w));
    heights.push_back(h);
  }
  double total = 0.0;
  for (std::size_t i = 0; i < heights.size(); ++i) {
    total += heights[i];
    if (i + 1 < heights.size()) total += line_gap(heights[i], heights[i + 1]);
  }
  if (total > room_h) {
    for (double& h : heights) h *= room_h / total;
  }

  // Lines are fitted by their letter height, which a tail below the line (a
  // comma's, a g's) or a mark above it can pass. Where the ink stays in the
  // box the block is drawn as fitted; where it would leave, the whole block
  // is scaled so its ink fits the room within the margins and centred on it.
  KOLVO_TRY(std::vector<geometry::Polygon> rings,
            lay_out_lines(*canvas.font, kept, heights, x0, x1, y0, y1, 0.0, 0.0));
  std::optional<geometry::Rect> ink = ink_of(rings);
  if (ink && !within(*ink, x0, x1, y0, y1)) {
    // Curves are flattened to a fixed tolerance, so ink scales with the
    // letters only nearly: a few rounds take up what the first leaves over.
    for (int round = 0; round < kInkFitRounds && !ink_fits(*ink, room_w, room_h); ++round) {
      const double scale = std::min(room_w / (ink->max_x - ink->min_x), room_h / (ink->max_y - ink->min_y));
      for (double& h : heights) h *= std::min(scale, 1.0);
      KOLVO_TRY(rings, lay_out_lines(*canvas.font, kept, heights, x0, x1, y0, y1, 0.0, 0.0));
      ink = ink_of(rings);
    }
    const double dx = (x0 + x1) / 2.0 - (ink->min_x + ink->max_x) / 2.0;
    const double dy = (y0 + y1) / 2.0 - (ink->min_y + ink->max_y) / 2.0;
    KOLVO_TRY(rings, lay_out_lines(*canvas.font, kept, heights, x0, x1, y0, y1, dx, dy));
  }
  canvas.message.insert(canvas.message.end(), std::make_move_iterator(rings.begin()),
                        std::make_move_iterator(rings.end()));
  if (canvas.drawn != nullptr) {
    for (std::size_t i = 0; i < kept.size(); ++i) canvas.drawn->push_back({kept[i]->text, heights[i]});
  }
  return ok();
}

Status place_art_in_box(SignCanvas& canvas, const Art& art, double x, double y, double w, double h) {
  const geometry::Rect b = art.bounds();
  const double bw = b.max_x - b.min_x;
  const double bh = b.max_y - b.min_y;
  if (!(bw > 0.0) || !(bh > 0.0)) return ok();
  const double s = std::min(w / bw, h / bh);
  const double cx = (b.min_x + b.max_x) / 2.0;
  const double cy = (b.min_y + b.max_y) / 2.0;
  KOLVO_TRY(ArtRecord moved, transform_path_set(art.geometry(), Affine{s, 0.0, 0.0, s, x - s * cx, y - s * cy}));
  canvas.dark.insert(canvas.dark.end(), std::make_move_iterator(moved.areas.begin()),
                     std::make_move_iterator(moved.areas.end()));
  return ok();
}

}  // namespace kolvo::mark
