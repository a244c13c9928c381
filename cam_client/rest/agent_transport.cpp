/*
 * Carries out one HTTP exchange with libcurl and turns it into a CamAnswer or a failure text.
 * While curl_easy_perform blocks in send(), the two callbacks fill a Collected on send()'s stack
 * through the user pointer; afterwards the headers are regrouped and the body is checked. A
 * transfer can fail through the too_large flag or through libcurl's own code, and the flag is
 * looked at first. An HTTP error status is no failure here: it travels in the answer for the
 * caller to judge.
 */
#include "cam_client/rest/agent_transport.h"

#include <curl/curl.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/unicode.h"

namespace kolvo::cam_client {

namespace {

// Runs before this transport makes a handle, since curl_easy_init would otherwise do the global
// set-up itself, which is not thread-safe in every libcurl. Further transports find the flag set
// and skip it.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Collected {
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  // Has to be set before the transfer: left at 0, it refuses the first byte of a body.
  std::size_t max_body = 0;
  bool too_large = false;
  // Borrowed from send(), which owns it; collect_body asks it for the announced length.
  CURL* handle = nullptr;
};

std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* into = static_cast<Collected*>(user);
  const std::size_t bytes = size * count;
  // Tested before appending, so body never outgrows the cap. With a cap of 10 and 8 bytes held, a
  // chunk of 2 is taken and one of 3 is refused.
  if (into->body.size() + bytes > into->max_body) {
    into->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  if (into->body.empty()) {
    // Room for the announced length up front, when it is within the bound,
    // instead of growing a large body by doubling.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(into->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
        announced > 0 && static_cast<std::uint64_t>(announced) <= into->max_body)
      into->body.reserve(static_cast<std::size_t>(announced));
  }
  into->body.append(data, bytes);
  return bytes;
}

bool plain_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

std::size_t collect_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* into = static_cast<Collected*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  // A new status line (after a 1xx head) starts the headers afresh.
  if (line.starts_with("HTTP/")) {
    into->headers.clear();
    return bytes;
  }
  const std::size_t colon = line.find(':');
  // The blank line that closes a head has no colon and is passed over. The full count is still
  // returned, because libcurl aborts the transfer on a different one.
  if (colon == std::string_view::npos || colon == 0) return bytes;
  std::string name = ascii_lower(line.substr(0, colon));
  // libcurl hands the line over with its CR and LF. They have to go before plain_value looks, as
  // 13 and 10 are below 32 and would get the header dropped.
  const std::string_view value = unicode::trim_white_space(line.substr(colon + 1));
  if (plain_value(value)) into->headers.emplace_back(std::move(name), std::string(value));
  return bytes;
}

// All values of one name together, names in order of first appearance.
std::vector<std::pair<std::string, std::string>> grouped(std::vector<std::pair<std::string, std::string>> headers) {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(headers.size());
  std::vector<bool> moved(headers.size(), false);
  for (std::size_t at = 0; at < headers.size(); ++at) {
    if (moved[at]) continue;
    const std::string name = headers[at].first;  // the entries are moved out below
    // Starts at the entry itself, so it moves out by the same path as its repeats: a, b, a becomes
    // a, a, b, with the values of a name still in arrival order. Plain comparison is enough
    // because collect_header lowered the names.
    for (std::size_t same = at; same < headers.size(); ++same) {
      if (moved[same] || headers[same].first != name) continue;
      moved[same] = true;
      out.push_back(std::move(headers[same]));
    }
  }
  return out;
}

// Holds the value at long's maximum, where a bare cast could turn negative: with a 32-bit long,
// 3000000000 ms becomes 2147483647. A zero stays zero, which libcurl reads as its default connect
// limit or as no overall limit.
long clamp_millis(const Duration& duration) {
  const std::uint64_t millis = duration.ceil_millis();
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<long>::max());
  return static_cast<long>(millis > kMax ? kMax : millis);
}

}  // namespace

AgentTransport::AgentTransport(Duration connect_timeout, std::optional<Duration> request_timeout,
                               std::size_t max_body_bytes)
    : connect_timeout_(connect_timeout), request_timeout_(request_timeout), max_body_bytes_(max_body_bytes) {
  init_curl_once();
}

Result<CamAnswer> AgentTransport::send(const CamRequest& request) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("libcurl could not make a handle");
  curl_slist* raw_headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(raw_headers, line.c_str());
    if (!grown) {
      curl_slist_free_all(raw_headers);
      return fail("libcurl could not hold the request's headers");
    }
    raw_headers = grown;
  }
  // Without this libcurl waits for "100 Continue" before a large body.
  raw_headers = curl_slist_append(raw_headers, "Expect:");
  // libcurl keeps only a pointer to the list, so this owner has to live until the transfer is
  // over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers, curl_slist_free_all);

  Collected collected;
  collected.max_body = max_body_bytes_;
  const std::string method(request.method);
  CURL* handle = curl.get();
  collected.handle = handle;
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // The star matches all hosts, which also overrules proxy settings from the environment.
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for time-outs; they act on the whole process and do not mix
  // with sends on several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, clamp_millis(connect_timeout_));
  if (request_timeout_) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, clamp_millis(*request_timeout_));
  curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  // The custom method changes only the word sent. Without NOBODY libcurl would wait for the body
  // that a HEAD answer may announce but does not carry.
  if (method == "HEAD") curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  if (request.body && !request.body->empty()) {
    // libcurl does not copy these bytes; the caller's request outlives the blocking transfer, so
    // the pointer holds. The size is given because libcurl would otherwise stop at the first zero
    // byte.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collect_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &collected);

  const CURLcode done = curl_easy_perform(handle);
  // A refused chunk also leaves a write error in done, so this test comes first to give the more
  // telling message.
  if (collected.too_large)
    return fail("the answer's body is larger than " + std::to_string(max_body_bytes_) + " bytes");
  if (done != CURLE_OK) return fail(curl_easy_strerror(done));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (!unicode::is_valid_utf8(collected.body)) return fail("the answer's body is not valid UTF-8");
  CamAnswer answer;
  answer.status = static_cast<std::uint16_t>(status);
  answer.headers = grouped(std::move(collected.headers));
  answer.body = std::move(collected.body);
  return answer;
}

std::shared_ptr<const CamClient> make_agent_client(std::string url, CamClientOptions options) {
  // The time-outs are read before options is moved from on the next line; the body cap stays at
  // its default.
  auto transport = std::make_shared<AgentTransport>(options.connect_timeout(), options.request_timeout());
  return make_cam_client(std::move(url), std::move(transport), std::move(options));
}

}  // namespace kolvo::cam_client
