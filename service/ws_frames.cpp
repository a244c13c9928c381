/*
 * Turns a ws or wss URL into the parts needed to dial and to write the opening request, and holds
 * the rules for header text, close codes and Close payloads. Failures come back as results with a
 * text, and the parser returns at the first one. The functions are independent except that judging
 * a payload uses the code ranges; the one state kept between calls is a per-thread random
 * generator for frame masks.
 */
#include "service/ws_frames.h"

#include <random>

#include "base/ascii.h"
#include "base/unicode.h"

namespace kolvo::service {

Result<WsUrl> parse_ws_url(std::string_view url) {
  std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return fail("not a WebSocket URL");
  std::string_view scheme = url.substr(0, colon);
  WsUrl out;
  if (equals_ignoring_ascii_case(scheme, "ws")) {
    out.tls = false;
  } else if (equals_ignoring_ascii_case(scheme, "wss")) {
    out.tls = true;
  } else {
    return fail("unsupported URL scheme `" + std::string(scheme) + "` (expected ws or wss)");
  }
  std::string_view rest = url.substr(colon + 3);
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  if (std::size_t hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
  out.target = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("the IPv6 address in the URL has no closing bracket");
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("unexpected text after the IPv6 address");
      port = after.substr(1);
    }
  } else {
    std::size_t last = authority.rfind(':');
    out.host = std::string(authority.substr(0, last));
    if (last != std::string_view::npos) port = authority.substr(last + 1);
  }
  if (out.host.empty()) return fail("the URL has no host");
  if (port.empty()) {
    out.port = out.tls ? "443" : "80";
  } else {
    unsigned value = 0;
    for (char c : port) {
      // Testing the value before multiplying keeps it at most 655359, so a long run of digits
      // cannot overflow. Going through a number also drops leading zeros: "0080" becomes "80".
      if (c < '0' || c > '9' || value > 65535) return fail("invalid port `" + std::string(port) + "`");
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return fail("invalid port `" + std::string(port) + "`");
    out.port = std::to_string(value);
  }
  // A colon in the host can only be told from the port separator inside brackets, so they are put
  // back here: host "::1" with port 80 gives "[::1]:80".
  std::string host_text = out.host.find(':') != std::string::npos ? "[" + out.host + "]" : out.host;
  out.host_header = host_text + ":" + out.port;
  return out;
}

bool splits_header(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

bool accepted_close_code(std::uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1013) || (code >= 3000 && code <= 4999);
}

CloseReport judge_close_payload(std::string_view payload) {
  if (payload.empty()) return {1005, "", false};
  if (payload.size() >= 2) {
    // The code is big-endian, so bytes 0x03 0xE8 give 1000. Without the unsigned casts a byte such
    // as 0xE8 could sign-extend and spoil the high bits.
    auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                           static_cast<unsigned char>(payload[1]));
    std::string_view reason = payload.substr(2);
    if (accepted_close_code(code) && unicode::is_valid_utf8(reason)) return {code, std::string(reason), false};
  }
  return {kProtocolError, std::string(kProtocolViolation), true};
}

std::string client_close_frame(std::uint16_t code, std::string_view reason) {
  std::string payload;
  payload.push_back(static_cast<char>(code >> 8));
  payload.push_back(static_cast<char>(code & 0xff));
  // Two code bytes and at most 123 of reason make 125, the most that fits a control frame and its
  // single 7-bit length below.
  payload.append(reason.substr(0, 123));
  std::array<unsigned char, 4> mask;
  // One generator per thread, seeded on that thread's first call, needs no lock.
  static thread_local std::mt19937 random{std::random_device{}()};
  for (auto& byte : mask) byte = static_cast<unsigned char>(random());
  std::string frame;
  // 0x88 is a final frame with opcode 8 (Close); the 0x80 in the next byte announces the mask that
  // follows it.
  frame.push_back(static_cast<char>(0x88));
  frame.push_back(static_cast<char>(0x80 | payload.size()));
  for (unsigned char byte : mask) frame.push_back(static_cast<char>(byte));
  for (std::size_t i = 0; i < payload.size(); ++i)
    frame.push_back(static_cast<char>(static_cast<unsigned char>(payload[i]) ^ mask[i % 4]));
  return frame;
}

}  // namespace kolvo::service
