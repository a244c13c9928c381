// The two event streams over real WebSockets on the whole route table: the
// project's WebSocket client and python3-websockets as peers, raw TCP for
// broken upgrades and for a client that never reads; the first frames, the
// closing frame, the deferred close, queue overflow and the stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/router/event_streams.h"
#include "server/router/router.h"
#include "server/safety/safety.h"
#include "server/specs/documents.h"
#include "server/tests/test_server.h"
#include "service/outbox/outbox.h"
#include "service/tests/record.h"
#include "service/ws_client.h"
#include "tests/support/run_command.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace event_streams_test {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using service::testing::Record;
using testing::http_call;
using testing::HttpAnswer;
using testing::HttpCall;

PackChoice empty_choice(const std::string& folder) {
  return PackChoice{folder + "/packs.toml", std::make_shared<DisabledPacks>()};
}

// One follower: every frame as "frame:{json}", then "close:{code}:{reason}" or "error:...".
struct Follower {
  Record record;
  std::shared_ptr<service::WsHandle> handle;

  std::vector<std::string> frames_of(const std::string& type) {
    std::vector<std::string> out;
    for (const std::string& entry : record.now())
      if (entry.rfind("frame:", 0) == 0 && json::parse(entry.substr(6))["type"] == type) out.push_back(entry.substr(6));
    return out;
  }
  // Waits (bounded) for an entry starting with `prefix`.
  std::optional<std::string> wait_entry(const std::string& prefix, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (std::size_t seen = 1;; ++seen) {
      for (const std::string& entry : record.now())
        if (entry.rfind(prefix, 0) == 0) return entry;
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      record.wait_for(record.now().size() + 1, 1s);
    }
  }
};

class EventStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testing::TempFolder>();
    const ConfigPaths paths{folder_->path() + "/library.toml", folder_->path() + "/kolvo.toml"};
    Result<ServerParts> parts = build_server_parts(paths, empty_choice(folder_->path()), std::nullopt);
    ASSERT_TRUE(parts) << parts.error().message;
    parts_ = std::make_unique<ServerParts>(std::move(*parts));
    parts_->events->set_ping_every(200ms);
    RouteTable table = build_router(*parts_);
    ServeConfig config;
    config.port = 0;
    config.host = "127.0.0.1";
    config.outermost = safety_check(table.index());
    config.stream_write_timeout = 1000ms;
    config.stop_grace = 3000ms;
    configure(config);
    server_ = std::make_unique<testing::TestServer>(std::move(table).into_router(), std::move(config));
  }
  virtual void configure(ServeConfig&) {}
  void TearDown() override { server_.reset(); }

  std::string ws_url(const std::string& path) const {
    return "ws://127.0.0.1:" + std::to_string(server_->port()) + path;
  }
  std::unique_ptr<Follower> follow(const std::string& path) {
    auto follower = std::make_unique<Follower>();
    service::WsHandlers handlers;
    Record* record = &follower->record;
    handlers.on_frame = [record](json value) -> std::optional<std::string> {
      record->add("frame:" + value.dump());
      return std::nullopt;
    };
    handlers.on_close = [record](std::uint16_t code, std::string reason) {
      record->add("close:" + std::to_string(code) + ":" + reason);
    };
    handlers.on_error = [record](std::string message) { record->add("error:" + message); };
    auto handle = service::WsClient::create(ws_url(path), 10s)->connect(std::move(handlers));
    EXPECT_TRUE(handle) << handle.error().message;
    if (handle) follower->handle = std::move(*handle);
    return follower;
  }
  HttpAnswer call(std::string method, const std::string& path, std::vector<std::string> headers = {}) {
    Result<HttpAnswer> answer =
        http_call(HttpCall{.method = std::move(method), .url = server_->url(path), .headers = std::move(headers)});
    EXPECT_TRUE(answer);
    return answer ? std::move(*answer) : HttpAnswer{};
  }
  std::string create() {
    const HttpAnswer created = call("POST", "/designs");
    EXPECT_EQ(created.status, 201);
    return json::parse(created.body)["id"];
  }
  bool wait_followers(const std::string& id, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (parts_->events->follower_count(id) != count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  std::unique_ptr<testing::TempFolder> folder_;
  std::unique_ptr<ServerParts> parts_;
  std::unique_ptr<testing::TestServer> server_;
};

// A raw request on a fresh TCP connection: the answer's head and body (by
// its Content-Length), read for at most 2 s.
std::string raw_exchange(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "";
  }
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  timeval wait{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char chunk[4096];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
    answer.append(chunk, static_cast<std::size_t>(n));
    const std::size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    std::size_t length = 0;
    const std::size_t field = answer.find("Content-Length: ");
    if (field != std::string::npos && field < head_end) length = std::stoul(answer.substr(field + 16));
    if (answer.size() >= head_end + 4 + length) break;
  }
  ::close(fd);
  return answer;
}

