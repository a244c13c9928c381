/*
 * Turns guide blocks into PDF content operators appended to the current page's text. place_block
 * measures a block, breaks the page when needed and hands the block to Draw, which wraps its text
 * and draws through the helpers further down. Those helpers record on the page the fonts, fallback
 * glyphs and images it uses, from which write_guide_pdf builds the page's resources. PDF's y axis
 * points up, so moving down a page subtracts from y. A number that is not finite goes out as 0 and
 * sets non_finite, which place_block turns into an error after drawing.
 */
#include "guide/pdf/content.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <string>

#include "guide/pdf/text_pieces.h"
#include "guide/pdf/win_ansi.h"
#include "guide/pdf/wrap.h"

namespace kolvo::guide {

namespace {

constexpr double kLeading = 1.2;

// Appends operators with their operands, one operation a line.
class Ops {
 public:
  // An operation must be ended with op before another Ops writes to the same page, since open_
  // starts false and the new one puts no space before its first token.
  explicit Ops(GuidePdfPage& page) : page_(page) {}

  Ops& num(double value) {
    bool finite = true;
    sep();
    page_.content += pdf_number(static_cast<float>(value), finite);
    if (!finite) page_.non_finite = true;
    return *this;
  }
  Ops& name(std::string_view value) {
    sep();
    page_.content += '/';
    page_.content += value;
    return *this;
  }
  Ops& string(std::string_view bytes) {
    sep();
    // One byte from 128 up turns the whole string to hex digits, two a byte; otherwise it goes out
    // in round brackets with a backslash before brackets and backslashes. The cast matters because
    // char may be signed.
    const bool high = std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
    if (high) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      page_.content += '<';
      for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        page_.content += kHex[b >> 4];
        page_.content += kHex[b & 15];
      }
      page_.content += '>';
    } else {
      page_.content += '(';
      for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') page_.content += '\\';
        page_.content += c;
      }
      page_.content += ')';
    }
    return *this;
  }
  // A fallback piece as TJ arrays of two-byte glyph numbers, each glyph
  // moved to where the shaping put it: the pen the PDF keeps (the /W
  // widths) is brought to the shaped pen before each glyph and at the end,
  // and a raised or lowered glyph (a mark) gets its own array under Ts.
  void glyph_arrays(const TextPiece& piece) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    double shaped = 0.0;  // thousandths of the size, from the piece's start
    double shown = 0.0;
    double rise = 0.0;
    bool open = false;
    auto shift = [&](double to) {
      if (std::fabs(to - shown) > 1e-3) {
        page_.content += ' ';
        bool finite = true;
        // TJ subtracts its numbers from the pen, so a move to the right is negative: with shown at
        // 600 and a target of 580, 20 is written and the pen goes back.
        page_.content += pdf_number(static_cast<float>(shown - to), finite);
        if (!finite) page_.non_finite = true;
      }
      shown = to;
    };
    auto close = [&] {
      if (!open) return;
      page_.content += " ]";
      open_ = true;
      op("TJ");
      open = false;
    };
    for (const FallbackGlyph& glyph : piece.glyphs) {
      if (glyph.y_offset != rise) {
        // An operator cannot stand inside a TJ array, so the array is ended before Ts. The rise is
        // in text units, not thousandths: an offset of 200 at size 10 gives 2.
        close();
        rise = glyph.y_offset;
        num(rise / 1000.0 * size_).op("Ts");
      }
      if (!open) {
        sep();
        page_.content += '[';
        open = true;
      }
      shift(shaped + glyph.x_offset);
      page_.content += " <";
      page_.content += kHex[glyph.id >> 12];
      page_.content += kHex[(glyph.id >> 8) & 15];
      page_.content += kHex[(glyph.id >> 4) & 15];
      page_.content += kHex[glyph.id & 15];
      page_.content += '>';
      // The two pens part here: the reader adds the glyph's listed width, the shaping its own
      // advance, and the next shift makes up the difference.
      shown += glyph.width;
      shaped += glyph.advance;
    }
    if (!open && std::fabs(shaped - shown) > 1e-3) {
      sep();
      page_.content += '[';
      open = true;
    }
    // The next piece gets no position of its own and starts where this pen ends.
    shift(shaped);
    close();
    // Ts stays in force until changed and would lift the text that follows.
    if (rise != 0.0) num(0).op("Ts");
  }
  void set_size(double size) { size_ = size; }
  Ops& colour(const Rgb& c) { return num(c.r).num(c.g).num(c.b); }
  void op(std::string_view op) {
    sep();
    page_.content += op;
    page_.content += page_.line_layout ? '\n' : ' ';
    open_ = false;
  }

 private:
  void sep() {
    if (open_) page_.content += ' ';
    open_ = true;
  }
  GuidePdfPage& page_;
  bool open_ = false;
  double size_ = 0.0;
};

