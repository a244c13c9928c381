// Text runs that can be measured before they are drawn: the expression
// functions that size marks measure with them, and the mark layouts create
// them wherever a label or an engraved line has to be sized and then drawn.
//
// Conventions: millimetres, y up; a shape's start point is the left end of its
// cap line. A scale factor multiplies the run's own height.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/line_font.h"

namespace kolvo::definition {

// Why measuring a text shape failed: a sentence, or the placement it belongs to
// was cancelled.
struct TextShapeError {
  enum class Kind { Message, Cancelled };
  Kind kind = Kind::Message;
  std::string message;  // Kind::Message only

  static TextShapeError with_message(std::string message) { return {Kind::Message, std::move(message)}; }
  static TextShapeError cancelled() { return {Kind::Cancelled, {}}; }

  // The message, or "placement cancelled: its token was cancelled".
  std::string text() const;

  friend bool operator==(const TextShapeError&, const TextShapeError&) = default;
};

// A measurable, drawable text run. Line text never fails to measure; other
// shapes (outline-font text, maker's-mark art) may.
class TextShape {
 public:
  virtual ~TextShape() = default;
  // The advance width in mm at the scale factor.
  virtual Result<double, TextShapeError> width(double scale) const = 0;
  // The run's height in mm at the scale factor.
  virtual double scaled_height(double scale) const = 0;
  // The run's strokes from the cap-line start (x, y), one token per glyph.
  virtual mark_base::ArtRecord stroke_paths(double x, double y, double scale) const = 0;
};

// A run of text in a single-stroke line font.
class LineText final : public TextShape {
 public:
  // Copies the text (UTF-8). The font is only referenced: it must outlive the
  // shape (the built-in fonts live for the whole process).
  LineText(std::string_view text, double height, const mark_base::LineFont& font)
      : text_(text), font_(&font), height_(height) {}

  // The same, owned by the caller through the interface.
  static std::unique_ptr<TextShape> make(std::string_view text, double height, const mark_base::LineFont& font) {
    return std::make_unique<LineText>(text, height, font);
  }

  // The sum over the text's UTF-16 units of advance × scale × height ÷ the
  // font's cap height; a unit without a glyph measures as the font's first glyph.
  Result<double, TextShapeError> width(double scale) const override { return advance_width(scale); }
  // The width, for callers that hold a LineText and need no failure path.
  double advance_width(double scale) const;
  double scaled_height(double scale) const override { return scale * height_; }
  mark_base::ArtRecord stroke_paths(double x, double y, double scale) const override;

  const std::string& text() const { return text_; }
  const mark_base::LineFont& font() const { return *font_; }
  double height() const { return height_; }

 private:
  std::string text_;
  const mark_base::LineFont* font_;
  double height_;  // mm: the size the font's cap height is scaled to
};

}  // namespace kolvo::definition
