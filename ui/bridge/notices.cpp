#include "ui/bridge/notices.h"

#include <string>

namespace kolvo::ui::bridge {

namespace {

// The document as written in the source tree, one line a line (made by
// scripts/notices.py). An array, not a string view of a pointer: its length
// is known without counting its 300 kB at compile time.
constexpr char kNoticesSource[] =
#include "ui/bridge/notices.inc"
    ;

std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 40);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::string_view notices_text() {
  static const std::string text = with_crlf(std::string_view(kNoticesSource, sizeof kNoticesSource - 1));
  return text;
}

}  // namespace kolvo::ui::bridge
