// The bug-report upload's own HTTP/1.1 client: one POST over one fresh
// connection (plain TCP for "http://", TLS 1.2+ for "https://" with the peer
// verified against the system's certificate store for the URL's host), the
// answer read until the server closes, never more than 65,536 bytes of it.
// No redirects, no proxy, no retries; every failure is an `Intake` error
// naming what went wrong. Blocking: runs on the courier's threads only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bug_report/report_error.h"
#include "bug_report/seal.h"

namespace kolvo::bug_report {

inline constexpr std::chrono::seconds kConnectTimeout{10};
inline constexpr std::chrono::seconds kReadWriteTimeout{60};
inline constexpr std::size_t kMaxAnswerBytes = 65536;

// Any status counts as an answer; the caller judges it.
struct IntakeAnswer {
  std::uint16_t status = 0;
  Bytes body;  // after chunked decoding
  friend bool operator==(const IntakeAnswer&, const IntakeAnswer&) = default;
};

struct RequestTarget {
  bool tls = false;
  std::string host;
  std::uint16_t port = 0;
  bool port_named = false;  // the URL named the port (the Host header carries it then)
  std::string path;         // starts with "/", query and fragment as written
};

using Header = std::pair<std::string, std::string>;

// "not an http(s) URL: ", "bad port in ", "no usable host in " + the URL.
ReportResult<RequestTarget> parse_report_url(std::string_view url);

// The whole request: request line, Host, Accept, Connection, the caller's
// headers in order (carriage returns and line feeds in values become blanks),
// Content-Length, the empty line and the body.
std::string build_request(const RequestTarget& target, std::span<const Header> headers,
                          std::span<const std::uint8_t> body);

// Reads the bytes received as an answer: "no end of headers", "no status
// line", "a damaged chunked answer", "the answer ended early".
ReportResult<IntakeAnswer> parse_intake_answer(std::span<const std::uint8_t> received);

ReportResult<IntakeAnswer> http_post(std::string_view url, std::span<const Header> headers,
                                     std::span<const std::uint8_t> body);

}  // namespace kolvo::bug_report
