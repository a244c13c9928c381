// The test's own PCRE2 matcher for selector values: whether a pattern matches
// at the start of an attribute value, as the CAM application applies them.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>

namespace kolvo::server::testing {

// The pattern between a selector value's two slashes.
inline std::string unslashed(const std::string& value) {
  EXPECT_TRUE(value.size() >= 2 && value.front() == '/' && value.back() == '/') << value;
  return value.size() >= 2 ? value.substr(1, value.size() - 2) : value;
}

// Whether the pattern matches at the start of the text under PCRE2; a
// pattern that does not compile fails the test.
inline bool pcre2_matches_start(const std::string& pattern, const std::string& text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_ANCHORED,
                                   &error, &offset, nullptr);
  EXPECT_NE(code, nullptr) << "does not compile: " << pattern;
  if (code == nullptr) return false;
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const int found = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return found >= 0;
}

}  // namespace kolvo::server::testing
