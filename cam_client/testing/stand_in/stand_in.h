// A stand-in for the CAM application, for tests: plain HTTP on 127.0.0.1 (port
// 0 unless told), one request per connection, answering the calls a job send
// makes from a store of projects (each a ProjectModel with the log of the
// events it announced; writes answer {"revision":N}; a group or a batch of
// operations announces one ".created" event per entity, each at its own
// revision, and a batch answers the last), and its WebSocket event
// stream at /v1/events (subscribe and its ack with the project's revision,
// resync replaying the log above "since_revision", unsubscribe, pongs read).
// Tests may script raw answers per route, drop the next connections
// unanswered, delay an answer, read the log of every request as received,
// edit a project as a user of the application would, and upset the event
// stream: drop, repeat or hold back events, send a snapshot, close the
// streams with or without a code, cut them, leave subscribes unanswered or
// answer them with an error frame. It reads and writes JSON by itself, never
// through the client's readers, so that a fault there cannot cancel out. Two
// threads (HTTP, event streams), joined by stop() or the destructor; every
// wait is bounded.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "cam_client/testing/stand_in/model.h"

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
  // Requests whose body is longer than `bytes` are answered 413
  // "payload_too_large" (after the scripts, before the store); none: no limit.
  void limit_bodies(std::optional<std::size_t> bytes);
  // The next `count` connections are closed once their request is read.
  void drop_next(int count);
  std::vector<LoggedRequest> log() const;
  // Appends an operation to a stored project, its revision counted up.
  bool add_operation(const std::string& project_id, nlohmann::ordered_json operation);
  // A stored project's state, or null.
  nlohmann::ordered_json project(const std::string& project_id) const;
  // One edit of a stored project, its event logged and announced; none when
  // there is no such project.
  std::optional<ModelEvent> edit(const std::string& project_id,
                                 const std::function<ModelEvent(ProjectModel&)>& change);
  // The library's four lists ("machines", "tools", "materials",
  // "tool_presets"), as GET answers them: a fixture of two machines with pin
  // rows and tool tables, ten tools, four materials and three presets.
  nlohmann::ordered_json library() const;
  // One library change announced as "library.{kind}.{action}" to the
  // library channel: an upsert replaces the entry of its id or appends it
  // (data {kind: entry}); the action "deleted" removes every entry of that
  // id (data {"{kind}_id": id}). False for a kind of no list.
  bool edit_library(const std::string& kind, const std::string& action, const nlohmann::ordered_json& entry);
  // Every event a stored project announced, in order.
  std::vector<ModelEvent> events(const std::string& project_id) const;
  void stop();

  // How toolpath jobs end: the status reads "generating" for the first
  // `polls` reads after a job starts, then "ready", or "failed" (with the
  // error text when given); `Never` keeps it generating. Each job announces
  // "toolpath.job.started" and, at its end, "toolpath.job.completed" or
  // "toolpath.job.failed" to the project's followers.
  struct ToolpathKnobs {
    enum class End : std::uint8_t { Ready, Failed, Never };
    int polls = 0;
    End end = End::Ready;
    std::optional<std::string> error;
  };
  void toolpath_jobs(ToolpathKnobs knobs);
  // The G-code programs the last export of that project gave, by name.
  std::vector<std::pair<std::string, std::string>> exported_programs(const std::string& project_id) const;
  // Every project closed so far, in the order closed, with its state then.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> closed_projects() const;
  // The SVG texts every import received, in order.
  std::vector<std::string> imported_svgs() const;

  // The event stream's knobs. Each counted one applies to the next events or
  // subscribes, whatever project they belong to.
  void drop_events(int count);    // announced and logged, never sent
  void repeat_events(int count);  // sent twice in a row
  // While held, events wait in order; releasing sends them.
  void hold_events(bool held);
  // The write routes' events go out after their answer (else before it).
  void announce_after_answer(bool after);
  void ignore_subscribes(int count);       // no ack
  void refuse_subscribes(int count);       // an "error" frame in place of the ack
  // A "project.snapshot" event carrying the project's whole state at its
  // present revision (not logged).
  bool send_snapshot(const std::string& project_id);
  // Every open stream closed with this code, or with a Close frame that
  // carries none.
  void close_event_streams(std::optional<std::uint16_t> code);
  // Every open stream's socket closed without a Close frame.
  void abort_event_streams();
  // The first `count` events announced while answering the next request
  // whose target ends with `call` are dropped (logged, never sent).
  void drop_events_in(const std::string& call, int count);
  // Every open stream is cut, as abort_event_streams, right after the next
  // answer to a request whose target ends with `call`.
  void abort_event_streams_after(const std::string& call);
  // A ping to every open stream, its "ts" the value given (any JSON value),
  // or without "ts" when none.
  void ping_event_streams(std::optional<nlohmann::ordered_json> ts);
  // The streams open now, and the subscribe frames received so far.
  int open_event_streams() const;
  int subscribes_received() const;
  // Every text frame the clients sent, as received.
  std::vector<std::string> event_stream_frames() const;

  struct State;

 private:
  explicit CamStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kolvo::cam_client::testing