// Indexed by the variant's alternative number, so the names must stay in the order of GuideBlock's
// alternatives.
std::string_view block_name(const GuideBlock& block) {
  static constexpr std::string_view kNames[] = {"space",       "paragraph", "labelled paragraph",
                                                "note box",    "scaled image", "fixed-height image",
                                                "image row",   "table row", "figure"};
  return kNames[block.index()];
}

Unexpected<Error> not_finite(const GuideBlock& block) {
  return fail("the guide's " + std::string(block_name(block)) +
              " block works out a size or position that is not a finite number, so its page cannot be written");
}

// --- drawing each kind, the block's top edge at y0 ---

struct Draw {
  GuidePdfPage& page;
  double y0;
  double height;

  Status operator()(const Space&) const { return ok(); }

  // The first baseline lies one type size below the top edge: for size 10 and y0 700, baselines
  // fall at 690, 678 and 666. Centring measures each line by itself.
  Status operator()(const Paragraph& b) const {
    const double s = b.style.size;
    const auto lines = wrap_paragraph(*b.style.font, s, b.text, CONTENT_WIDTH, CONTENT_WIDTH);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double x = b.centred ? MARGIN + (CONTENT_WIDTH - text_width(b.style, lines[i])) / 2 : MARGIN;
      KOLVO_TRY_STATUS(draw_text_run(page, b.style, x, y0 - s - static_cast<double>(i) * kLeading * s, lines[i]));
    }
    return ok();
  }

  // Label and first line share the baseline y0 - t. The box reaches 3 past the label to the left,
  // right and below, and is painted first because later painting covers earlier. The first line
  // starts one space beyond the box, so wrap_after_label has to allow for the same indent.
  Status operator()(const LabelledParagraph& b) const {
    const double t = b.text_style.size;
    const double a = b.label_style.size;
    const double w = text_width(b.label_style, b.label);
    fill_box(page, b.label_fill, MARGIN, y0 - t - 3, w + 6, 0.7 * a + 6);
    KOLVO_TRY_STATUS(draw_text_run(page, b.label_style, MARGIN + 3, y0 - t, b.label));
    const auto lines = wrap_after_label(b);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double x = i == 0 ? MARGIN + (w + 6) + space_width(b.text_style) : MARGIN;
      KOLVO_TRY_STATUS(draw_text_run(page, b.text_style, x, y0 - t - static_cast<double>(i) * kLeading * t, lines[i]));
    }
    return ok();
  }

  // Half of the 0.4 wide outline falls on either side of its path, so the rectangle is inset by
  // 0.2 to keep the ink inside the block: for a height of 40 the path is 39.6 high.
  Status operator()(const NoteBox& b) const {
    const double t = b.text_style.size;
    const double l = text_width(b.lead_style, b.lead);
    Ops ops(page);
    ops.colour(b.fill).op("rg");
    ops.colour(b.border).op("RG");
    ops.num(0.4).op("w");
    ops.num(MARGIN + 0.2).num(y0 - height + 0.2).num(CONTENT_WIDTH - 0.4).num(height - 0.4).op("re");
    ops.op("B");
    KOLVO_TRY_STATUS(draw_text_run(page, b.lead_style, MARGIN + 3.4, y0 - 3.4 - t, b.lead));
    const auto lines = wrap_note(b);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double x = i == 0 ? MARGIN + 3.4 + l + space_width(b.text_style) : MARGIN + 3.4;
      KOLVO_TRY_STATUS(
          draw_text_run(page, b.text_style, x, y0 - 3.4 - t - static_cast<double>(i) * kLeading * t, lines[i]));
    }
    return ok();
  }

  Status operator()(const ScaledImage& b) const {
    const double w = CONTENT_WIDTH * b.width_fraction;
    const double h = w * b.pixel_height / b.pixel_width;
    draw_image(page, b.image, MARGIN + (CONTENT_WIDTH - w) / 2, y0 - h, w, h);
    return ok();
  }

  Status operator()(const FixedHeightImage& b) const {
    const double w = std::min(b.pixel_width * b.height / b.pixel_height, CONTENT_WIDTH);
    // Worked out again from the width, which may have been capped, to keep the proportions: 2000
    // by 500 pixels at height 200 asks for a width of 800, and after the cap the height is a
    // quarter of CONTENT_WIDTH.
    const double h = w * b.pixel_height / b.pixel_width;
    draw_image(page, b.image, MARGIN + (CONTENT_WIDTH - w) / 2, y0 - h, w, h);
    return ok();
  }

  Status operator()(const ImageRow& b) const {
    const std::size_t n = b.items.size();
    if (n == 0) return ok();
    // Columns give up a whole gap but stand half a gap apart, and the row is centred in what is
    // left. Were CONTENT_WIDTH 540, three items with a gap of 12 would be 168 wide, the row 516
    // and its left edge 12 in from MARGIN.
    const double cw = n == 1 ? 0.6 * CONTENT_WIDTH : CONTENT_WIDTH / static_cast<double>(n) - b.gap;
    const double row = static_cast<double>(n) * cw + static_cast<double>(n - 1) * b.gap / 2;
    const double x0 = MARGIN + (CONTENT_WIDTH - row) / 2;
    const double c = b.caption_style.size;
    for (std::size_t k = 0; k < n; ++k) {
      const RowImage& item = b.items[k];
      const double left = x0 + static_cast<double>(k) * (cw + b.gap / 2);
      const double ih = cw * item.pixel_height / item.pixel_width;
      draw_image(page, item.image, left, y0 - ih, cw, ih);
      const auto lines = wrap_paragraph(*b.caption_style.font, c, item.caption, cw, cw);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const double x = left + (cw - text_width(b.caption_style, lines[i])) / 2;
        KOLVO_TRY_STATUS(
            draw_text_run(page, b.caption_style, x, y0 - ih - 3 - c - static_cast<double>(i) * kLeading * c, lines[i]));
      }
    }
    return ok();
  }

  Status operator()(const TableRow& b) const {
    const double s = b.style.size;
    // Cells past the shortest of the three lists are not drawn, which keeps the indexing below in
    // range.
    const std::size_t m = std::min({b.column_widths.size(), b.cells.size(), b.right_aligned.size()});
    double row = 0.0;
    for (double w : b.column_widths) row += w + 12;
    const double x0 = MARGIN + (CONTENT_WIDTH - row) / 2;
    const double top = b.rule_above > 0.0 ? b.rule_above + 2 : 0.0;
    if (b.rule_above > 0.0) draw_rule(page, b.rule_above, x0, y0 - b.rule_above / 2, x0 + row, y0 - b.rule_above / 2);
    double cell = x0;
    for (std::size_t i = 0; i < m; ++i) {
      const std::vector<std::string> lines = wrap_cell(b, i);
      for (std::size_t k = 0; k < lines.size(); ++k) {
        double x = cell + 6;
        // Leaves 6 on the right as on the left: in a column 50 wide, a line of 30 moves right by
        // 20.
        if (b.right_aligned[i]) x += b.column_widths[i] - text_width(b.style, lines[k]);
        KOLVO_TRY_STATUS(draw_text_run(page, b.style, x, y0 - top - s - static_cast<double>(k) * kLeading * s, lines[k]));
      }
      cell += b.column_widths[i] + 12;
    }
    if (b.rule_below > 0.0) {
      // At size 10 with two lines, no upper rule and a thickness of 1, this is y0 - 26.5.
      const double y = y0 - kLeading * s * static_cast<double>(table_row_lines(b)) - top - 2 - b.rule_below / 2;
      draw_rule(page, b.rule_below, x0, y, x0 + row, y);
    }
    return ok();
  }

  Status operator()(const Figure& b) const {
    if (b.marks.empty()) return ok();
    // One scale for both axes keeps shapes true; min_x lands on MARGIN and max_y on y0. Equal
    // min_x and max_x divide by zero and end in the not-finite error.
    const double k = CONTENT_WIDTH / (b.max_x - b.min_x);
    const auto map_x = [&](double x) { return MARGIN + k * (x - b.min_x); };
    const auto map_y = [&](double y) { return y0 - k * (b.max_y - y); };
    for (const FigureMark& mark : b.marks) {
      if (const auto* box = std::get_if<FilledBox>(&mark)) {
        const double x1 = map_x(box->x1), y1 = map_y(box->y1), x2 = map_x(box->x2), y2 = map_y(box->y2);
        fill_box(page, box->colour, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
      } else if (const auto* outline = std::get_if<OutlineBox>(&mark)) {
        const double x1 = map_x(outline->x1), y1 = map_y(outline->y1);
        const double x2 = map_x(outline->x2), y2 = map_y(outline->y2);
        draw_rule(page, 0.6, x1, y1, x2, y1);
        draw_rule(page, 0.6, x2, y1, x2, y2);
        draw_rule(page, 0.6, x2, y2, x1, y2);
        draw_rule(page, 0.6, x1, y2, x1, y1);
      } else if (const auto* cross = std::get_if<Cross>(&mark)) {
        // The radius is in page units and is not scaled with the figure, nor is a label's type
        // size.
        const double x = map_x(cross->x), y = map_y(cross->y), r = cross->radius;
        draw_rule(page, 0.6, x - r, y - r, x + r, y + r);
        draw_rule(page, 0.6, x - r, y + r, x + r, y - r);
      } else if (const auto* label = std::get_if<Label>(&mark)) {
        const double x = map_x(label->x) - text_width(b.label_style, label->text) / 2;
        KOLVO_TRY_STATUS(draw_text_run(page, b.label_style, x, map_y(label->y) - 0.35 * b.label_style.size, label->text));
      }
    }
    return ok();
  }
};

}  // namespace

