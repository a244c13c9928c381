/*
 * Checks a client's settings, assembles the client and carries a call from its path to its result.
 * A write passes through json_request, execute and the reading of the answer in turn, and the
 * first step to fail ends it, so a request that cannot be built never reaches the transport.
 * execute looks only at whether an answer arrived; its status is judged afterwards. The functions
 * share nothing but the client, which they only read.
 */
#include "cam_client/rest/client.h"

#include <algorithm>
#include <thread>

#include "api_model/json_text.h"
#include "base/uuid.h"

namespace kolvo::cam_client {

std::chrono::nanoseconds default_backoff(std::uint32_t failed_attempt) {
  // Attempt 0 gives 100 ms, 3 gives 800 ms, and 5 gives 3200 ms, cut to 2 s below. The exponent
  // stops at 16 because a shift by 64 or more is undefined and a large product would overflow the
  // nanosecond count.
  const std::chrono::nanoseconds delay = std::chrono::milliseconds(100) * (std::int64_t{1} << std::min(failed_attempt, 16u));
  return std::min<std::chrono::nanoseconds>(delay, std::chrono::seconds(2));
}

CamClientOptions CamClientOptions::defaults() {
  CamClientOptions options;
  options.request_timeout_ = Duration{120, 0};
  options.connect_timeout_ = Duration{5, 0};
  options.replica_await_timeout_ = Duration{10, 0};
  return options;
}

CamResult<CamClientOptions> check_client_options(std::optional<Duration> request_timeout, Duration connect_timeout,
                                                 std::optional<Duration> replica_await_timeout, CamRetryPolicy retry,
                                                 std::optional<Duration> reconcile_interval) {
  // An absent value passes; only one that is present and zero is an error.
  auto when_set = [](const char* name, const std::optional<Duration>& value) -> std::optional<CamError> {
    if (!value || !value->is_zero()) return std::nullopt;
    return CamError::invalid(std::string(name) + " must be positive when set, got: " + debug_text(*value));
  };
  if (auto error = when_set("requestTimeout", request_timeout)) return cam_fail(*error);
  if (connect_timeout.is_zero())
    return cam_fail(CamError::invalid("connectTimeout must be positive, got: " + debug_text(connect_timeout)));
  if (auto error = when_set("replicaAwaitTimeout", replica_await_timeout)) return cam_fail(*error);
  if (auto error = when_set("reconcileInterval", reconcile_interval)) return cam_fail(*error);
  CamClientOptions options;
  options.request_timeout_ = request_timeout;
  options.connect_timeout_ = connect_timeout;
  options.replica_await_timeout_ = replica_await_timeout;
  options.reconcile_interval_ = reconcile_interval;
  options.retry_ = std::move(retry);
  return options;
}

std::shared_ptr<const CamClient> make_cam_client(std::string url, std::shared_ptr<CamTransport> transport,
                                                 CamClientOptions options) {
  auto client = std::make_shared<CamClient>();
  // Must run before `url` is moved into configured_url on the next line; likewise the retry policy
  // is copied out before the options are moved.
  client->base_url = origin_of(url);
  client->configured_url = std::move(url);
  client->transport = std::move(transport);
  client->retry = options.retry();
  client->options = std::move(options);
  client->sleep = [](std::chrono::nanoseconds delay) { std::this_thread::sleep_for(delay); };
  client->idempotency_key = [] { return new_uuid_text(); };
  return client;
}

CamResult<std::string> path_segment(std::string_view id) {
  // The dots are unreserved, so the loop below would let "." and ".." through unchanged, and a URL
  // parser would then resolve them as steps in the path.
  if (id.empty() || id == "." || id == "..")
    return cam_fail(CamError::invalid("\"" + std::string(id) + "\" is not a project id"));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(id.size());
  for (const char c : id) {
    // Taken as unsigned because a negative char would index outside kHex below. Each byte of a
    // multi-byte character is encoded by itself: "é" in UTF-8 becomes "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

CamRequest new_request(const CamClient& client, std::string_view method, std::string path) {
  // No separator is added: base_url ends before the first "/", so `path` has to begin with its
  // own.
  return CamRequest{client.base_url + path, {{"Accept", "application/json"}}, std::nullopt, method};
}

CamResult<CamRequest> json_request(const CamClient& client, std::string_view method, std::string path,
                                   const std::optional<ordered_json>& body) {
  CamRequest request = new_request(client, method, std::move(path));
  if (body) {
    Result<std::string> text = api_model::json_value_text(*body);
    if (!text) return cam_fail(CamError::invalid("failed to serialise request body: " + text.error().message));
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(*text);
  }
  // The key is made once, here, and not in execute, so that all attempts of one write carry the
  // same one.
  Result<std::string> key = client.idempotency_key ? client.idempotency_key() : new_uuid_text();
  if (!key) return cam_fail(CamError::invalid("could not retrieve random bytes for uuid: " + key.error().message));
  request.headers.emplace_back("Idempotency-Key", std::move(*key));
  return request;
}

CamResult<CamAnswer> execute(const CamClient& client, const CamRequest& request) {
  std::string last_error;
  // With three attempts the default waits are 100 ms and 200 ms, with none after the last failure.
  // With zero attempts nothing is sent and the error's text ends after "request failed: ".
  for (std::uint32_t attempt = 0; attempt < client.retry.attempts; ++attempt) {
    Result<CamAnswer> answer = client.transport->send(request);
    if (answer) return std::move(*answer);
    last_error = answer.error().message;
    if (attempt + 1 < client.retry.attempts) {
      const std::chrono::nanoseconds delay = client.retry.backoff ? client.retry.backoff(attempt) : default_backoff(attempt);
      // A backoff of zero or less tries again at once, without calling the sleep hook.
      if (delay <= std::chrono::nanoseconds::zero()) continue;
      if (client.sleep)
        client.sleep(delay);
      else
        std::this_thread::sleep_for(delay);
    }
  }
  return cam_fail(CamError::api(
      CamApiError{ErrorDto{"internal", "request failed: " + last_error, std::nullopt, std::nullopt}, 0}));
}

bool is_success(const CamAnswer& answer) { return answer.status >= 200 && answer.status <= 299; }

CamResult<std::optional<std::int64_t>> write_for_revision(const CamClient& client, std::string_view method,
                                                          std::string path, const std::optional<ordered_json>& body) {
  KOLVO_TRY(CamRequest request, json_request(client, method, std::move(path), body));
  KOLVO_TRY(CamAnswer answer, execute(client, request));
  if (!is_success(answer)) return cam_fail(error_from_response(answer));
  // An empty body is a success without a revision, which callers can tell from a body that lacks
  // the member and reads as 0.
  if (answer.body.empty()) return std::optional<std::int64_t>();
  Result<RevisionAck> ack = decode_cam_text(revision_ack_spec(), answer.body);
  if (!ack) return cam_fail(malformed_response_error(answer.status, ack.error().message));
  return std::optional<std::int64_t>(ack->revision);
}

}  // namespace kolvo::cam_client