// A client that upgrades and then reads nothing, with a tiny receive buffer,
// until told to go.
class SilentClient {
 public:
  SilentClient(std::uint16_t port, const std::string& request) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int buffer = 1024;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      (void)::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
  }
  ~SilentClient() { ::close(fd_); }

 private:
  int fd_ = -1;
};

// The names of this process's threads as the system has them (15 bytes at most).
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

std::size_t threads_named(std::string_view prefix) {
  std::size_t count = 0;
  for (const std::string& name : thread_names()) count += name.starts_with(prefix) ? 1 : 0;
  return count;
}

// A WebSocket client on a plain blocking socket, with no thread of its own:
// it makes the handshake and afterwards reads only when asked.
class RawFollower {
 public:
  RawFollower(std::uint16_t port, const std::string& request) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval wait{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    (void)::send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
    while (received_.find("\r\n\r\n") == std::string::npos && receive()) {
    }
    const std::size_t end = received_.find("\r\n\r\n");
    upgraded_ = end != std::string::npos && received_.starts_with("HTTP/1.1 101 ");
    if (end != std::string::npos) received_.erase(0, end + 4);
  }
  ~RawFollower() { ::close(fd_); }
  RawFollower(const RawFollower&) = delete;
  RawFollower& operator=(const RawFollower&) = delete;

  bool upgraded() const { return upgraded_; }
  // The first frame's Close code and reason, when the first frame is a Close.
  std::optional<std::pair<std::uint16_t, std::string>> close_frame() {
    while (received_.size() < 2 && receive()) {
    }
    if (received_.size() < 2 || static_cast<unsigned char>(received_[0]) != 0x88) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(received_[1]) & 0x7f;  // a Close holds at most 125 bytes
    while (received_.size() < 2 + length && receive()) {
    }
    if (received_.size() < 2 + length || length < 2) return std::nullopt;
    const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(received_[2]) << 8) |
                                                 static_cast<unsigned char>(received_[3]));
    return std::pair{code, received_.substr(4, length - 2)};
  }

 private:
  bool receive() {
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    received_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool upgraded_ = false;
  std::string received_;
};

// Sets the soft limit of open descriptors to `wanted` (within the hard
// limit; the server's start has raised it to the hard one) and puts it back
// on every exit.
class ScopedDescriptorLimit {
 public:
  explicit ScopedDescriptorLimit(rlim_t wanted) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    rlimit set = old_;
    set.rlim_cur = std::min(wanted, old_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &set);
  }
  ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
  rlim_t current() const {
    rlimit now{};
    ::getrlimit(RLIMIT_NOFILE, &now);
    return now.rlim_cur;
  }

 private:
  rlimit old_{};
};

std::string upgrade_request(const std::string& path, std::uint16_t port, const std::vector<std::string>& headers) {
  std::string text = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const std::string& header : headers) text += header + "\r\n";
  return text + "\r\n";
}

