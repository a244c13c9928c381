#include "server/cam/nested/text_patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kolvo::server {
namespace {

std::atomic<std::size_t> compilations{0};

PCRE2_SPTR bytes(std::string_view text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

// The match as the match data of a successful match holds it.
PatternMatch read_match(pcre2_match_data* data, int found, std::string_view text) {
  PatternMatch out;
  const PCRE2_SIZE* at = pcre2_get_ovector_pointer(data);
  const std::size_t groups = std::min<std::size_t>(static_cast<std::size_t>(found), PatternMatch::kMaxGroups);
  for (std::size_t g = 0; g < groups; ++g) {
    if (at[2 * g] == PCRE2_UNSET) continue;
    out.groups[g] = text.substr(at[2 * g], at[2 * g + 1] - at[2 * g]);
  }
  out.begin = at[0];
  out.end = at[1];
  return out;
}

// One search step: the match at or after `from`, or none (no match, or a
// match-time failure, which these patterns on bounded heap cannot reach).
std::optional<PatternMatch> match_at(const pcre2_code* code, bool jit, pcre2_match_data* data, std::string_view text,
                                     std::size_t from) {
  if (from > text.size()) return std::nullopt;
  // The JIT's own entry skips the interpreter's checks of arguments that are
  // valid here; both give the same matches.
  const int found = jit ? pcre2_jit_match(code, bytes(text), text.size(), from, 0, data, nullptr)
                        : pcre2_match(code, bytes(text), text.size(), from, 0, data, nullptr);
  if (found < 0) return std::nullopt;
  // found == 0: the ovector was too small, every group still set.
  return read_match(data, found == 0 ? static_cast<int>(pcre2_get_ovector_count(data)) : found, text);
}

}  // namespace

TextPattern::TextPattern(std::string_view source) : source_(source) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(bytes(source), source.size(), 0, &error, &offset, nullptr);
  if (code_ == nullptr) {
    std::fputs("a literal pattern failed to compile\n", stderr);
    std::abort();
  }
  // The JIT speeds up the scans of large panels; without it the interpreter
  // gives the same matches.
  jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0;
  compilations.fetch_add(1, std::memory_order_relaxed);
}

TextPattern::~TextPattern() { pcre2_code_free(code_); }

std::optional<PatternMatch> TextPattern::first_match(std::string_view text, std::size_t from) const {
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
  if (data == nullptr) std::abort();  // out of memory
  std::optional<PatternMatch> out = match_at(code_, jit_, data, text, from);
  pcre2_match_data_free(data);
  return out;
}

PatternSearch::PatternSearch(const TextPattern& pattern, std::string_view text)
    : pattern_(&pattern), text_(text), data_(pcre2_match_data_create_from_pattern(pattern.code_, nullptr)) {
  if (data_ == nullptr) std::abort();  // out of memory
}

PatternSearch::~PatternSearch() { pcre2_match_data_free(data_); }

std::optional<PatternMatch> PatternSearch::next() {
  if (done_) return std::nullopt;
  std::optional<PatternMatch> found = match_at(pattern_->code_, pattern_->jit_, data_, text_, at_);
  if (!found) {
    done_ = true;
    return std::nullopt;
  }
  at_ = found->end > found->begin ? found->end : found->end + 1;
  return found;
}

std::optional<std::string_view> PatternSearch::next_whole() {
  if (done_ || at_ > text_.size()) return std::nullopt;
  const pcre2_code* code = pattern_->code_;
  const int found = pattern_->jit_ ? pcre2_jit_match(code, bytes(text_), text_.size(), at_, 0, data_, nullptr)
                                   : pcre2_match(code, bytes(text_), text_.size(), at_, 0, data_, nullptr);
  if (found < 0) {
    done_ = true;
    return std::nullopt;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
  at_ = ovector[1] > ovector[0] ? ovector[1] : ovector[1] + 1;
  return text_.substr(ovector[0], ovector[1] - ovector[0]);
}

// Each pattern is a function-local static: the language makes its first
// construction happen once, with concurrent first callers waiting for it.
const TextPattern& path_element_pattern() {
  static const TextPattern pattern(R"re(<path\b([^>]*)/>)re");
  return pattern;
}
const TextPattern& class_attribute_pattern() {
  static const TextPattern pattern(R"re(\bclass="([^"]*)")re");
  return pattern;
}
const TextPattern& id_attribute_pattern() {
  static const TextPattern pattern(R"re(\bid="([^"]*)")re");
  return pattern;
}
const TextPattern& path_data_attribute_pattern() {
  static const TextPattern pattern(R"re(\bd="([^"]*)")re");
  return pattern;
}
const TextPattern& path_data_token_pattern() {
  static const TextPattern pattern(R"re([MLAZ]|-?\d+\.?\d*(?:[eE]-?\d+)?)re");
  return pattern;
}
const TextPattern& depth_word_pattern() {
  static const TextPattern pattern(R"re(\bdepth@([0-9]+(?:\.[0-9]+)?))re");
  return pattern;
}
const TextPattern& view_box_pattern() {
  static const TextPattern pattern(R"re(viewBox="0 0 ([0-9.]+) ([0-9.]+)")re");
  return pattern;
}

std::size_t text_pattern_compilations() { return compilations.load(std::memory_order_relaxed); }

}  // namespace kolvo::server
