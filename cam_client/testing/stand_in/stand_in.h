// A stand-in for the CAM application, for tests: plain HTTP on 127.0.0.1 (port
// 0 unless told), one request per connection, answering the calls a job send
// makes from a store of projects (each an ordered JSON state with a revision
// counter; writes answer {"revision":N}). Tests may script raw answers per
// route, drop the next connections unanswered, delay an answer, and read the
// log of every request as received. It reads and writes JSON by itself,
// never through the client's readers, so that a fault there cannot cancel
// out. One thread, joined by stop() or the destructor; every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace kolvo::cam_client::testing {

struct ScriptedAnswer {
  std::string raw;                       // the answer's bytes exactly as sent
  std::chrono::milliseconds delay{0};    // waited before sending them
  bool repeat = false;                   // given again and again, never used up
};

// "HTTP/1.1 {status} X", the headers in order, Content-Length and
// "Connection: close", then the body.
ScriptedAnswer http_answer(int status, std::string body = {},
                           std::vector<std::pair<std::string, std::string>> headers = {});

struct LoggedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
};

class CamStandIn {
 public:
  static Result<std::unique_ptr<CamStandIn>> start(std::uint16_t port = 0);
  ~CamStandIn();
  CamStandIn(const CamStandIn&) = delete;
  CamStandIn& operator=(const CamStandIn&) = delete;

  std::uint16_t port() const;
  std::string url() const;  // "http://127.0.0.1:{port}"
  // Answers for "METHOD target" (the target as received), used in turn
  // before the store is asked.
  void script(const std::string& method, const std::string& target, std::vector<ScriptedAnswer> answers);
  // The next `count` connections are closed once their request is read.
  void drop_next(int count);
  std::vector<LoggedRequest> log() const;
  // Appends an operation to a stored project, its revision counted up.
  bool add_operation(const std::string& project_id, nlohmann::ordered_json operation);
  // A stored project's state, or null.
  nlohmann::ordered_json project(const std::string& project_id) const;
  void stop();

  struct State;

 private:
  explicit CamStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kolvo::cam_client::testing
