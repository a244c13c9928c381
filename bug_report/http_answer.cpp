// The URL, request and answer texts of the upload client: pure functions over
// bytes, so the answer reader is fuzzed and tested without a socket.
#include <algorithm>
#include <optional>

#include "base/unicode.h"
#include "bug_report/http_post.h"

namespace kolvo::bug_report {

namespace {

// Decimal (or hexadecimal) digits with one optional leading '+'; nothing else.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t max) {
  // The sign is dropped before the empty check, so a lone "+" is refused like an empty text.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Tests for overflow before multiplying. With max 65535 and base 10, after 6553 a digit 5
    // gives (65535 - 5) / 10 = 6553 and passes, while a digit 6 gives 6552 and is refused. `max`
    // must be no smaller than a single digit, or the subtraction wraps.
    if (value > (max - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. Only
// A to Z are folded, whatever the locale.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

Unexpected<ReportError> intake_failure(std::string text) { return report_failure(ReportError::intake(std::move(text))); }

// Joins the chunks of a body. For "4\r\nwxyz\r\n0\r\n\r\n" the first size line ends at 1, four
// bytes are copied, and `at` moves by 1 + 2 + 4 + 2 = 9 to the "0" that ends the body. Text that
// runs out before a zero chunk is damaged, so a cut answer is never taken as whole.
ReportResult<Bytes> decode_chunked(std::string_view rest) {
  const auto damaged = [] { return intake_failure("a damaged chunked answer"); };
  Bytes body;
  std::size_t at = 0;
  while (true) {
    const std::string_view left = rest.substr(at);
    const std::size_t line_end = left.find("\r\n");
    if (left.size() < 2 || line_end == std::string_view::npos) return damaged();
    std::string_view size_line = left.substr(0, line_end);
    // Drops a chunk extension; without a ';' find gives npos and the whole line stays.
    size_line = size_line.substr(0, size_line.find(';'));
    const auto size = parse_unsigned(unicode::trim_white_space(size_line), 16, UINT64_MAX);
    if (!size) return damaged();
    // Whatever follows the zero chunk, trailer fields included, is left unread.
    if (*size == 0) return body;
    const std::string_view data = left.substr(line_end + 2);
    // Must come before the insert and the subtraction below: the size may be anything up to
    // UINT64_MAX, and past this check it fits the data at hand.
    if (*size > data.size()) return damaged();
    body.insert(body.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(*size));
    // Room for the two bytes after the data keeps `at` within `rest`; past its end the next substr
    // would throw.
    if (data.size() - *size < 2) return damaged();
    at += line_end + 2 + static_cast<std::size_t>(*size) + 2;
  }
}

}  // namespace

ReportResult<RequestTarget> parse_report_url(std::string_view url) {
  RequestTarget target;
  std::string_view rest;
  if (url.starts_with("https://")) {
    target.tls = true;
    target.port = 443;
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    target.port = 80;
    rest = url.substr(7);
  } else {
    return intake_failure("not an http(s) URL: " + std::string(url));
  }
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  target.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  std::string_view host = authority;
  // A bracketed IPv6 address has colons of its own, so it is not split here and the host check
  // below refuses it.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos && !authority.starts_with("[")) {
    const auto port = parse_unsigned(authority.substr(colon + 1), 10, 65535);
    if (!port) return intake_failure("bad port in " + std::string(url));
    target.port = static_cast<std::uint16_t>(*port);
    // Remembered so that build_request repeats the port in the Host line just when the URL wrote
    // one, even if it is the scheme's default.
    target.port_named = true;
    host = authority.substr(0, colon);
  }
  if (host.empty() || host.starts_with("[")) return intake_failure("no usable host in " + std::string(url));
  target.host = std::string(host);
  return target;
}

std::string build_request(const RequestTarget& target, std::span<const Header> headers,
                          std::span<const std::uint8_t> body) {
  std::string request;
  // The 256 is only room for the head; a longer one makes the string grow.
  request.reserve(256 + body.size());
  request += "POST " + target.path + " HTTP/1.1\r\n";
  request += "Host: " + target.host;
  if (target.port_named) request += ":" + std::to_string(target.port);
  // Asking the server to close the connection lets the end of the stream mark the end of an answer
  // that gives no length.
  request += "\r\nAccept: application/json\r\nConnection: close\r\n";
  for (const auto& [name, value] : headers) {
    request += name;
    request += ": ";
    // A line break inside a value would end its header line early, so each CR or LF becomes a
    // blank.
    for (const char c : value) request += (c == '\r' || c == '\n') ? ' ' : c;
    request += "\r\n";
  }
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  request.append(reinterpret_cast<const char*>(body.data()), body.size());
  return request;
}

// Takes the whole answer as received, not a part of it. The head ends at the first empty line, and
// the body is cut by chunks, by Content-Length or by the end of the bytes, in that order of
// preference.
ReportResult<IntakeAnswer> parse_intake_answer(std::span<const std::uint8_t> received) {
  const std::string_view bytes(reinterpret_cast<const char*>(received.data()), received.size());
  const std::size_t head_end = bytes.find("\r\n\r\n");
  if (head_end == std::string_view::npos) return intake_failure("no end of headers");
  const std::string_view head = bytes.substr(0, head_end);
  const std::string_view rest = bytes.substr(head_end + 4);

  IntakeAnswer answer;
  bool chunked = false;
  std::optional<std::uint64_t> content_length;
  std::size_t at = 0;
  bool first = true;
  // `head` lacks its final line break, so the last line ends at head.size() and `at` then lands
  // two past it, ending the loop. The "<=" gives an empty head one round, which fails with "no
  // status line".
  while (at <= head.size()) {
    std::size_t end = head.find("\r\n", at);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(at, end - at);
    at = end + 2;
    if (first) {
      first = false;
      // The second field when split at every single blank.
      const std::size_t blank = line.find(' ');
      std::optional<std::uint64_t> status;
      if (blank != std::string_view::npos) {
        // From "HTTP/1.1 200 OK" this takes "200 OK" and then "200". Two blanks in a row give an
        // empty field, which is no status.
        std::string_view field = line.substr(blank + 1);
        field = field.substr(0, field.find(' '));
        status = parse_unsigned(field, 10, 65535);
      }
      if (!status) return intake_failure("no status line");
      answer.status = static_cast<std::uint16_t>(*status);
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = unicode::trim_white_space(line.substr(colon + 1));
    if (equals_ignoring_ascii_case(name, "transfer-encoding")) {
      if (equals_ignoring_ascii_case(value, "chunked")) chunked = true;
    } else if (equals_ignoring_ascii_case(name, "content-length")) {
      content_length = parse_unsigned(value, 10, UINT64_MAX);
    }
  }

  if (chunked) {
    KOLVO_TRY(answer.body, decode_chunked(rest));
  } else if (content_length) {
    // Checked before the iterator arithmetic below, which would otherwise run past the end. Bytes
    // beyond the stated length are dropped.
    if (*content_length > rest.size()) return intake_failure("the answer ended early");
    answer.body.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(*content_length));
  } else {
    // Without a length, an answer cut short cannot be told from a complete one.
    answer.body.assign(rest.begin(), rest.end());
  }
  return answer;
}

}  // namespace kolvo::bug_report
