/*
 * Turns the configured key text into 32 raw bytes. decode_intake_key trims the text, reads two
 * digits a byte through hex_value and checks the length before is_non_canonical looks at fixed
 * positions. A failure at any step returns a bad-key error, so no partly read key gets out.
 */
#include "bug_report/intake_key.h"

#include <string>
#include <vector>

#include "base/unicode.h"

namespace kolvo::bug_report {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The key is a little-endian number, so 2^255 - 19 is the byte ED, thirty bytes FF and then 7F.
// With that same tail, a first byte of ED to FF is refused, while EC is still below the limit and
// passes.
bool is_non_canonical(const PublicKey& key) {
  if (key[0] < 0xED || key[31] != 0x7F) return false;
  for (std::size_t i = 1; i < 31; ++i) {
    if (key[i] != 0xFF) return false;
  }
  return true;
}

}  // namespace

ReportResult<PublicKey> decode_intake_key(std::string_view text) {
  const std::string_view trimmed = unicode::trim_white_space(text);
  const auto not_hex = [&] { return report_failure(ReportError::bad_key(std::string(trimmed) + " is not a key in hexadecimal")); };
  // An even length keeps trimmed[i + 1] in range in the loop below.
  if (trimmed.size() % 2 != 0) return not_hex();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(trimmed.size() / 2);
  for (std::size_t i = 0; i < trimmed.size(); i += 2) {
    const int high = hex_value(trimmed[i]);
    const int low = hex_value(trimmed[i + 1]);
    if (high < 0 || low < 0) return not_hex();
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  if (bytes.size() != 32) return report_failure(ReportError::bad_key("Invalid public key"));
  PublicKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  if (is_non_canonical(key)) return report_failure(ReportError::bad_key("Non-canonical encoding"));
  return key;
}

}  // namespace kolvo::bug_report
