#include "ui/bridge/notices.h"

#include <string>

namespace kolvo::ui::bridge {

namespace {

// The document as written in the source tree, one line a line.
constexpr std::string_view kNoticesSource =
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
  static const std::string text = with_crlf(kNoticesSource);
  return text;
}

}  // namespace kolvo::ui::bridge
