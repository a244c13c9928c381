// The fixed text patterns the CAM export reads panel SVG text with. Each is
// compiled once per process on first use (others needing it meanwhile wait),
// then searched by any number of threads at once, each search with match data
// of its own.
//
// Semantics: PCRE2's defaults on bytes, without UTF or UCP: leftmost-first
// alternatives, greedy repetition, `\b` and `\d` over ASCII, a negated class
// taking every other byte (line ends included). Successive matches never
// overlap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace kolvo::server {

// One match: group 0 is the whole match, groups 1.. the captures (a group
// that took part in no match is none). Views into the searched text.
struct PatternMatch {
  static constexpr std::size_t kMaxGroups = 4;
  std::array<std::optional<std::string_view>, kMaxGroups> groups;
  std::size_t begin = 0;  // byte offsets of group 0 in the text
  std::size_t end = 0;
  std::string_view whole() const { return *groups[0]; }
};

class TextPattern {
 public:
  // Compiles a literal; one that does not compile ends the process with
  // "a literal pattern failed to compile" (a programming error).
  explicit TextPattern(std::string_view source);
  TextPattern(const TextPattern&) = delete;
  TextPattern& operator=(const TextPattern&) = delete;
  ~TextPattern();

  std::string_view source() const { return source_; }
  // The first match at or after byte `from`, or none.
  std::optional<PatternMatch> first_match(std::string_view text, std::size_t from = 0) const;

 private:
  friend class PatternSearch;
  std::string_view source_;
  pcre2_real_code_8* code_ = nullptr;
  bool jit_ = false;  // compiled for the JIT too
};

// The successive matches of one pattern in one text; owns the match data of
// this search, so one search belongs to one thread at a time. The text and
// the pattern are borrowed.
class PatternSearch {
 public:
  PatternSearch(const TextPattern& pattern, std::string_view text);
  PatternSearch(const PatternSearch&) = delete;
  PatternSearch& operator=(const PatternSearch&) = delete;
  ~PatternSearch();

  // The next match, starting where the previous one ended (one byte further
  // after an empty match); none once the text is exhausted.
  std::optional<PatternMatch> next();
  // The same step giving only the whole match, for searches that read no
  // groups (the path-data tokens: hundreds of thousands in a large panel).
  std::optional<std::string_view> next_whole();

 private:
  const TextPattern* pattern_;
  std::string_view text_;
  pcre2_real_match_data_8* data_ = nullptr;
  std::size_t at_ = 0;
  bool done_ = false;
};

// The patterns; each reference stays valid for the life of the process.
const TextPattern& path_element_pattern();  // <path\b([^>]*)/>: 1 the attribute text
const TextPattern& class_attribute_pattern();  // \bclass="([^"]*)": 1 the class
const TextPattern& id_attribute_pattern();     // \bid="([^"]*)": 1 the id
const TextPattern& path_data_attribute_pattern();  // \bd="([^"]*)": 1 the path data
const TextPattern& path_data_token_pattern();  // a command letter or a number, no group
const TextPattern& depth_word_pattern();       // \bdepth@(digits[.digits]): 1 the depth
const TextPattern& view_box_pattern();         // viewBox="0 0 (w) (h)": 1 width, 2 height

// Patterns compiled so far by this process, each once however many threads asked.
std::size_t text_pattern_compilations();

}  // namespace kolvo::server
