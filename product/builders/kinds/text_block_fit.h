// Running text fitted to a rectangle in the line font: broken into lines at
// the largest height (start down to a minimum) where every word fits the width
// and the block the height. Millimetres; heights are cap heights.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::product {

struct TextBlockFit {
  std::vector<std::string> lines;     // top to bottom
  std::vector<bool> paragraph_starts;  // one per line
  double height = 0.0;                 // text height it fits at
};

// Split at every run of Unicode white space; no empty words. The views refer
// into `text`.
std::vector<std::string_view> split_words(std::string_view text);

// In the default line font.
double line_text_width(std::string_view text, double h);

// h, 1.5 h per further line (0.5 h more before a paragraph's first line),
// 0.4 h under the last; 1.4 h with no lines.
double text_block_height(const std::vector<bool>& paragraph_starts, double h);

// Heights start, 0.97 start, ... down to min_h; none when no height fits,
// when the start is not finite, or after 1000 trials.
std::optional<TextBlockFit> fit_text_block(const std::vector<std::string_view>& paragraphs, double width,
                                           double height, double start_h, double min_h);

}  // namespace kolvo::product
