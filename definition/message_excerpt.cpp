#include "definition/message_excerpt.h"

namespace kolvo::definition {

std::size_t excerpt_length(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  // Step back over continuation bytes (10xxxxxx) to a character's first byte;
  // a character has at most three, so broken text is not eaten away.
  for (int step = 0; step < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++step) --cut;
  return cut;
}

void append_excerpt(std::string& out, std::string_view text) {
  if (text.size() <= kMessageQuoteBytes) {
    out += text;
    return;
  }
  out += text.substr(0, excerpt_length(text, kMessageQuoteBytes));
  out += "...";
}

std::string message_excerpt(std::string_view text) {
  std::string out;
  append_excerpt(out, text);
  return out;
}

}  // namespace kolvo::definition
