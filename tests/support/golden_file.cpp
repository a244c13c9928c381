/*
 * Compares a text with a stored file byte for byte and, on a mismatch, walks both line by line in
 * step to report the first difference. When renewing, the file is written first and then goes
 * through the same comparison, so such a run still checks what reached the disk.
 */
#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/whole_file.h"

namespace kolvo::test_support {
namespace {

bool renewing() {
  const char* update = std::getenv("KOLVO_UPDATE_GOLDEN");
  return update != nullptr && *update != '\0' && std::string_view(update) != "0";
}

// The line starting at `at` without its line feed; `at` moves past it.
std::string_view next_line(std::string_view text, std::size_t& at) {
  // Without a further line feed, find gives npos, which min turns into the text's size.
  const std::size_t end = std::min(text.find('\n', at), text.size());
  const std::string_view line = text.substr(at, end - at);
  // After the last line this is size() + 1, the end for the caller's `<=` tests: "a\n" gives "a",
  // then an empty line at 2, and stops at 3.
  at = end + 1;
  return line;
}

std::string_view without_return(std::string_view line) {
  return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

void expect_matches_golden(const std::filesystem::path& golden, std::string_view text) {
  if (renewing() && !write_whole_file(golden, text)) return;
  const std::optional<std::string> stored = read_whole_file(golden);
  if (!stored) {
    ADD_FAILURE() << "missing golden file " << golden.string();
    return;
  }
  const std::string_view expected = *stored;
  if (text == expected) return;
  // Name the first line that differs rather than print both documents.
  std::size_t got_at = 0;
  std::size_t want_at = 0;
  for (int line = 1; got_at <= text.size() || want_at <= expected.size(); ++line) {
    const bool more_got = got_at <= text.size();
    const bool more_want = want_at <= expected.size();
    const std::string_view got = more_got ? next_line(text, got_at) : std::string_view();
    const std::string_view want = more_want ? next_line(expected, want_at) : std::string_view();
    // Both lines would look alike when printed, so the message names the endings instead.
    if (more_got == more_want && got != want && without_return(got) == without_return(want)) {
      ADD_FAILURE() << "output differs from " << golden.string() << " in its line endings at line " << line;
      return;
    }
    if (more_got != more_want || got != want) {
      ADD_FAILURE() << "output differs from " << golden.string() << " at line " << line
                    << "\n  written:  " << (more_got ? got : "(end)")
                    << "\n  expected: " << (more_want ? want : "(end)");
      return;
    }
  }
  ADD_FAILURE() << "output differs from " << golden.string();
}

}  // namespace kolvo::test_support