const std::vector<std::string> kGoodUpgrade = {"Connection: Upgrade", "Upgrade: websocket",
                                               "Sec-WebSocket-Version: 13",
                                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="};

TEST_F(EventStreams, MalformedUpgradesAreRefusedBeforeAnythingIsRegistered) {
  const std::string id = create();
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    const char* status;
  };
  const Case cases[] = {
      {"no key", {"Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 13"}, "HTTP/1.1 400"},
      {"version 12", {"Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 12",
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="}, "HTTP/1.1 426"},
      {"no upgrade header", {"Connection: Upgrade", "Sec-WebSocket-Version: 13",
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="}, "HTTP/1.1 400"},
      {"plain GET", {}, "HTTP/1.1 400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : {"/designs/" + id + "/events", std::string("/events")}) {
      const std::string answer = raw_exchange(server_->port(), upgrade_request(path, server_->port(), c.headers));
      EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer;
      EXPECT_EQ(answer.find("not_found"), std::string::npos);
    }
    EXPECT_EQ(parts_->events->follower_count(id), 0u);
  }
  // A foreign Origin is the safety layer's, on the upgrade too.
  std::vector<std::string> foreign = kGoodUpgrade;
  foreign.push_back("Origin: http://evil.example");
  const std::string refused = raw_exchange(server_->port(), upgrade_request("/events", server_->port(), foreign));
  EXPECT_EQ(refused.rfind("HTTP/1.1 403", 0), 0u) << refused;
}

TEST_F(EventStreams, UnknownIdsAnswer404BeforeTheUpgrade) {
  const std::string id = create();
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& [path, shown] : std::vector<std::pair<std::string, std::string>>{
           {"nothing", "nothing"}, {upper, upper}, {id + "%20", id + " "}}) {
    const HttpAnswer answer = call("GET", "/designs/" + path + "/events", kGoodUpgrade);
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, R"({"code":"not_found","message":"unknown design: )" + shown + R"("})");
  }
}

TEST_F(EventStreams, FollowersGetAFirstFrameEveryLaterOneAndTheClosingFrame) {
  const std::string id = create();
  auto first = follow("/designs/" + id + "/events");
  auto second = follow("/designs/" + id + "/events");
  for (Follower* f : {first.get(), second.get()}) {
    const std::optional<std::string> frame = f->wait_entry("frame:");
    ASSERT_TRUE(frame);
    const json value = json::parse(frame->substr(6));
    EXPECT_EQ(value["type"], "design-updated");
    EXPECT_EQ(value["id"], id);
    EXPECT_EQ(value["revision"], 0);
  }
  ASSERT_TRUE(wait_followers(id, 2));
  api_model::SheetSummary summary;
  parts_->events->design_updated(id, 7, summary);
  for (Follower* f : {first.get(), second.get()}) {
    ASSERT_TRUE(f->wait_entry(R"(frame:{"type":"design-updated","id":")" + id + R"(","revision":7)"));
  }
  // Replacing the design closes its streams after "design-closed".
  const std::string next = create();
  for (Follower* f : {first.get(), second.get()}) {
    ASSERT_TRUE(f->wait_entry("close:")) << f->record.now().size();
    const std::vector<std::string> entries = f->record.now();
    EXPECT_EQ(entries.back(), "close:1000:the design closed");
    EXPECT_EQ(entries[entries.size() - 2], R"(frame:{"type":"design-closed","id":")" + id + R"("})");
  }
  EXPECT_TRUE(wait_followers(id, 0));
}

// A design replaced between its stream's upgrade and the stream's start: the
// stream still ends on "design-closed", as one started earlier does. Closed
// without it, a client takes the drop for a lost connection and tries again
// for a design that is gone.
TEST_F(EventStreams, AStreamStartedAfterItsDesignWasReplacedGetsTheClosingFrame) {
  const std::string id = create();
  service::Request request;
  request.method = "GET";
  request.path = "/designs/" + id + "/events";
  for (const std::string& line : kGoodUpgrade) {
    const std::size_t colon = line.find(": ");
    request.headers.push_back({line.substr(0, colon), line.substr(colon + 2)});
  }
  request.captures["id"] = id;
  service::Response answer = design_events(parts_->events, parts_->registry, request);
  ASSERT_EQ(answer.status, 101) << answer.body;
  ASSERT_TRUE(answer.upgrade);
  create();  // replaces the design before the stream starts
  const std::shared_ptr<service::Outbox> outbox = service::Outbox::start_pulled([] {});
  answer.upgrade->start(outbox);
  // The frame goes first, and the connection closes after it (closing_type).
  EXPECT_EQ(outbox->take_close(), std::nullopt);
  EXPECT_EQ(outbox->take_frame(), std::optional<std::string>(R"({"type":"design-closed","id":")" + id + R"("})"));
  EXPECT_EQ(answer.upgrade->closing_type, std::optional<std::string>("design-closed"));
  answer.upgrade->finish();
  EXPECT_EQ(parts_->events->follower_count(id), 0u);
}

TEST_F(EventStreams, TheGlobalStreamFollowsTheOpenDesign) {
  auto global = follow("/events");
  ASSERT_TRUE(global->wait_entry("frame:"));
  EXPECT_EQ(global->record.now().front(), R"(frame:{"type":"current-design-changed","id":null})");
  const std::string id = create();
  ASSERT_TRUE(global->wait_entry(R"(frame:{"type":"current-design-changed","id":")" + id));
  auto late = follow("/events");
  ASSERT_TRUE(late->wait_entry("frame:"));
  EXPECT_EQ(late->record.now().front(), R"(frame:{"type":"current-design-changed","id":")" + id + R"("})");
  // Pings keep coming; the connection stays open.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(late->wait_entry("close:", 0s), std::nullopt);
}

TEST_F(EventStreams, ACloseWaitsForTheLastFollower) {
  auto global = follow("/events");
  const std::string id = create();
  auto follower = follow("/designs/" + id + "/events");
  ASSERT_TRUE(follower->wait_entry("frame:"));
  ASSERT_TRUE(wait_followers(id, 1));
  // Accepted, not done: the answer does not say closed while it stays open.
  EXPECT_EQ(call("DELETE", "/designs/" + id).status, 202);
  EXPECT_EQ(call("GET", "/designs/" + id).status, 200);  // still open
  follower->handle->close();
  ASSERT_TRUE(wait_followers(id, 0));
  ASSERT_TRUE(global->wait_entry(R"(frame:{"type":"current-design-changed","id":null})"));
  EXPECT_EQ(call("GET", "/designs/current").status, 404);
}

TEST_F(EventStreams, AClientThatNeverReadsIsClosedAndOthersLoseNothing) {
  const std::string id = create();
  auto reader = follow("/designs/" + id + "/events");
  ASSERT_TRUE(reader->wait_entry("frame:"));
  SilentClient silent(server_->port(), upgrade_request("/designs/" + id + "/events", server_->port(), kGoodUpgrade));
  ASSERT_TRUE(wait_followers(id, 2));
  api_model::SheetSummary summary;
  summary.back_boards.assign(200, 1);  // a frame of about a kilobyte
  constexpr int kFrames = 3000;
  for (int revision = 1; revision <= kFrames; ++revision) {
    parts_->events->design_updated(id, revision, summary);
    if (revision % 100 == 0) {  // paced to the reader, so only the silent client falls 256 frames behind
      ASSERT_TRUE(reader->wait_entry(R"(frame:{"type":"design-updated","id":")" + id + R"(","revision":)" +
                                     std::to_string(revision) + ","));
    }
  }
  // The silent client's loop ends within the write time-out; the reader has every frame.
  EXPECT_TRUE(wait_followers(id, 1));
  ASSERT_TRUE(reader->wait_entry(R"(frame:{"type":"design-updated","id":")" + id + R"(","revision":)" +
                                 std::to_string(kFrames) + ","));
  int expected = 1;
  for (const std::string& frame : reader->frames_of("design-updated")) {
    const int revision = json::parse(frame)["revision"];
    if (revision == 0) continue;
    EXPECT_EQ(revision, expected++);
  }
  EXPECT_EQ(expected, kFrames + 1);
}

TEST_F(EventStreams, FiftyClientsLoseNoFrame) {
  const std::string id = create();
  std::vector<std::unique_ptr<Follower>> design_followers, global_followers;
  std::vector<std::thread> connecting;
  std::mutex joined;
  for (int i = 0; i < 50; ++i) {
    connecting.emplace_back([&, i] {
      auto follower = follow(i % 2 == 0 ? "/designs/" + id + "/events" : "/events");
      std::lock_guard lock(joined);
      (i % 2 == 0 ? design_followers : global_followers).push_back(std::move(follower));
    });
  }
  for (std::thread& t : connecting) t.join();
  for (auto& f : design_followers) ASSERT_TRUE(f->wait_entry("frame:"));
  for (auto& f : global_followers) ASSERT_TRUE(f->wait_entry("frame:"));
  ASSERT_TRUE(wait_followers(id, 25));
  // 200 revisions from another thread, progress in between (replaced in a
  // queue that falls behind, so never counted).
  std::thread editor([&] {
    api_model::SheetSummary summary;
    for (int revision = 1; revision <= 200; ++revision) {
      parts_->events->design_progress(id, "nest", static_cast<std::size_t>(revision), 200);
      parts_->events->design_updated(id, revision, summary);
    }
  });
  editor.join();
  for (auto& f : design_followers) {
    ASSERT_TRUE(f->wait_entry(R"(frame:{"type":"design-updated","id":")" + id + R"(","revision":200,)", 30s));
    int last = 0;  // the first frame (revision 0) comes first here: nothing was raised before it
    std::size_t count = 0;
    for (const std::string& frame : f->frames_of("design-updated")) {
      const int revision = json::parse(frame)["revision"];
      if (count++ > 0) {
        EXPECT_GT(revision, last);
      }
      last = revision;
    }
    EXPECT_EQ(count, 201u);
  }
  // Two more opens: every global client ends on the open design.
  create();
  const std::string last_open = create();
  const std::string current = json::parse(call("GET", "/designs/current").body)["id"];
  EXPECT_EQ(current, last_open);
  for (auto& f : global_followers) {
    ASSERT_TRUE(f->wait_entry(R"(frame:{"type":"current-design-changed","id":")" + current, 30s));
    EXPECT_EQ(f->frames_of("current-design-changed").back(),
              R"({"type":"current-design-changed","id":")" + current + R"("})");
  }
}

TEST_F(EventStreams, StopClosesEveryStreamGoingAway) {
  const std::string id = create();
  std::vector<std::unique_ptr<Follower>> followers;
  for (int i = 0; i < 50; ++i) followers.push_back(follow(i % 2 == 0 ? "/events" : "/designs/" + id + "/events"));
  for (auto& f : followers) ASSERT_TRUE(f->wait_entry("frame:"));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(server_->stop());
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 60s);  // a hang guard: the close frames below tell the rest
  for (auto& f : followers) {
    const std::optional<std::string> closed = f->wait_entry("close:");
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "close:1001:the server is stopping");
  }
  EXPECT_EQ(parts_->events->follower_count(id), 0u);
}

// A thousand followers are served by the server's own threads, and the one
// past the limit is upgraded and closed with the code the AsyncAPI document
// names for it.
TEST_F(EventStreams, AThousandFollowersShareTheServersThreadsAndOneMoreIsRefused) {
  constexpr std::size_t kLimit = 1000;  // the server's default
  ScopedDescriptorLimit descriptors(4 * kLimit + 256);
  ASSERT_GE(descriptors.current(), 2 * kLimit + 128) << "two descriptors per follower: the client's and the server's";
  const std::string id = create();
  const std::size_t threads_before = thread_names().size();
  const std::string request = upgrade_request("/designs/" + id + "/events", server_->port(), kGoodUpgrade);
  std::vector<std::unique_ptr<RawFollower>> followers;
  for (std::size_t i = 0; i < kLimit; ++i) {
    followers.push_back(std::make_unique<RawFollower>(server_->port(), request));
    ASSERT_TRUE(followers.back()->upgraded()) << "follower " << i;
  }
  ASSERT_TRUE(wait_followers(id, kLimit));
  EXPECT_EQ(threads_named("outbox-drainer"), 0u);
  EXPECT_LT(thread_names().size(), threads_before + 8) << "the followers share the server's threads";

  RawFollower extra(server_->port(), request);
  ASSERT_TRUE(extra.upgraded());
  const auto closed = extra.close_frame();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->first, 1013);
  EXPECT_EQ(closed->second, "the server follows at most 1000 event streams");
  EXPECT_NE(asyncapi_document().find("closed at once with 1013"), std::string::npos);
  EXPECT_EQ(parts_->events->follower_count(id), kLimit);
}

// The usual desktop soft limit is far below what the server's own bounds
// allow: its start raises the soft limit to the hard one.
TEST(ServerStart, RaisesTheSoftLimitOfOpenFilesToTheHardOne) {
  ScopedDescriptorLimit descriptors(512);
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  ASSERT_EQ(before.rlim_cur, std::min<rlim_t>(512, before.rlim_max));
  testing::TestServer server;
  rlimit after{};
  ::getrlimit(RLIMIT_NOFILE, &after);
  EXPECT_EQ(after.rlim_cur, after.rlim_max);
  EXPECT_EQ(after.rlim_max, before.rlim_max);
}

// Under the usual desktop soft limit of 1,024 open files a thousand
// followers (two descriptors each here: the client's and the server's) would
// take every descriptor, and the server could accept nothing more. Followers
// are refused with 1013 while the server still has descriptors for its work:
// it goes on answering, however many more come, and admits again once some
// leave.
TEST_F(EventStreams, FollowersAreRefusedBeforeTheServerRunsOutOfDescriptors) {
  const std::string id = create();
  const std::string request = upgrade_request("/designs/" + id + "/events", server_->port(), kGoodUpgrade);
  ScopedDescriptorLimit descriptors(1024);
  ASSERT_EQ(descriptors.current(), 1024u) << "the hard limit is below the usual soft one";
  std::vector<std::unique_ptr<RawFollower>> followers;
  std::optional<std::pair<std::uint16_t, std::string>> refused;
  // An admitted follower's first frame is the design's; a refused one's, the Close.
  for (std::size_t i = 0; i < 1000 && !refused; ++i) {
    auto follower = std::make_unique<RawFollower>(server_->port(), request);
    ASSERT_TRUE(follower->upgraded()) << "follower " << i << ": the server no longer answers";
    refused = follower->close_frame();
    if (!refused) followers.push_back(std::move(follower));
  }
  ASSERT_TRUE(refused) << "a thousand followers within 1,024 descriptors";
  EXPECT_EQ(refused->first, 1013);
  EXPECT_EQ(refused->second, "the server keeps its last file descriptors for the design's work");
  EXPECT_GT(followers.size(), 100u) << "the reserve leaves room for followers";
  ASSERT_TRUE(wait_followers(id, followers.size()));

  // However many more come, each is answered, and so is every request.
  for (int more = 0; more < 200; ++more) {
    RawFollower extra(server_->port(), request);
    ASSERT_TRUE(extra.upgraded()) << "extra follower " << more;
    const auto closed = extra.close_frame();
    ASSERT_TRUE(closed) << "extra follower " << more;
    EXPECT_EQ(closed->first, 1013);
  }
  const std::unique_ptr<Follower> client = follow("/designs/" + id + "/events");
  const std::optional<std::string> client_closed = client->wait_entry("close:");
  ASSERT_TRUE(client_closed);
  EXPECT_EQ(*client_closed, "close:1013:the server keeps its last file descriptors for the design's work");
  EXPECT_EQ(call("GET", "/health").status, 200);
  EXPECT_EQ(call("GET", "/designs/" + id).status, 200);
  EXPECT_EQ(parts_->events->follower_count(id), followers.size());
  EXPECT_NE(asyncapi_document().find("fewer free file descriptors"), std::string::npos);

  // Once some leave, followers are admitted again.
  followers.resize(followers.size() - 50);
  ASSERT_TRUE(wait_followers(id, followers.size()));
  const std::unique_ptr<Follower> admitted = follow("/designs/" + id + "/events");
  EXPECT_TRUE(admitted->wait_entry("frame:"));
}

// Followers and plain idle connections held by another process (one
// descriptor each on the server's side), in two steps: a burst of followers
// sent at once, then idle connections that asked once and wait. It writes
// "{admitted} {refused} {idle kept}" to the report and holds every socket
// until the done file appears.
constexpr const char* kHolderScript = R"(
import os, resource, select, socket, sys, time
port, path, burst, idle, report, done = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
upgrade = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n" % (path, port)).encode()
def connect():
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.settimeout(None)
    return s
followers = []
for _ in range(burst):
    try:
        s = connect(); s.sendall(upgrade); followers.append(s)
    except OSError:
        pass
# Each answer: the 101 and a first frame, a Close (0x88) for a refused one.
admitted, refused, got = [], 0, {s: b"" for s in followers}
deadline = time.time() + 60
while got and time.time() < deadline:
    ready, _, _ = select.select(list(got), [], [], 1)
    for s in ready:
        chunk = s.recv(65536)
        data = got[s] + chunk
        head = data.find(b"\r\n\r\n")
        if not chunk or (head >= 0 and len(data) > head + 4):
            del got[s]
            if chunk and data.startswith(b"HTTP/1.1 101") and data[head + 4] != 0x88:
                admitted.append(s)
            else:
                refused += 1
                s.close()
        else:
            got[s] = data
kept = []
for _ in range(idle):
    try:
        s = connect(); s.sendall(b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        s.settimeout(30)
        if s.recv(4096).startswith(b"HTTP/1.1 200"):
            kept.append(s)
        s.settimeout(None)
    except OSError:
        pass
with open(report, "w") as out:
    out.write("%d %d %d\n" % (len(admitted), refused, len(kept)))
while not os.path.exists(done) and time.time() < deadline + 120:
    time.sleep(0.05)
)";

// Under a soft limit of 1,024 open files a burst of a thousand followers
// admits what fits and closes the rest with 1013, and 256 idle connections
// beside them never take the design's own descriptors: a save of the design,
// `/health` and an edit are answered at once, the longest idle connection
// giving way to each new one, and a run of full-table accept failures is
// logged once, not once a retry.
TEST_F(EventStreams, ABurstOfFollowersAndIdleConnectionsLeaveTheDesignItsDescriptors) {
  const std::string id = create();
  ScopedDescriptorLimit descriptors(1024);
  ASSERT_EQ(descriptors.current(), 1024u) << "the hard limit is below the usual soft one";
  const std::string script = folder_->path() + "/holder.py";
  const std::string report = folder_->path() + "/report.txt";
  const std::string done = folder_->path() + "/done";
  ASSERT_TRUE(test_support::write_whole_file(script, kHolderScript));
  // Opened before the descriptors run short, so the report is read however
  // few the server leaves this process.
  const int report_fd = ::open(report.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(report_fd, 0);
  const auto report_text = [report_fd] {
    char text[128] = {};
    const ssize_t n = ::pread(report_fd, text, sizeof text - 1, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  };
  using test_support::shell_quoted;
  auto holder = std::async(std::launch::async, [&] {
    return test_support::run_command("/usr/bin/python3 " + shell_quoted(script) + " " +
                                     std::to_string(server_->port()) + " /designs/" + id + "/events 1000 256 " +
                                     shell_quoted(report) + " " + shell_quoted(done) + " 2>&1");
  });
  const auto hang_guard = std::chrono::steady_clock::now() + 180s;
  while (!report_text().ends_with("\n") && std::chrono::steady_clock::now() < hang_guard &&
         holder.wait_for(10ms) != std::future_status::ready) {
  }
  std::size_t admitted = 0, refused = 0, idle = 0;
  std::istringstream(report_text()) >> admitted >> refused >> idle;
  ::close(report_fd);
  EXPECT_GT(admitted, 100u) << "a burst admits what fits";
  EXPECT_EQ(admitted + refused, 1000u) << "every follower of the burst is answered";
  EXPECT_EQ(parts_->events->follower_count(id), admitted);
  std::this_thread::sleep_for(1100ms);  // the idle ones are now idle long enough to give way

  // The design's own work, with every descriptor but the reserve in use.
  const std::string saved = folder_->path() + "/saved.kolvo";
  Result<HttpAnswer> save = http_call(HttpCall{.method = "POST",
                                               .url = server_->url("/designs/" + id + "/save"),
                                               .headers = {"Content-Type: application/json"},
                                               .body = json{{"design_path", saved}}.dump()});
  ASSERT_TRUE(save);
  EXPECT_EQ(save->status, 204) << save->body;
  EXPECT_EQ(call("GET", "/health").status, 200);
  Result<HttpAnswer> edit = http_call(HttpCall{.method = "PATCH",
                                               .url = server_->url("/designs/" + id + "/stock"),
                                               .headers = {"Content-Type: application/json"},
                                               .body = std::string(R"({"patch": {"KERF": 0.25}})")});
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->status, 200) << edit->body.substr(0, 200);
  EXPECT_EQ(call("GET", "/designs/" + id).status, 200);
  std::ofstream(done) << "done\n";
  const test_support::CommandRun held = holder.get();
  EXPECT_EQ(held.status, 0) << held.output;
}

// A stop that would wait ten minutes for a stream's writes (the grace and the
// write time-out) does not wait for a follower that reads nothing.
class PatientEventStreams : public EventStreams {
 protected:
  void configure(ServeConfig& config) override {
    config.stream_write_timeout = 10min;
    config.stop_grace = 10min;
  }
};

TEST_F(PatientEventStreams, AFollowerThatNeverReadsDoesNotHoldTheStop) {
  const std::string id = create();
  auto silent = std::make_optional<SilentClient>(
      server_->port(), upgrade_request("/designs/" + id + "/events", server_->port(), kGoodUpgrade));
  ASSERT_TRUE(wait_followers(id, 1));
  api_model::SheetSummary summary;
  summary.back_boards.assign(100'000, 1);  // frames of about 200 KB: the socket's buffers fill
  for (int revision = 1; revision <= 50; ++revision) parts_->events->design_updated(id, revision, summary);
  EXPECT_GT(threads_named("kolvo-serve"), 0u);
  auto stopped = std::async(std::launch::async, [&] { return server_->stop(); });
  const bool returned = stopped.wait_for(60s) == std::future_status::ready;
  if (!returned) silent.reset();  // the write fails then, and the stop can end
  ASSERT_TRUE(returned) << "the stop waits for a client that reads nothing";
  EXPECT_TRUE(stopped.get());
  EXPECT_EQ(threads_named("kolvo-serve"), 0u);
  EXPECT_EQ(threads_named("kolvo-blocking"), 0u);
  EXPECT_EQ(parts_->events->follower_count(id), 0u);
}

TEST_F(EventStreams, AnotherImplementationFollowsTheStreams) {
  const std::string id = create();
  const std::string script =
      "import asyncio, json, sys, websockets\n"
      "async def main():\n"
      "    async with websockets.connect(sys.argv[1]) as g, websockets.connect(sys.argv[2]) as d:\n"
      "        print(await g.recv()); print(await d.recv())\n"
      "        try:\n"
      "            await d.send('x' * (2 << 20))\n"
      "            await d.recv()\n"
      "        except websockets.ConnectionClosed as closed:\n"
      "            print(closed.rcvd.code)\n"
      "asyncio.run(main())\n";
  const std::string path = folder_->path() + "/peer.py";
  ASSERT_TRUE(test_support::write_whole_file(path, script));
  using test_support::shell_quoted;
  const test_support::CommandRun peer =
      test_support::run_command("/usr/bin/python3 " + shell_quoted(path) + " " + shell_quoted(ws_url("/events")) + " " +
                                shell_quoted(ws_url("/designs/" + id + "/events")) + " 2>&1");
  const std::string& output = peer.output;
  EXPECT_EQ(peer.status, 0) << output;
  const std::string expected_first = R"({"type":"current-design-changed","id":")" + id + "\"}\n";
  EXPECT_EQ(output.rfind(expected_first, 0), 0u) << output;
  EXPECT_NE(output.find(R"({"type":"design-updated","id":")" + id + R"(","revision":0)"), std::string::npos) << output;
  EXPECT_NE(output.find("\n1009\n"), std::string::npos) << output;  // a message past 1 MiB
}

}  // namespace
}  // namespace kolvo::server
