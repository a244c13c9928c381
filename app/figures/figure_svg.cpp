/*
 * Edits a drawing's SVG as plain text and writes figures to disk. One edit reads the drawing's
 * width from its view box and thickens the hairlines to match; the other swaps the root's size and
 * view box for those of one box. Each returns an unchanged copy as soon as a piece it looks for is
 * absent. Scaling has to come before cropping, because it needs a view box that starts at 0 0 and
 * cropping writes a new one. The copying function reads a whole file, scales it and hands it to
 * the writer, which reports write and close errors alike.
 */
#include "app/figures/figure_svg.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "base/float_text.h"
#include "base/numeric.h"
#include "base/unicode.h"

namespace kolvo::app {

namespace {

constexpr std::string_view kOriginViewBox = "viewBox=\"0 0 ";
constexpr std::string_view kQuote = "\"";
constexpr std::string_view kHairline = "stroke-width:0.1";
constexpr std::string_view kNewStroke = "stroke-width:";
constexpr std::string_view kWidthAttribute = "width=\"";
constexpr std::string_view kViewBox = "viewBox=\"";
constexpr std::string_view kMillimetreHeight = "mm\" height=\"";
constexpr double kMargin = 8;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The views point into `text`, so they are good only while it lives. Runs of blanks give no empty
// words.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    if (at > start) out.push_back(text.substr(start, at - start));
  }
  return out;
}

// A whole word read as a finite decimal number.
std::optional<double> decimal(std::string_view word) {
  double value = 0;
  // from_chars takes no leading blank or plus sign and ignores the locale; a word like "12mm"
  // stops early at the "m" and is refused.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole numbers without decimals, others with exactly two.
std::string box_number(double value) {
  // 200 gives "200", 10.5 gives "10.50".
  if (value == std::floor(value)) return format_fixed(value, 0);
  return format_fixed(value, 2);
}

}  // namespace

double hairline_width(double drawing_width) {
  // 600 wide gives 0.75; 80 gives 0.1, raised to 0.25; 4000 gives 5, lowered to 1.5.
  return clamp(round_half_away(drawing_width * 0.00125 * 100) / 100, 0.25, 1.5);
}

std::string scale_hairlines(std::string_view text) {
  const std::size_t origin = text.find(kOriginViewBox);
  if (origin == std::string_view::npos) return std::string(text);
  const std::size_t numbers = origin + kOriginViewBox.size();
  const std::size_t close = text.find(kQuote, numbers);
  if (close == std::string_view::npos) return std::string(text);
  const std::vector<std::string_view> size = words(text.substr(numbers, close - numbers));
  if (size.size() < 2) return std::string(text);
  const std::optional<double> width = decimal(size[0]);
  if (!width || !decimal(size[1])) return std::string(text);

  const std::string stroke = std::string(kNewStroke) + format_display(hairline_width(*width));
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found = text.find(kHairline); found != std::string_view::npos; found = text.find(kHairline, at)) {
    const std::size_t end = found + kHairline.size();
    // A longer width that merely begins like the hairline (0.15) is another stroke.
    if (end < text.size() && is_digit(text[end])) {
      out.append(text.substr(at, end - at));
    } else {
      out.append(text.substr(at, found - at));
      out += stroke;
    }
    // Searching resumes after the match, so inserted text is never scanned again and each round
    // moves forward.
    at = end;
  }
  out.append(text.substr(at));
  return out;
}

std::string crop_to_box(std::string_view text, const FigureBox& box) {
  const std::size_t width_at = text.find(kWidthAttribute);
  if (width_at == std::string_view::npos) return std::string(text);
  const std::size_t view_box = text.find(kViewBox, width_at + kWidthAttribute.size());
  if (view_box == std::string_view::npos) return std::string(text);
  const std::size_t close = text.find(kQuote, view_box + kViewBox.size());
  if (close == std::string_view::npos) return std::string(text);
  // Everything from the width to the end of the view box is replaced below, height included, so it
  // has to be the expected root.
  if (text.substr(width_at, close + 1 - width_at).find(kMillimetreHeight) == std::string_view::npos) {
    return std::string(text);
  }
  // A box 300 wide gives 1.5 * 316 = 474 pixels; one 100 wide gives 174, raised to 200.
  const double pixels = clamp(round_half_away(1.5 * (box.width + 2 * kMargin)), 200.0, 640.0);
  std::string out(text.substr(0, width_at));
  out += kWidthAttribute;
  out += box_number(pixels);
  out += "\" ";
  out += kViewBox;
  out += box_number(box.x - kMargin) + " " + box_number(box.y - kMargin) + " " +
         box_number(box.width + 2 * kMargin) + " " + box_number(box.height + 2 * kMargin) + "\"";
  out.append(text.substr(close + 1));
  return out;
}

Status write_figure_file(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return fail("cannot write " + unicode::lossy_utf8(path) + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose may change errno, so the write's reason is kept first.
  const int write_error = errno;
  // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    return fail("cannot write " + unicode::lossy_utf8(path) + ": " + std::strerror(written ? errno : write_error));
  }
  return ok();
}

Status copy_figure_svg(const std::string& source, const std::string& target) {
  std::FILE* file = std::fopen(source.c_str(), "rb");
  if (file == nullptr) return ok();
  std::string text;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  // A folder opens but does not read: what cannot be read is passed over.
  const bool unreadable = std::ferror(file) != 0;
  (void)std::fclose(file);
  if (unreadable || !unicode::is_valid_utf8(text)) return ok();
  return write_figure_file(target, scale_hairlines(text));
}

}  // namespace kolvo::app
