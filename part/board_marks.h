// Marks on a job's boards that come from no part: the datum-alignment pattern,
// short engraved texts, and piece labels. Board millimetres, datum corner at
// (0, 0). The datum square is layer "datum", class "datum"; every other mark
// layer "engrave", class "engrave score". Closed marks kind 1, open strokes 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/settings/board_mark.h"

namespace kolvo::part {

// "{part + 1}-{copy + 1}" when there is more than one copy, else "{part + 1}".
std::string piece_label(std::uint64_t part_index, std::uint64_t copy_index, std::uint64_t copy_count);

// The 10 mm square "datum-bl", its diagonals "datum-align-0" and "-1", and the
// bit circles "datum-align-bit-0" (3.175 mm) and "-1" (6.35 mm) about (5, 5). A
// circle the polygon library refuses is left out.
std::vector<document::BoardMark> datum_test_marks();

// Appends the text's strokes in the line font, 6 mm high with its cap line at
// y = 8 from `x`, as open marks "{id_stem}-{stroke index}"; returns the x just
// past the text. An empty text appends nothing and returns x.
double item_text_marks(std::vector<document::BoardMark>& marks, std::string_view text, std::string_view id_stem,
                       double x);

// The advance width in mm at a letter height of 6 mm in the line font. An
// invalid UTF-8 sequence is one U+FFFD; a UTF-16 unit outside the font's range
// is measured by the font's first glyph.
double stroke_text_width(std::string_view text);

// The text as it fits `room` mm at that height: whole when it does, else its
// longest start (whole characters, no trailing space) followed
// by "...", or empty when not even the dots fit.
std::string fitted_stroke_text(std::string_view text, double room);

}  // namespace kolvo::part
