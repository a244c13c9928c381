// A stand-in CAM application on a loopback port with a real client of it,
// for the tests of the event stream and the project replica.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "cam_client/rest/agent_transport.h"
#include "cam_client/rest/calls.h"
#include "cam_client/subscription/subscription.h"
#include "cam_client/testing/stand_in/stand_in.h"

namespace kolvo::cam_client::testing {

struct StandInFixture {
  std::unique_ptr<CamStandIn> stand_in;
  std::shared_ptr<const CamClient> client;
  std::string project;  // made by start_stand_in
};

inline std::unique_ptr<StandInFixture> start_stand_in(std::optional<Duration> reconcile = std::nullopt,
                                                      std::optional<Duration> await = Duration{20, 0}) {
  auto fixture = std::make_unique<StandInFixture>();
  Result<std::unique_ptr<CamStandIn>> stand_in = CamStandIn::start();
  EXPECT_TRUE(stand_in) << stand_in.error().message;
  if (!stand_in) return nullptr;
  fixture->stand_in = std::move(*stand_in);
  CamRetryPolicy retry;
  retry.attempts = 2;
  retry.backoff = [](std::uint32_t) { return std::chrono::milliseconds(20); };
  CamResult<CamClientOptions> options = check_client_options(Duration{10, 0}, Duration{5, 0}, await, retry, reconcile);
  EXPECT_TRUE(options);
  fixture->client = make_agent_client(fixture->stand_in->url(), *options);
  CamResult<ProjectDto> created = create_project(*fixture->client, "Lid");
  EXPECT_TRUE(created) << (created ? "" : created.error().text());
  if (created) fixture->project = created->id;
  return fixture;
}

// Short pauses, so that reconnects come quickly.
inline SubscriptionTuning quick_tuning() {
  SubscriptionTuning tuning;
  tuning.ack_timeout = std::chrono::seconds(3);
  tuning.backoff = [](std::uint32_t) { return std::chrono::milliseconds(50); };
  return tuning;
}

// Polls `done` every 10 ms for at most `limit`.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline std::size_t thread_count() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// The operation a script adds: top level, numbered.
inline nlohmann::ordered_json numbered_operation(int n) {
  return {{"id", "op" + std::to_string(n)}, {"type", "profile"}, {"name", "Profile " + std::to_string(n)}};
}

}  // namespace kolvo::cam_client::testing
