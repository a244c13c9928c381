// The client of the CAM application's HTTP API: how one request is put
// together, sent with a bounded number of attempts over a transport, and its
// answer judged. Only transport failures are tried again (each attempt of a
// call carries the same Idempotency-Key); an answer, whatever its status, is
// never sent twice. Every call blocks its caller's thread and holds no lock;
// the client itself never changes once built, so any number of threads may
// share it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/duration.h"
#include "cam_client/decode/cam_record.h"
#include "cam_client/rest/cam_error.h"

namespace kolvo::cam_client {

struct CamRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in order
  std::optional<std::string> body;
  std::string_view method;  // "GET", "POST", …
};

// Performs one HTTP exchange: an answer for every response that arrives,
// whatever its status, or the failure's text. Must take concurrent sends.
class CamTransport {
 public:
  virtual ~CamTransport() = default;
  virtual Result<CamAnswer> send(const CamRequest& request) = 0;
};

using Backoff = std::function<std::chrono::nanoseconds(std::uint32_t failed_attempt)>;

// 100 ms × 2^min(n, 16) after failed attempt n, never more than 2 s.
std::chrono::nanoseconds default_backoff(std::uint32_t failed_attempt);

struct CamRetryPolicy {
  std::uint32_t attempts = 3;  // tries of one request, not repeats
  Backoff backoff = default_backoff;
};

// The settings a client is built from; made only by check_client_options.
class CamClientOptions {
 public:
  // 120 s, 5 s, 10 s, no reconcile interval, three attempts.
  static CamClientOptions defaults();
  const std::optional<Duration>& request_timeout() const { return request_timeout_; }
  const Duration& connect_timeout() const { return connect_timeout_; }
  const std::optional<Duration>& replica_await_timeout() const { return replica_await_timeout_; }
  const std::optional<Duration>& reconcile_interval() const { return reconcile_interval_; }
  const CamRetryPolicy& retry() const { return retry_; }

 private:
  friend CamResult<CamClientOptions> check_client_options(std::optional<Duration>, Duration, std::optional<Duration>,
                                                          CamRetryPolicy, std::optional<Duration>);
  CamClientOptions() = default;
  std::optional<Duration> request_timeout_;
  Duration connect_timeout_;
  std::optional<Duration> replica_await_timeout_;
  std::optional<Duration> reconcile_interval_;
  CamRetryPolicy retry_;
};

// Refuses a zero duration with `Invalid`, the first in this order:
// "requestTimeout must be positive when set, got: 0ns", "connectTimeout must
// be positive, got: 0ns", then replicaAwaitTimeout and reconcileInterval as
// the first. An absent optional duration is never refused.
CamResult<CamClientOptions> check_client_options(std::optional<Duration> request_timeout, Duration connect_timeout,
                                                 std::optional<Duration> replica_await_timeout, CamRetryPolicy retry,
                                                 std::optional<Duration> reconcile_interval);

struct CamClient {
  std::string configured_url;
  std::string base_url;  // origin_of(configured_url)
  std::shared_ptr<CamTransport> transport;
  CamRetryPolicy retry;
  CamClientOptions options = CamClientOptions::defaults();
  // How the client waits between attempts and makes idempotency keys (when
  // empty: sleeping on the calling thread, fresh random UUIDs); the tests put
  // recorders here.
  std::function<void(std::chrono::nanoseconds)> sleep;
  std::function<Result<std::string>()> idempotency_key;
};

// A client of the application at `url`, over `transport`, with the options'
// retry policy, sleeping on the calling thread and keying writes with fresh
// random version-4 UUIDs.
std::shared_ptr<const CamClient> make_cam_client(std::string url, std::shared_ptr<CamTransport> transport,
                                                 CamClientOptions options);

// One id as a path segment: every byte but the RFC 3986 unreserved ones
// (letters, digits, "-", ".", "_", "~") percent-encoded ("p 1" → "p%201",
// "a/b?c" → "a%2Fb%3Fc"), so that an id never changes the request. An empty
// id, "." and ".." name no project and are refused with `Invalid`.
CamResult<std::string> path_segment(std::string_view id);

// base URL + path, verbatim, with ("Accept", "application/json").
CamRequest new_request(const CamClient& client, std::string_view method, std::string path);
// A write: new_request, then with a body its compact text and ("Content-Type",
// "application/json"), then ("Idempotency-Key", a fresh key). A body that does
// not write fails "failed to serialise request body: {}", a key that cannot be
// made "could not retrieve random bytes for uuid: {}", both `Invalid`, and
// nothing is sent.
CamResult<CamRequest> json_request(const CamClient& client, std::string_view method, std::string path,
                                   const std::optional<ordered_json>& body);
// Sends with the retry policy; after the last failed attempt (or with none)
// an `Api` error of status 0, code "internal", "request failed: {last text}".
CamResult<CamAnswer> execute(const CamClient& client, const CamRequest& request);
// A write answering the revision it produced: none for an empty body.
CamResult<std::optional<std::int64_t>> write_for_revision(const CamClient& client, std::string_view method,
                                                          std::string path, const std::optional<ordered_json>& body);

bool is_success(const CamAnswer& answer);
// A 2xx answer's body as the record: an empty body fails `Protocol` "the
// server answered with an empty body"; one that does not read is
// malformed_response_error with the status.
template <class R>
CamResult<R> read_answer_record(const CamRecordSpec<R>& spec, const CamAnswer& answer) {
  if (!is_success(answer)) return cam_fail(error_from_response(answer));
  if (answer.body.empty()) return cam_fail(CamError::protocol("the server answered with an empty body"));
  Result<R> record = decode_cam_text(spec, answer.body);
  if (!record) return cam_fail(malformed_response_error(answer.status, record.error().message));
  return std::move(*record);
}

}  // namespace kolvo::cam_client
