// The one exchange over libcurl, behind plain types so that only http.cpp
// includes curl's headers. Internal to the client library.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/client.h"

namespace kolvo::client::detail {

struct HttpExchange {
  std::string_view method;  // an HTTP token, checked by the caller
  std::string_view url;     // checked by the caller for spaces and control bytes
  const std::optional<std::string>* body = nullptr;
  std::chrono::milliseconds connect_timeout{};
  std::chrono::milliseconds timeout{};
  std::size_t answer_limit = 0;
};

struct HttpReply {
  std::uint16_t status = 0;
  std::string body;
  // The final answer's header fields in arrival order, names as sent.
  std::vector<std::pair<std::string, std::string>> headers;
};

// The status and whole body of any answer, or the transport failure as the
// request core words it ("request to {url} not built/failed: …",
// "answer from {url} not read: …"); `shown_url` is the URL as messages write it.
ClientResult<HttpReply> perform(const HttpExchange& exchange, std::string_view shown_url);

void init_library();

}  // namespace kolvo::client::detail