std::string pdf_number(float value, bool& finite) {
  finite = std::isfinite(value);
  if (!finite || value == 0.0f) return "0";
  char buffer[64];
  // to_chars ignores the locale, so the decimal point is a full stop. The longest float in this
  // form takes about 50 characters.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) {
    finite = false;
    return "0";
  }
  return std::string(buffer, end);
}

// Writes the text as one BT to ET object, a piece at a time, with the font set anew for each.
// Plain pieces go out as bytes through Tj, fallback pieces as glyph numbers through glyph_arrays.
Status draw_text_run(GuidePdfPage& page, const TextStyle& style, double x, double y, std::string_view text) {
  const GuideFont& font = *style.font;
  std::vector<TextPiece> pieces = text_pieces(font, text);
  if (pieces.empty()) pieces.emplace_back();  // an empty text still shows, as an empty string
  Ops ops(page);
  ops.set_size(style.size);
  ops.colour(style.colour).op("rg");
  ops.op("BT");
  bool placed = false;
  for (const TextPiece& piece : pieces) {
    if (piece.fallback) {
      page.fonts_used.insert(font.fallback_index);
      std::map<std::uint16_t, std::string>& shown = page.fallback_glyphs[font.fallback_index];
      for (const FallbackGlyph& glyph : piece.glyphs) shown.try_emplace(glyph.id, glyph.text);
      ops.name(font.fallback_resource).num(style.size).op("Tf");
    } else {
      page.fonts_used.insert(font.index);
      ops.name(font.resource_name).num(style.size).op("Tf");
    }
    // Td counts from the start of the line, not from the pen, so it is given once; later pieces
    // continue where the one before stopped.
    if (!placed) ops.num(x).num(y).op("Td");
    placed = true;
    if (piece.fallback) {
      ops.glyph_arrays(piece);
    } else {
      ops.string(piece.bytes).op("Tj");
    }
  }
  ops.op("ET");
  return ok();
}

