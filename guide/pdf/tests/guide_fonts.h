// The two guide fonts and their styles, parsed once for a test binary.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "guide/pdf/font.h"
#include "guide/pdf/page_model.h"

namespace kolvo::guide::testing {

inline const std::vector<GuideFont>& fonts() {
  static const std::vector<GuideFont> parsed = [] {
    auto result = guide_fonts();
    EXPECT_TRUE(result);
    return result ? std::move(result).value() : std::vector<GuideFont>{};
  }();
  return parsed;
}

inline const GuideFont& regular() { return fonts().at(0); }
inline const GuideFont& bold() { return fonts().at(1); }
inline GuideStyles styles() { return make_guide_styles(regular(), bold()); }
inline TextStyle style_of(const GuideFont& font, double size) { return TextStyle{&font, size, Rgb{}}; }

}  // namespace kolvo::guide::testing
