// Marks on a job's boards that come from no part: the datum-alignment pattern
// at the datum corner (a 10 mm square, its diagonals, and circles of the 1/8"
// and 1/4" bit diameters), short engraved texts, and the labels pieces are
// numbered by. Board coordinates in millimetres, datum corner at (0, 0).
//
// Layers and classes: the datum square is layer "datum", class "datum"; every
// other mark is layer "engrave", class "engrave score". Closed marks have kind
// 1, open strokes kind 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/settings/board_mark.h"

namespace kolvo::part {

// "{part + 1}-{copy + 1}" when there is more than one copy, else "{part + 1}".
std::string piece_label(std::uint64_t part_index, std::uint64_t copy_index, std::uint64_t copy_count);

// The square "datum-bl", the diagonals "datum-align-0" and "-1", and the
// circles "datum-align-bit-0" (3.175 mm) and "-1" (6.35 mm) about (5, 5). A
// circle the polygon library refuses is left out.
std::vector<document::BoardMark> datum_test_marks();

// Appends the text's strokes in the line font, 6 mm high with its cap line at
// y = 8 from `x`, as open marks "{id_stem}-{stroke index}"; returns the x just
// past the text. An empty text appends nothing and returns x.
double item_text_marks(std::vector<document::BoardMark>& marks, std::string_view text, std::string_view id_stem,
                       double x);

// The advance width in mm of the text at a letter height of 6 mm in the line
// font: the text is decoded from UTF-8 (an invalid sequence is one U+FFFD),
// each UTF-16 unit measured by its glyph or, outside the font's range, by the
// font's first glyph.
double stroke_text_width(std::string_view text);

}  // namespace kolvo::part
