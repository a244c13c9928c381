// The text of a maker's mark and the blocks it is drawn in. The text is the
// maker's name (the top lines, possibly split in two or three), then the web
// address and the serial number (the detail lines). The blocks lay that text,
// the logo and the QR code out in a box a layout has already sized; they
// choose no size of their own beyond the fixed gaps.
//
// Conventions: millimetres, y up. A block is placed by x, its vertical centre
// line, and its top edge; it grows downward. A line of text h high spans its
// top down to top - h (the cap height of the default line font); descenders
// reach below. Consecutive lines of a stack are 0.35·h apart. Widths "at
// height 1" scale linearly with the text height.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/maker_identity.h"
#include "mark_base/settings.h"
#include "mark/qr/qr_code.h"
#include "product/builders/elements/maker_art.h"

namespace kolvo::product {

// The detail lines: the web address, then SERIAL_NO (text or number, trimmed)
// when not blank, without any label. Notes SERIAL_NO.
std::vector<std::string> url_serial_lines(std::string_view web_address, const mark_base::Settings& settings);

// The name, then url_serial_lines of the web address.
std::vector<std::string> maker_mark_lines(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings);

// The advance width at height 1 of the widest line in the default line font
// (0 for no lines). Never fails.
double widest_line(const std::vector<std::string>& lines);

// The words in order, a word joining the current line while the line stays
// within `limit` at height 1; a word wider than the limit stands alone. No
// words give one empty line.
std::vector<std::string> wrap_words(const std::vector<std::string>& words, double limit);

// The name trimmed on one line, then its wraps into exactly two and three
// lines where it has that many words and a wrap reaches that count.
std::vector<std::vector<std::string>> name_line_candidates(std::string_view name);

struct LinesBlockHeight {
  double height = 0.0;    // in text heights, the last line's descent included
  std::size_t lines = 0;  // how many lines
};
// n + 0.35·(n − 1) + the last line's descent below its band (0 for no lines).
LinesBlockHeight lines_block_height(const std::vector<std::string>& lines);

// A stacked mark: the name's lines above a row of logo and QR code, the detail
// lines below it.
class StackedMarkPlan {
 public:
  static StackedMarkPlan create(std::vector<std::string> top, std::vector<std::string> bottom, double text_height,
                                double qr_side, double logo_aspect);
  // The top lines, then the bottom lines.
  std::vector<std::string> lines() const;
  // lines_block_height of lines(), times the text height.
  double height() const;

  const std::vector<std::string>& top() const { return top_; }
  const std::vector<std::string>& bottom() const { return bottom_; }
  double text_height() const { return text_height_; }
  double qr_side() const { return qr_side_; }
  double logo_aspect() const { return logo_aspect_; }

 private:
  std::vector<std::string> top_;
  std::vector<std::string> bottom_;
  double text_height_ = 0.0;
  double qr_side_ = 0.0;
  double logo_aspect_ = 0.0;
};

// The lines h high, each centred on cx, the first one's top at `top`, glyph
// tokens numbered through the block.
Result<mark_base::ArtRecord> centred_lines_block(const std::vector<std::string>& lines, double h, double cx, double top);

// The QR code's dark modules, d mm a side all told, its top-left corner at
// (left, top): filled areas, token 0 each, so that they land in the QR group.
Result<mark_base::ArtRecord> qr_block(const mark::QrSymbol& qr, double d, double left, double top);

// What sits beside the text of a row: a QR code d mm a side and, only with a
// QR code, the logo as high as the code. The symbol is borrowed.
struct MarkRow {
  const mark::QrSymbol* qr = nullptr;
  double side = 0.0;
  std::optional<MarkArtRef> logo;
};

// Text, then 1.5 mm, the logo and 1.5 mm, then the QR code, centred on cx,
// their tops at `top` (the text lowered to sit centred against the code, never
// with its last descent below it). Without a QR code, the text alone.
Result<mark_base::ArtRecord> mark_row_with_qr(const std::vector<std::string>& lines, double h, double cx, double top,
                                         const MarkRow& row);

// The plan's top lines, then 1.5 mm, the row of logo (when given) and QR code
// centred on cx, 1.5 mm, then the bottom lines. Without a QR code the logo is
// not drawn and the bottom lines follow after the usual 0.35·h.
Result<mark_base::ArtRecord> stacked_mark_block(const StackedMarkPlan& plan, double cx, double top,
                                           const mark::QrSymbol* qr, const std::optional<MarkArtRef>& logo);

}  // namespace kolvo::product
