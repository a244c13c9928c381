// Running text fitted to a rectangle in the single-stroke line font: words
// broken into lines at the largest text height, from a start height down to a
// minimum, at which every word fits the width and the block fits the height.
// Millimetres; a height is the cap height of the line font.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::product {

struct TextBlockFit {
  std::vector<std::string> lines;     // top to bottom
  std::vector<bool> paragraph_starts;  // one per line
  double height = 0.0;                 // the text height the block fits at
};

// The words of the text, split at every run of Unicode white space; no empty
// words. The views refer into `text`.
std::vector<std::string_view> split_words(std::string_view text);

// The width of the text at height h in the default line font.
double line_text_width(std::string_view text, double h);

// The block's height: h, 1.5 h per line after the first (0.5 h more before a
// paragraph's first line), 0.4 h under the last; 1.4 h with no lines.
double text_block_height(const std::vector<bool>& paragraph_starts, double h);

// Heights start, 0.97 start, ... down to min_h; none when no height fits,
// when the start is not finite, or after 1000 trials.
std::optional<TextBlockFit> fit_text_block(const std::vector<std::string_view>& paragraphs, double width,
                                           double height, double start_h, double min_h);

}  // namespace kolvo::product
