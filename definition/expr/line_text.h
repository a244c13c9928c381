// Text runs measured before they are drawn, by the expression functions that
// size marks and the mark layouts. Millimetres, y up; a shape starts at the
// left end of its cap line. A scale factor multiplies the run's own height.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/line_font.h"

namespace kolvo::definition {

// A sentence, or the placement it belongs to was cancelled.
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
  // The advance width.
  virtual Result<double, TextShapeError> width(double scale) const = 0;
  virtual double scaled_height(double scale) const = 0;
  // From the cap-line start (x, y), one token per glyph.
  virtual mark_base::ArtRecord stroke_paths(double x, double y, double scale) const = 0;
};

class LineText final : public TextShape {
 public:
  // The font is only referenced and must outlive the shape (the built-in fonts
  // live for the whole process).
  LineText(std::string_view text, double height, const mark_base::LineFont& font)
      : text_(text), font_(&font), height_(height) {}

  static std::unique_ptr<TextShape> make(std::string_view text, double height, const mark_base::LineFont& font) {
    return std::make_unique<LineText>(text, height, font);
  }

  // The sum over UTF-16 units of advance × scale × height ÷ cap height; a unit
  // without a glyph measures as the font's first glyph.
  Result<double, TextShapeError> width(double scale) const override { return advance_width(scale); }
  // For callers that hold a LineText and need no failure path.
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
