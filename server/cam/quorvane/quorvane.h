// The server's gateway to the CAM application Quorvane: its base address
// and the shared flag that keeps the gateway quiet. What the gateway sends
// and receives comes with the CAM routes.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace kolvo::server {

// Plain HTTP on this machine, the CAM application's own port.
inline constexpr std::string_view kDefaultQuorvaneUrl = "http://127.0.0.1:8787";

struct QuorvaneGateway {
  std::string url;  // the base address, as configured
  std::shared_ptr<std::atomic<bool>> silent = std::make_shared<std::atomic<bool>>(false);
};

// KOLVO_QUORVANE_URL when it is set, valid UTF-8 and not blank after
// trimming (its value as set, blanks kept); the default otherwise.
std::string quorvane_url_from_environment();

}  // namespace kolvo::server
