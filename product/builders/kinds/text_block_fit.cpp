/*
 * Fits paragraphs to a rectangle by trying one text height after another, from the tallest down,
 * and keeping the first that works. Each trial splits the paragraphs into words, fills lines
 * greedily and gives up as soon as a word is too wide or the lines are too tall. The running
 * height in the line breaker and the public block height follow the same spacing rule, so a change
 * to one has to be made in the other.
 */
#include "product/builders/kinds/text_block_fit.h"

#include <cmath>
#include <cstddef>

#include "mark_base/line_font.h"
#include "definition/expr/line_text.h"

namespace kolvo::product {

namespace {

// 0.97^1000 < 1e-13: beyond this many trials the heights only shrink toward 0.
constexpr int kMaxTrials = 1000;

// The byte length of the Unicode white-space character at `i`, or 0.
std::size_t space_at(std::string_view s, std::size_t i) {
  // Reads 0 past the end, so a sequence cut short by the end of the text matches nothing.
  const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const unsigned c0 = b(0);
  if ((c0 >= 0x09 && c0 <= 0x0D) || c0 == 0x20) return 1;
  if (c0 == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c0 == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c0 == 0xE2 && b(1) == 0x80) {
    const unsigned c2 = b(2);
    // Covers U+2000 to U+200A, U+2028, U+2029 and U+202F. The zero-width space U+200B, ending in
    // 8B, is not white space here and stays in its word.
    if ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) return 3;
  }
  if (c0 == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c0 == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// None when a word alone is too wide or the lines pass `room`: a long text
// costs what fits, not all of it. Line widths are carried word by word, so
// zero-width words cost their count, not its square.
std::optional<TextBlockFit> break_lines(const std::vector<std::string_view>& paragraphs, double width, double h,
                                        double room) {
  const mark_base::LineFont& font = mark_base::line_font();
  TextBlockFit block;
  block.height = h;
  double used = 0.0;  // text_block_height of the lines so far
  for (std::string_view paragraph : paragraphs) {
    std::vector<std::string_view> words = split_words(paragraph);
    // A paragraph without words gets one empty word, so it still takes up a line.
    if (words.empty()) words.emplace_back();
    std::string line;
    double line_width = 0.0;
    bool first = true;
    bool too_tall = false;
    // Closes the current line and charges its height: 1.4 h for the block's first, which includes
    // the 0.4 h under the last, then 2 h for a paragraph's first and 1.5 h for others. A lambda
    // cannot return from the function around it, so it sets too_tall for the caller to test.
    auto finish = [&] {
      used += block.lines.empty() ? 1.4 * h : (first ? 2.0 : 1.5) * h;
      too_tall = used > room;
      block.lines.push_back(std::move(line));
      block.paragraph_starts.push_back(first);
      line.clear();
      first = false;
    };
    // A flag rather than a test for an empty line, since the first word may itself be empty.
    bool started = false;
    for (std::string_view word : words) {
      if (line_text_width(word, h) > width) return std::nullopt;
      if (!started) {
        line = std::string(word);
        line_width = line_text_width(word, h);
        started = true;
        continue;
      }
      const double joined = mark_base::line_text_width_after(mark_base::line_text_width_after(line_width, font, " ", h), font, word, h);
      if (joined <= width) {
        line += ' ';
        line += word;
        line_width = joined;
      } else {
        finish();
        if (too_tall) return std::nullopt;
        line = std::string(word);
        line_width = line_text_width(word, h);
      }
    }
    // The last line is still open when the words run out.
    finish();
    if (too_tall) return std::nullopt;
  }
  return block;
}

}  // namespace

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, start = 0;
  bool in_word = false;
  while (i < text.size()) {
    const std::size_t n = space_at(text, i);
    if (n > 0) {
      if (in_word) words.push_back(text.substr(start, i - start));
      in_word = false;
      i += n;
    } else {
      if (!in_word) start = i;
      in_word = true;
      // Stepping one byte at a time is enough: UTF-8 continuation bytes, 80 to BF, match none of
      // the first bytes that space_at looks for.
      ++i;
    }
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

double line_text_width(std::string_view text, double h) { return definition::LineText(text, h, mark_base::line_font()).advance_width(1.0); }

double text_block_height(const std::vector<bool>& paragraph_starts, double h) {
  double total = 1.4 * h;
  // Starts at the second line, as the 1.4 h already covers the first whatever its flag says.
  for (std::size_t i = 1; i < paragraph_starts.size(); ++i) total += (paragraph_starts[i] ? 2.0 : 1.5) * h;
  return total;
}

std::optional<TextBlockFit> fit_text_block(const std::vector<std::string_view>& paragraphs, double width,
                                           double height, double start_h, double min_h) {
  if (!std::isfinite(start_h)) return std::nullopt;
  double h = start_h;
  // The small tolerance keeps a height that should equal the minimum from being lost to rounding.
  for (int trial = 0; trial < kMaxTrials && h >= min_h - 1e-9; ++trial, h *= 0.97) {
    std::optional<TextBlockFit> block = break_lines(paragraphs, width, h, height);
    // With no paragraphs break_lines tests no height, so this check is what holds an empty block
    // to its 1.4 h.
    if (block && text_block_height(block->paragraph_starts, h) <= height) return block;
  }
  return std::nullopt;
}

}  // namespace kolvo::product