void fill_box(GuidePdfPage& page, const Rgb& colour, double x, double y, double width, double height) {
  Ops ops(page);
  ops.colour(colour).op("rg");
  ops.num(x).num(y).num(width).num(height).op("re");
  ops.op("f");
}

void draw_rule(GuidePdfPage& page, double width, double x1, double y1, double x2, double y2) {
  // Put as a negation so that NaN passes the assert and reaches num, which flags it.
  assert(!(width < 0.0) && "line width must be positive");
  Ops ops(page);
  ops.num(0).num(0).num(0).op("RG");
  ops.num(width).op("w");
  ops.num(x1).num(y1).op("m");
  ops.num(x2).num(y2).op("l");
  ops.op("S");
}

void draw_image(GuidePdfPage& page, std::uint64_t image, double x, double y, double width, double height) {
  page.images_used.insert(image);
  Ops ops(page);
  // A PDF image fills a unit square, which cm scales to width by height and moves to x, y. q and Q
  // confine that matrix to this picture.
  ops.op("q");
  ops.num(width).num(0).num(0).num(height).num(x).num(y).op("cm");
  ops.name("Im" + std::to_string(image)).op("Do");
  ops.op("Q");
}

Status finish_page(GuidePageBuilder& builder) {
  if (!builder.current) return ok();
  GuidePdfPage page = std::move(*builder.current);
  builder.current.reset();
  // page_count does not include this page yet, so the first gets no number and the third gets 2.
  if (builder.page_count > 0) {
    const std::string number = std::to_string(builder.page_count);
    const double width = text_width(builder.number_style, number);
    KOLVO_TRY_STATUS(draw_text_run(page, builder.number_style, MARGIN + (CONTENT_WIDTH - width) / 2,
                                   PAGE_NUMBER_BASELINE, number));
  }
  builder.pages.push_back(std::move(page));
  ++builder.page_count;
  return ok();
}

