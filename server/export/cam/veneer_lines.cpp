/*
 * Finds the veneer path elements in an SVG text and returns them as views into that text. The
 * pattern is compiled once and shared; each call makes its own match data, then searches on from
 * the end of the last match until PCRE2 reports no more. An error on the way discards the matches
 * found so far and is returned with PCRE2's own wording.
 */
#include "server/export/cam/veneer_lines.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kolvo::server {
namespace {

// The \b after veneer ends the word there: class="veneer" and class="veneer-edge" match,
// class="veneers" does not. The [^>]* parts keep a match inside one tag, and the closing /> leaves
// out a path written with a separate end tag.
constexpr std::string_view kPattern = R"re(<path\b[^>]*\bclass="veneer\b[^"]*"[^>]*/>)re";

// The compiled pattern and the match context holding its limit; built by
// the first caller (function-local static), read-only afterwards.
struct VeneerPattern {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  bool jit = false;

  VeneerPattern() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern.data()), kPattern.size(), 0, &error, &offset, nullptr);
    context = pcre2_match_context_create(nullptr);
    if (code == nullptr || context == nullptr) {
      std::fputs("a literal pattern failed to compile\n", stderr);
      std::abort();
    }
    pcre2_set_match_limit(context, kVeneerMatchLimit);
    // Where JIT is unavailable this stays false and the interpreter runs the same pattern under
    // the same context.
    jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  }
  ~VeneerPattern() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
  VeneerPattern(const VeneerPattern&) = delete;
  VeneerPattern& operator=(const VeneerPattern&) = delete;
};

const VeneerPattern& veneer_pattern() {
  static const VeneerPattern pattern;
  return pattern;
}

std::string pcre2_reason(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int n = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
}

}  // namespace

std::string_view veneer_line_pattern_text() { return kPattern; }

Result<std::vector<std::string_view>> veneer_lines(std::string_view svg) {
  const VeneerPattern& pattern = veneer_pattern();
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(pattern.code, nullptr), &pcre2_match_data_free);
  if (!data) return fail("the veneer lines could not be searched: out of memory");
  std::vector<std::string_view> lines;
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(svg.data());
  std::size_t at = 0;
  while (at <= svg.size()) {
    // pcre2_jit_match skips the argument checks of pcre2_match and needs JIT code, hence the flag.
    const int found = pattern.jit ? pcre2_jit_match(pattern.code, subject, svg.size(), at, 0, data.get(), pattern.context)
                                  : pcre2_match(pattern.code, subject, svg.size(), at, 0, data.get(), pattern.context);
    if (found == PCRE2_ERROR_NOMATCH) break;
    if (found < 0) return fail("the veneer lines could not be searched: " + pcre2_reason(found));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // The view borrows the caller's bytes, so the SVG text must outlive the result.
    lines.push_back(svg.substr(ovector[0], ovector[1] - ovector[0]));
    at = ovector[1];  // a match is never empty: it spans at least "<path/>"
  }
  return lines;
}

}  // namespace kolvo::server
