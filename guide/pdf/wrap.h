// Line breaking and block heights: the one rule all guide text is broken by
// (drawing uses the same calls, so what is measured is what is drawn), and
// tables as TableRow blocks sharing column widths. Pure; points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "guide/pdf/page_model.h"

namespace kolvo::guide {

// As printed: letters no guide font has count 0.
double text_width(const TextStyle& style, std::string_view text);

// 0 when the font has none.
double space_width(const TextStyle& style);

// Words are split at U+0020. A word wider than its line stands alone and
// overruns it, unless it is wider than `other_width` too: that word is broken
// between its letters to the lines' widths (only a single letter wider than
// the line overruns it). At least one line, possibly empty.
std::vector<std::string> wrap_paragraph(const GuideFont& font, double size, std::string_view text, double first_width,
                                        double other_width);

// Its first line narrowed by the label box.
std::vector<std::string> wrap_after_label(const LabelledParagraph& block);

// A NoteBox's text, 6.8 pt narrower, its first line after the lead; no lines
// for any other block.
std::vector<std::string> wrap_note(const GuideBlock& block);

double block_height(const GuideBlock& block);

// The first row the header; each column as wide as its widest cell, column 0
// left-aligned, the rest right; rules 0.8 above and 0.5 below the header, 0.8
// below the last row. A table wider than the content narrows its widest
// columns, never below their longest word, and their cells wrap (a long
// "Cut from" list of panels).
std::vector<GuideBlock> table_rows(const std::vector<std::vector<std::string>>& table, const TextStyle& header,
                                   const TextStyle& body);

// At its column's width, as drawn and measured; a row is as high as its cell
// of most lines.
std::vector<std::string> wrap_cell(const TableRow& row, std::size_t column);
std::size_t table_row_lines(const TableRow& row);

}  // namespace kolvo::guide