Status start_new_page(GuidePageBuilder& builder) {
  KOLVO_TRY_STATUS(finish_page(builder));
  builder.current.emplace();
  builder.current->line_layout = true;
  builder.cursor_y = PAGE_TOP;
  builder.fresh = true;
  return ok();
}

Result<std::vector<GuidePdfPage>> finish_guide_pages(GuidePageBuilder&& builder) {
  KOLVO_TRY_STATUS(finish_page(builder));
  return std::move(builder.pages);
}

Status place_block(GuidePageBuilder& builder, const GuideBlock& block) {
  const bool is_space = std::holds_alternative<Space>(block);
  if (is_space && builder.fresh) return ok();
  const double h = block_height(block);
  // Checked before the comparison below, since NaN compares false there and would then spoil the
  // cursor.
  if (!std::isfinite(h)) return not_finite(block);
  // A block taller than a whole page is drawn on a fresh page and runs past the bottom margin, as
  // another break would gain no room.
  if (h > builder.cursor_y - MARGIN && !builder.fresh) {
    KOLVO_TRY_STATUS(start_new_page(builder));
    // The page break has taken the place of the space.
    if (is_space) return ok();
  }
  if (!builder.current) KOLVO_TRY_STATUS(start_new_page(builder));
  GuidePdfPage& page = *builder.current;
  KOLVO_TRY_STATUS(std::visit(Draw{page, builder.cursor_y, h}, block));
  if (page.non_finite) return not_finite(block);
  builder.cursor_y -= h;
  if (!is_space) builder.fresh = false;
  return ok();
}

}  // namespace kolvo::guide
