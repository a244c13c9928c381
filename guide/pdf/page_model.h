// The guide page model: US Letter pages filled top to bottom with content
// blocks. PDF points, x to the right and y up from the page's bottom edge.
//
// Invariants of a GuidePageBuilder:
//  1. cursor_y only decreases between page starts;
//  2. fresh is true right after a page opens and false once a block other
//     than a Space is placed on it;
//  3. page_count equals pages.size().
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "guide/pdf/font.h"

namespace kolvo::guide {

inline constexpr double PAGE_WIDTH = 612.0;
inline constexpr double PAGE_HEIGHT = 792.0;
inline constexpr double MARGIN = 56.69291338582677;              // 20 mm on every side
inline constexpr double CONTENT_WIDTH = 498.61417322834643;      // the page less two margins
inline constexpr double PAGE_TOP = 735.3070866141733;            // a fresh page's cursor
inline constexpr double PAGE_NUMBER_BASELINE = 26.69291338582677;  // the margin less 30

// DeviceRGB, each component in 0..1.
struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The font is one of the guide's two and must outlive every block and builder
// that refers to it.
struct TextStyle {
  const GuideFont* font = nullptr;
  double size = 0.0;  // points
  Rgb colour;
};

// Made once per composer over its two fonts.
struct GuideStyles {
  TextStyle body;
  TextStyle bold;
  TextStyle small;
  TextStyle line_label;
  TextStyle step_heading;
  TextStyle heading;
  TextStyle section_title;
  TextStyle cover_lead;
  TextStyle cover_title;
  TextStyle cover_footer;
};

// For headings and titles.
inline constexpr Rgb kAccent{150.0f / 255.0f, 80.0f / 255.0f, 30.0f / 255.0f};

GuideStyles make_guide_styles(const GuideFont& regular, const GuideFont& bold);

// --- blocks, in the order of their kind numbers ---

struct Space {
  double height = 0.0;
};

struct Paragraph {
  std::string text;
  TextStyle style;
  bool centred = false;
};

struct LabelledParagraph {
  std::string label;
  std::string text;
  TextStyle label_style;
  TextStyle text_style;
  Rgb label_fill;
};

struct NoteBox {
  std::string lead;
  std::string text;
  TextStyle lead_style;
  TextStyle text_style;
  Rgb border;
  Rgb fill;
};

struct ScaledImage {
  std::uint64_t image = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  double width_fraction = 0.0;  // of CONTENT_WIDTH
};

struct FixedHeightImage {
  std::uint64_t image = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  double height = 0.0;  // wanted, points
};

struct RowImage {
  std::string caption;
  std::uint64_t image = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
};

struct ImageRow {
  std::vector<RowImage> items;
  TextStyle caption_style;
  double gap = 0.0;
};

struct TableRow {
  std::vector<std::string> cells;
  std::vector<double> column_widths;
  std::vector<bool> right_aligned;
  TextStyle style;
  double rule_above = 0.0;  // thickness, 0 for none
  double rule_below = 0.0;
};

// Figure marks, in the figure's own coordinates (y up).
struct FilledBox {
  Rgb colour;
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;  // corners in any order
};
struct OutlineBox {
  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};
struct Cross {
  double radius = 0.0;  // points, not scaled with the figure
  double x = 0.0, y = 0.0;
};
struct Label {
  double x = 0.0, y = 0.0;  // centre
  std::string text;
};
using FigureMark = std::variant<FilledBox, OutlineBox, Cross, Label>;

struct Figure {
  std::vector<FigureMark> marks;
  TextStyle label_style;
  double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;
};

using GuideBlock = std::variant<Space, Paragraph, LabelledParagraph, NoteBox, ScaledImage, FixedHeightImage, ImageRow,
                                TableRow, Figure>;

struct GuidePdfPage {
  std::string content;  // uncompressed
  int saved_states = 0;  // content writer state, ignored by the document writer
  bool line_layout = true;
  bool non_finite = false;  // a number that is not finite was asked to be written
  std::set<std::uint64_t> fonts_used;
  std::set<std::uint64_t> images_used;
  // By fallback font index: each glyph shown and the letters it prints (the
  // first seen kept; empty for a glyph that shares its letters).
  std::map<std::uint64_t, std::map<std::uint16_t, std::string>> fallback_glyphs;
};

struct GuidePageBuilder {
  explicit GuidePageBuilder(TextStyle number_style_) : number_style(number_style_) {}

  std::vector<GuidePdfPage> pages;
  std::optional<GuidePdfPage> current;
  TextStyle number_style;
  double cursor_y = PAGE_TOP;
  std::uint64_t page_count = 0;
  bool fresh = true;
};

}  // namespace kolvo::guide
