// The CAM client's one transport: each send is one libcurl easy handle (so
// concurrent sends share nothing), with both time-outs, no redirects, no
// proxy, only http and https. Headers go out in the request's order; the
// answer's header names come back lower case, grouped by name in order of
// first appearance, a value holding anything but visible ASCII or a tab left
// out. The body is read whole up to a cap and must be UTF-8.
#pragma once

#include <cstddef>
#include <optional>

#include "base/duration.h"
#include "cam_client/rest/client.h"

namespace kolvo::cam_client {

inline constexpr std::size_t kMaxAnswerBytes = std::size_t{256} << 20;

class AgentTransport final : public CamTransport {
 public:
  // No request time-out: no overall limit on one exchange.
  AgentTransport(Duration connect_timeout, std::optional<Duration> request_timeout,
                 std::size_t max_body_bytes = kMaxAnswerBytes);
  Result<CamAnswer> send(const CamRequest& request) override;

 private:
  Duration connect_timeout_;
  std::optional<Duration> request_timeout_;
  std::size_t max_body_bytes_;
};

// A client over an AgentTransport configured by the options.
std::shared_ptr<const CamClient> make_agent_client(std::string url, CamClientOptions options);

}  // namespace kolvo::cam_client
