/*
 * Breaks text into lines, turns the line counts into block heights and lays out tables. Everything
 * goes through wrap_paragraph: the wrappers for cells, labelled paragraphs and notes only choose
 * the style and the widths they hand it, and block_height counts the lines that come back. A
 * change to a width in one of those wrappers therefore changes the height as well. Nothing is kept
 * between calls, and a style's font pointer must be set, as it is followed without a test.
 */
#include "guide/pdf/wrap.h"

#include <algorithm>
#include <cmath>

#include "base/unicode.h"
#include "guide/pdf/text_pieces.h"
#include "guide/pdf/win_ansi.h"

namespace kolvo::guide {

namespace {

// Used twice for a note: wrap_note takes it off the line width and block_height adds it to the
// height.
constexpr double kNoteInset = 6.8;
// Line pitch as a multiple of the font size: 10 pt text takes 12 pt a line.
constexpr double kLeading = 1.2;

// From thousandths of the font size to points: 5000 at 10 pt is 50 pt.
double points(const GuideFont& font, double size, std::string_view text) {
  return guide_text_width(font, text) * size / 1000.0;
}

std::size_t line_count(const TextStyle& style, std::string_view text, double first, double other) {
  return wrap_paragraph(*style.font, style.size, text, first, other).size();
}

// 3 pt, the picture scaled to the cell's width, then the caption's lines. A 400 by 300 picture in
// a 100 pt cell with one caption line at 10 pt takes 3 + 75 + 12 = 90 pt.
double row_item_height(const RowImage& item, const TextStyle& caption, double cell) {
  const double lines = static_cast<double>(line_count(caption, item.caption, cell, cell));
  return 3.0 + cell * item.pixel_height / item.pixel_width + kLeading * caption.size * lines;
}

// The gap a table sets between columns (6 pt on either side of a cell).
constexpr double kColumnGap = 12.0;

}  // namespace

// A column past the row's cells has no lines. A cell without a column width is wrapped at 0, which
// puts each letter that has a width on a line of its own; table_row_lines passes over such cells.
std::vector<std::string> wrap_cell(const TableRow& row, std::size_t column) {
  if (column >= row.cells.size()) return {};
  const double width = column < row.column_widths.size() ? row.column_widths[column] : 0.0;
  return wrap_paragraph(*row.style.font, row.style.size, row.cells[column], width, width);
}

std::size_t table_row_lines(const TableRow& row) {
  // Starts at 1, so a row without cells still takes the height of a line.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < row.cells.size() && i < row.column_widths.size(); ++i)
    lines = std::max(lines, wrap_cell(row, i).size());
  return lines;
}

double text_width(const TextStyle& style, std::string_view text) { return points(*style.font, style.size, text); }

double space_width(const TextStyle& style) { return glyph_width(*style.font, U' ').value_or(0.0) * style.size / 1000.0; }

// Fills each line with as many words as fit. Every single space ends a word, so two spaces in a
// row make an empty word between them and both stay when the line goes on; a space at which the
// line breaks, or at the start of a line, is dropped.
std::vector<std::string> wrap_paragraph(const GuideFont& font, double size, std::string_view text, double first_width,
                                        double other_width) {
  std::vector<std::string> lines;
  std::string current;
  double available = first_width;
  // A word wider than a whole line (a name typed without spaces) is broken
  // between its letters, so that no line runs off the page; one that a later
  // line can hold is left whole.
  const auto break_word = [&] {
    // Tested against the later lines' width, not the current one. With a first line of 60 and
    // others of 100, a word of 80 stays whole, while one of 250 is cut into pieces of about 60,
    // 100 and 90.
    if (!(points(font, size, current) > other_width)) return;
    while (points(font, size, current) > available) {
      const std::u32string letters = unicode::decode_utf8(current);
      std::string head;
      std::size_t taken = 0;
      for (; taken < letters.size(); ++taken) {
        std::string longer = head;
        unicode::append_utf8(longer, letters[taken]);
        // The first letter is taken however wide it is, so each round shortens the word and the
        // loop ends.
        if (taken > 0 && points(font, size, longer) > available) break;
        head = std::move(longer);
      }
      if (taken >= letters.size()) break;  // one letter wider than the line
      std::string rest;
      for (std::size_t i = taken; i < letters.size(); ++i) unicode::append_utf8(rest, letters[i]);
      lines.push_back(std::move(head));
      // The remainder becomes the current line, so the next word can still join it.
      current = std::move(rest);
      available = other_width;
    }
  };
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    const std::string_view word = text.substr(start, space == std::string_view::npos ? text.size() - start : space - start);
    if (current.empty()) {
      current = std::string(word);
      break_word();
    } else {
      std::string candidate = current + " " + std::string(word);
      if (points(font, size, candidate) > available) {
        lines.push_back(std::move(current));
        current = std::string(word);
        available = other_width;
        break_word();
      } else {
        current = std::move(candidate);
      }
    }
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  // Pushed even when empty: an empty text gives one empty line and so has a line's height.
  lines.push_back(std::move(current));
  return lines;
}

std::vector<std::string> wrap_after_label(const LabelledParagraph& block) {
  const double label = text_width(block.label_style, block.label);
  // The label, 6 pt and a space come off the first line: a 40 pt label and a 2.5 pt space shorten
  // it by 48.5 pt. Later lines run the full width.
  const double first = CONTENT_WIDTH - (label + 6.0) - space_width(block.text_style);
  return wrap_paragraph(*block.text_style.font, block.text_style.size, block.text, first, CONTENT_WIDTH);
}

std::vector<std::string> wrap_note(const GuideBlock& block) {
  const NoteBox* note = std::get_if<NoteBox>(&block);
  if (!note) return {};
  const double inner = CONTENT_WIDTH - kNoteInset;
  // The lead is measured in its own style and the space after it in the text's, as the two may
  // differ in font and size.
  const double first = inner - text_width(note->lead_style, note->lead) - space_width(note->text_style);
  return wrap_paragraph(*note->text_style.font, note->text_style.size, note->text, first, inner);
}

// One overload for each kind of block; std::visit needs them all, so a new kind also needs its
// height here.
double block_height(const GuideBlock& block) {
  struct Height {
    double operator()(const Space& b) const { return b.height; }
    double operator()(const Paragraph& b) const {
      return static_cast<double>(line_count(b.style, b.text, CONTENT_WIDTH, CONTENT_WIDTH)) * kLeading * b.style.size;
    }
    double operator()(const LabelledParagraph& b) const {
      return static_cast<double>(wrap_after_label(b).size()) * kLeading * b.text_style.size;
    }
    double operator()(const NoteBox& b) const {
      return static_cast<double>(wrap_note(b).size()) * kLeading * b.text_style.size + kNoteInset;
    }
    double operator()(const ScaledImage& b) const {
      return b.width_fraction * CONTENT_WIDTH * b.pixel_height / b.pixel_width;
    }
    // The width follows from the height, and one wider than the content is cut back with the
    // height in proportion: were the content 400 pt wide, a 1000 by 200 picture asked for at 100
    // pt would want 500 and end up 80 pt high.
    double operator()(const FixedHeightImage& b) const {
      const double w = std::min(b.height * b.pixel_width / b.pixel_height, CONTENT_WIDTH);
      return w * b.pixel_height / b.pixel_width;
    }
    double operator()(const ImageRow& b) const {
      if (b.items.empty()) return 0.0;
      // A lone picture takes 0.6 of the content; several share it equally, each giving up one gap.
      const double cell = b.items.size() == 1 ? 0.6 * CONTENT_WIDTH
                                              : CONTENT_WIDTH / static_cast<double>(b.items.size()) - b.gap;
      double height = 0.0;
      for (const RowImage& item : b.items) {
        const double h = row_item_height(item, b.caption_style, cell);
        // Zero by zero pixels make the height 0/0, a NaN, which must not become the row's height.
        if (!std::isnan(h) && h > height) height = h;
      }
      return height;
    }
    double operator()(const TableRow& b) const {
      // A rule adds its thickness and 2 pt, and no rule adds nothing. A one-line header at 10 pt
      // with rules of 0.8 and 0.5 is 2.8 + 12 + 2.5 = 17.3 pt high.
      return (b.rule_above > 0.0 ? b.rule_above + 2.0 : 0.0) +
             kLeading * b.style.size * static_cast<double>(table_row_lines(b)) +
             (b.rule_below > 0.0 ? b.rule_below + 2.0 : 0.0);
    }
    double operator()(const Figure& b) const { return (b.max_y - b.min_y) * CONTENT_WIDTH / (b.max_x - b.min_x); }
  };
  return std::visit(Height{}, block);
}

std::vector<GuideBlock> table_rows(const std::vector<std::vector<std::string>>& table, const TextStyle& header,
                                   const TextStyle& body) {
  // The first row sets the number of columns; cells beyond it in later rows are not measured.
  const std::size_t columns = table.empty() ? 0 : table.front().size();
  std::vector<double> widths(columns, 0.0);
  for (std::size_t r = 0; r < table.size(); ++r) {
    const TextStyle& style = r == 0 ? header : body;
    for (std::size_t i = 0; i < columns && i < table[r].size(); ++i) {
      const double w = text_width(style, table[r][i]);
      if (w > widths[i]) widths[i] = w;
    }
  }
  // Too wide for the page: the widest column that can give width gives it,
  // down to its longest word, until the table fits or none can give more.
  std::vector<double> narrowest(columns, 0.0);
  for (std::size_t r = 0; r < table.size(); ++r) {
    const TextStyle& style = r == 0 ? header : body;
    for (std::size_t i = 0; i < columns && i < table[r].size(); ++i) {
      std::size_t start = 0;
      const std::string& cell = table[r][i];
      for (;;) {
        const std::size_t space = cell.find(' ', start);
        const std::string_view word = std::string_view(cell).substr(start, space == std::string::npos ? std::string::npos : space - start);
        // Words are split at the same single space as in wrap_paragraph, so a column at this width
        // breaks between words and not inside one.
        narrowest[i] = std::max(narrowest[i], text_width(style, word));
        if (space == std::string::npos) break;
        start = space + 1;
      }
    }
  }
  // Each pass either removes the whole excess or brings a column down to its longest word, after
  // which it is not chosen again, so as many passes as columns are enough.
  for (std::size_t pass = 0; pass < columns; ++pass) {
    double total = 0.0;
    for (double w : widths) total += w + kColumnGap;
    const double over = total - CONTENT_WIDTH;
    if (over <= 0.0) break;
    std::size_t widest = columns;
    for (std::size_t i = 0; i < columns; ++i)
      if (widths[i] > narrowest[i] && (widest == columns || widths[i] > widths[widest])) widest = i;
    if (widest == columns) break;
    // Say the content is 400 and columns of 300 and 150 have longest words of 250 and 100. With
    // gaps they take 474, 74 too many: the first gives 50 and stops at 250, then the second gives
    // the other 24 and ends at 126.
    widths[widest] = std::max(narrowest[widest], widths[widest] - over);
  }
  std::vector<bool> right(columns, true);
  if (columns > 0) right[0] = false;
  std::vector<GuideBlock> rows;
  for (std::size_t r = 0; r < table.size(); ++r) {
    TableRow row;
    row.cells = table[r];
    row.column_widths = widths;
    row.right_aligned = right;
    row.style = r == 0 ? header : body;
    row.rule_above = r == 0 ? 0.8 : 0.0;
    // In a table of one row the header's 0.5 applies, not the closing 0.8.
    row.rule_below = r == 0 ? 0.5 : (r + 1 == table.size() ? 0.8 : 0.0);
    rows.emplace_back(std::move(row));
  }
  return rows;
}

}  // namespace kolvo::guide
