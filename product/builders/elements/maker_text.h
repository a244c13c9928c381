// The text of a maker's mark (the name in one to three top lines, then the
// web address and serial number as detail lines) and the blocks that lay it,
// the logo and the QR code out in a box a layout already sized; beyond the
// fixed gaps they choose no size.
//
// Millimetres, y up. A block is placed by x (its vertical centre line) and its
// top edge, and grows downward. A line h high spans top to top - h (the line
// font's cap height); descenders reach below. Stacked lines are 0.35·h apart.
// Widths "at height 1" scale linearly with the text height.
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

// The web address, then SERIAL_NO (trimmed) when not blank, unlabelled.
// Notes SERIAL_NO.
std::vector<std::string> url_serial_lines(std::string_view web_address, const mark_base::Settings& settings);

// The name, then url_serial_lines of the web address.
std::vector<std::string> maker_mark_lines(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings);

// At height 1 in the default line font (0 for no lines). Never fails.
double widest_line(const std::vector<std::string>& lines);

// A word joins the current line while it stays within `limit` at height 1; a
// wider word stands alone. No words give one empty line.
std::vector<std::string> wrap_words(const std::vector<std::string>& words, double limit);

// The name on one line, then wrapped into two and three lines where it has
// that many words and a wrap reaches that count.
std::vector<std::vector<std::string>> name_line_candidates(std::string_view name);

struct LinesBlockHeight {
  double height = 0.0;    // in text heights, the last line's descent included
  std::size_t lines = 0;  // how many lines
};
// n + 0.35·(n − 1) + the last line's descent below its band (0 for no lines).
LinesBlockHeight lines_block_height(const std::vector<std::string>& lines);

// The name's lines above a row of logo and QR code, detail lines below.
class StackedMarkPlan {
 public:
  static StackedMarkPlan create(std::vector<std::string> top, std::vector<std::string> bottom, double text_height,
                                double qr_side, double logo_aspect);
  std::vector<std::string> lines() const;
  // Times the text height.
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

// Each line centred on cx, the first's top at `top`; glyph tokens numbered
// through the block.
Result<mark_base::ArtRecord> centred_lines_block(const std::vector<std::string>& lines, double h, double cx, double top);

// d mm a side, top-left at (left, top): filled areas of token 0, so they land
// in the QR group.
Result<mark_base::ArtRecord> qr_block(const mark::QrSymbol& qr, double d, double left, double top);

// Beside a row's text: a QR code d mm a side and, only with one, the logo as
// high as the code. The symbol is borrowed.
struct MarkRow {
  const mark::QrSymbol* qr = nullptr;
  double side = 0.0;
  std::optional<MarkArtRef> logo;
};

// Text, 1.5 mm, logo, 1.5 mm, QR code, centred on cx, tops at `top` (the text
// lowered to sit centred against the code, its last descent never below it).
// Without a QR code, the text alone.
Result<mark_base::ArtRecord> mark_row_with_qr(const std::vector<std::string>& lines, double h, double cx, double top,
                                         const MarkRow& row);

// Top lines, 1.5 mm, the row of logo (when given) and QR code centred on cx,
// 1.5 mm, bottom lines. Without a QR code no logo, and the bottom lines follow
// after the usual 0.35·h.
Result<mark_base::ArtRecord> stacked_mark_block(const StackedMarkPlan& plan, double cx, double top,
                                           const mark::QrSymbol* qr, const std::optional<MarkArtRef>& logo);

}  // namespace kolvo::product
