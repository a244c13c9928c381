// The WebSocket client's own rules of the wire, apart from the library that
// speaks the protocol; the frame tracker, fed the raw bytes of either
// direction, lets the client learn of a Close before Beast answers it. No
// Beast here: the fuzz target and tests use it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo::service {

inline constexpr std::uint16_t kProtocolError = 1002;
inline constexpr std::string_view kProtocolViolation = "Protocol violation";

struct WsUrl {
  bool tls = false;
  std::string host;         // without the brackets of an IPv6 literal
  std::string host_header;  // as the Host header carries it
  std::string port;
  std::string target;       // path and query, "/" at least
};

// The parts of a ws:// or wss:// URL; the failure text is the {error} of
// "cannot connect to {url}: {error}".
Result<WsUrl> parse_ws_url(std::string_view url);

// A header name or value that would break the request apart.
bool splits_header(std::string_view text);

// 1000-1003, 1007-1013 and 3000-4999.
bool accepted_close_code(std::uint16_t code);

struct CloseReport {
  std::uint16_t code;
  std::string reason;
  bool protocol_violation;
};

// What a Close payload reports: 1005 for none, the code and reason when both
// are acceptable, else a protocol violation (a 1-byte payload, a code outside
// the accepted ranges, a reason that is not UTF-8).
CloseReport judge_close_payload(std::string_view payload);

// A masked client Close frame (control payloads stay under 126 bytes).
std::string client_close_frame(std::uint16_t code, std::string_view reason);

// Follows WebSocket frame boundaries through a byte stream fed in order and
// keeps the payload of the first Close frame. The stream opens with the
// handshake's HTTP head (request or response, neither with a body), which is
// passed over up to its blank line.
class FrameTracker {
 public:
  bool at_boundary() const { return http_matched_ == 4 && !in_payload_ && head_len_ == 0; }
  bool saw_close() const { return close_payload_.has_value(); }
  const std::optional<std::string>& close_payload() const { return close_payload_; }

  // Returns true when this call completed the first Close frame.
  bool feed(const unsigned char* p, std::size_t n) {
    bool completed_close = false;
    while (n > 0 && http_matched_ < 4) {
      static constexpr char kEnd[] = "\r\n\r\n";
      char c = static_cast<char>(*p++);
      --n;
      http_matched_ = c == kEnd[http_matched_] ? http_matched_ + 1 : (c == '\r' ? 1 : 0);
    }
    while (n > 0) {
      if (!in_payload_) {
        head_[head_len_++] = *p++;
        --n;
        if (head_len_ >= 2) {
          std::size_t need = 2 + ((head_[1] & 0x7f) == 126 ? 2 : (head_[1] & 0x7f) == 127 ? 8 : 0) +
                             ((head_[1] & 0x80) ? 4 : 0);
          if (head_len_ == need) completed_close |= begin_payload();
        }
      } else {
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
        if (collecting_) {
          for (std::size_t i = 0; i < take; ++i) {
            unsigned char byte = p[i];
            if (masked_) byte ^= mask_[index_ % 4];
            ++index_;
            collected_.push_back(static_cast<char>(byte));
          }
        }
        p += take;
        n -= take;
        left_ -= take;
        if (left_ == 0) completed_close |= end_frame();
      }
    }
    return completed_close;
  }

 private:
  bool begin_payload() {
    std::uint64_t len = head_[1] & 0x7f;
    std::size_t at = 2;
    if (len == 126) {
      len = (std::uint64_t(head_[2]) << 8) | head_[3];
      at = 4;
    } else if (len == 127) {
      len = 0;
      for (int i = 0; i < 8; ++i) len = (len << 8) | head_[2 + i];
      at = 10;
    }
    masked_ = (head_[1] & 0x80) != 0;
    if (masked_) std::memcpy(mask_.data(), head_.data() + at, 4);
    collecting_ = (head_[0] & 0x0f) == 0x8 && !close_payload_ && len <= 125;
    is_close_ = (head_[0] & 0x0f) == 0x8;
    collected_.clear();
    index_ = 0;
    left_ = len;
    head_len_ = 0;
    in_payload_ = true;
    if (left_ == 0) return end_frame();
    return false;
  }
  bool end_frame() {
    in_payload_ = false;
    if (is_close_ && !close_payload_) {
      // A Close payload past the 125 bytes of a control frame is kept as one
      // byte, which no code fits: it is judged a protocol violation.
      close_payload_ = collecting_ ? collected_ : std::string(1, '\0');
      return true;
    }
    return false;
  }

  int http_matched_ = 0;  // characters of the blank line "\r\n\r\n" seen so far
  std::array<unsigned char, 14> head_{};
  std::size_t head_len_ = 0;
  bool in_payload_ = false;
  std::uint64_t left_ = 0;
  bool masked_ = false;
  bool is_close_ = false;
  bool collecting_ = false;
  std::array<unsigned char, 4> mask_{};
  std::uint64_t index_ = 0;
  std::string collected_;
  std::optional<std::string> close_payload_;
};

}  // namespace kolvo::service
