// The request core of the server client: one blocking HTTP exchange per
// call, on its own connection, failing as one `ClientError`.
//
// Sends only "Accept: application/json" and, with a body,
// "Content-Type: application/json"; the URL is base + path, the path already
// encoded. Every wait is bounded (see the limits below); nothing is retried
// or logged here.
//
// A `Client` and its copies may be used from any number of threads at once;
// copies share their settings and nothing else.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api_model/ids.h"
#include "base/result.h"

namespace kolvo::client {

using api_model::ItemId;
using api_model::PieceKey;
using api_model::StockId;
using api_model::DecalId;

inline constexpr std::chrono::milliseconds kConnectTimeout{10'000};
// Longer than the server's own bound on waiting for a nest (10 min), so that a
// nest that does not land is answered by the server's sentence saying so, not
// cut off here as a time-out a moment before it arrives.
inline constexpr std::chrono::milliseconds kRequestTimeout{12 * 60 * 1000};
// The export calls write whole job folders before they answer.
inline constexpr std::chrono::milliseconds kExportRequestTimeout{4 * 60 * 60 * 1000};
inline constexpr std::size_t kAnswerBodyLimit = std::size_t{256} << 20;

// The failure of every call: "transport" with status 0 when no usable answer
// came; otherwise the server's code ("error" when it named none) and status.
struct ClientError {
  std::string code;
  std::string message;
  std::uint16_t status = 0;

  static ClientError transport(std::string message) { return ClientError{"transport", std::move(message), 0}; }
  // "{code}: {message}", as the launcher writes a failure.
  std::string text() const { return code + ": " + message; }
  friend bool operator==(const ClientError&, const ClientError&) = default;
};

template <class T>
using ClientResult = Result<T, ClientError>;

inline Unexpected<ClientError> client_failure(ClientError error) { return Unexpected<ClientError>{std::move(error)}; }

// A 2xx answer.
struct Answer {
  std::uint16_t status = 0;
  std::string body;
  // In arrival order, names as the server sent them.
  std::vector<std::pair<std::string, std::string>> headers;

  // The first match, names compared ASCII case folded.
  const std::string* header(std::string_view name) const;
};

// Tells a Kolvo server apart from any other program answering GET /health;
// its value is the server's version.
inline constexpr std::string_view kServerHeader = "Kolvo-Server";

// Shared by every copy of a client. Tests shorten them.
struct HttpSettings {
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::chrono::milliseconds request_timeout = kRequestTimeout;
  std::size_t answer_limit = kAnswerBodyLimit;
};

// Once per process, in main before any thread starts; later calls do
// nothing. Client::create calls it too.
void init_http_client();

class Client {
 public:
  // Trailing "/"s removed. Cannot fail: a base that is no http or https URL
  // fails each call as "not built".
  static Client create(std::string_view base_url, HttpSettings settings = {});

  const std::string& base() const { return base_; }
  const HttpSettings& settings() const { return *settings_; }
  // The design stock a bound client's calls name; none on a new client.
  const std::optional<StockId>& stock() const { return stock_; }
  // `stock` trimmed of White_Space; unbound when none or blank. This
  // client's own binding is never carried over.
  Client for_stock(const std::optional<StockId>& stock) const;

  // A non-2xx status gives the server's error body as a ClientError.
  // `timeout` (none: the settings') bounds the whole exchange.
  ClientResult<Answer> request(std::string_view method, std::string_view path,
                               std::optional<std::string> body = std::nullopt,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

  // Invalid UTF-8 replaced by U+FFFD.
  ClientResult<std::string> get_text(std::string_view path,
                                     std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

 private:
  Client(std::string base, std::shared_ptr<const HttpSettings> settings)
      : base_(std::move(base)), settings_(std::move(settings)) {}

  std::string base_;
  std::shared_ptr<const HttpSettings> settings_;
  std::optional<StockId> stock_;
};

// ASCII letters, digits and "*-._" kept; every other byte "%XX" (upper-case
// hex), so any text becomes exactly one path segment.
std::string encode_path_segment(std::string_view text);

// "/designs/{design}/items/{item}" with both ids encoded, then `suffix` as it is.
std::string item_path(std::string_view design_id, const ItemId& item_id, std::string_view suffix);

// The body's "code" and "message" when it reads as the server's error
// record, else "error" and the whole body as text (bad UTF-8 as U+FFFD).
ClientError error_from_answer(std::uint16_t status, std::string_view body);

}  // namespace kolvo::client
