// The only translation unit of the client that includes libcurl. One easy
// handle per exchange (so each call opens and closes its own connection),
// every wait bounded, nothing sent but the two JSON headers curl is told of.
#include "client/http.h"

#include <curl/curl.h>

#include <mutex>

namespace kolvo::client::detail {

namespace {

// What one exchange collects while curl runs.
struct Transfer {
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::size_t limit = 0;
  bool over_limit = false;
  // The answer's head has been read: a failure from here on is one of
  // reading the answer, not of the exchange.
  bool head_done = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // An interim answer (100 Continue) is followed by the real head.
  if (line.starts_with("HTTP/")) {
    transfer->head_done = false;
    transfer->headers.clear();
  } else if (line == "\r\n" || line == "\n") {
    transfer->head_done = true;
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    auto trim = [](std::string_view text) {
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
      return text;
    };
    transfer->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer->limit - transfer->body.size()) {
    transfer->over_limit = true;
    return 0;  // curl ends the transfer with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

struct EasyHandle {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~EasyHandle() {
    curl_slist_free_all(headers);
    if (curl) curl_easy_cleanup(curl);
  }
};

struct UrlHandle {
  CURLU* url = curl_url();
  ~UrlHandle() {
    if (url) curl_url_cleanup(url);
  }
};

bool is_http_scheme(std::string_view scheme) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::string folded;
  for (char c : scheme) folded += lower(c);
  return folded == "http" || folded == "https";
}

// None when curl reads the URL as an absolute http or https URL; else why not.
std::optional<std::string> url_refusal(const std::string& url) {
  UrlHandle parsed;
  if (!parsed.url) return std::string("out of memory");
  const CURLUcode set = curl_url_set(parsed.url, CURLUPART_URL, url.c_str(), 0);
  if (set != CURLUE_OK) return std::string(curl_url_strerror(set));
  char* scheme = nullptr;
  const CURLUcode got = curl_url_get(parsed.url, CURLUPART_SCHEME, &scheme, 0);
  if (got != CURLUE_OK) return std::string(curl_url_strerror(got));
  const bool http = is_http_scheme(scheme);
  curl_free(scheme);
  if (!http) return std::string("only http and https URLs are served");
  return std::nullopt;
}

}  // namespace

void init_library() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ClientResult<HttpReply> perform(const HttpExchange& exchange, std::string_view shown_url) {
  const std::string url(exchange.url);
  const std::string shown(shown_url);
  auto not_built = [&](std::string_view why) {
    return client_failure(ClientError::transport("request to " + shown + " not built: " + std::string(why)));
  };
  if (std::optional<std::string> refusal = url_refusal(url)) return not_built(*refusal);

  init_library();
  EasyHandle easy;
  if (!easy.curl) return not_built("the HTTP library could not make a request handle");
  CURL* curl = easy.curl;
  Transfer transfer;
  transfer.limit = exchange.answer_limit;
  char reason[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // the path goes out as the caller wrote it
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(exchange.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(exchange.timeout.count()));
  // An announced length past the limit is refused before the body is read;
  // on_body stops one that is not announced.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(exchange.answer_limit));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  // Our Accept replaces curl's "*/*" and our Content-Type its form type; the
  // empty Expect keeps curl from waiting for "100 Continue" on large bodies.
  const bool has_body = exchange.body && exchange.body->has_value();
  easy.headers = curl_slist_append(easy.headers, "Accept: application/json");
  if (has_body) easy.headers = curl_slist_append(easy.headers, "Content-Type: application/json");
  easy.headers = curl_slist_append(easy.headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers);

  const std::string method(exchange.method);
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method != "GET" || has_body) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (has_body) {
    const std::string& body = **exchange.body;
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return HttpReply{static_cast<std::uint16_t>(status), std::move(transfer.body), std::move(transfer.headers)};
  }
  const std::string why = reason[0] != '\0' ? std::string(reason) : std::string(curl_easy_strerror(code));
  if (transfer.over_limit || code == CURLE_FILESIZE_EXCEEDED) {
    return client_failure(ClientError::transport("answer from " + shown + " not read: the answer body is larger than " +
                                                 std::to_string(exchange.answer_limit) + " bytes"));
  }
  if (code == CURLE_URL_MALFORMAT) return not_built(why);
  if (transfer.head_done && code != CURLE_OPERATION_TIMEDOUT) {
    return client_failure(ClientError::transport("answer from " + shown + " not read: " + why));
  }
  return client_failure(ClientError::transport("request to " + shown + " failed: " + why));
}

}  // namespace kolvo::client::detail
