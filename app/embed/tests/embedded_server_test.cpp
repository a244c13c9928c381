// The hosted server on real parts, real listeners and the real client: the
// address rules, the loopback URL it hands out, bounded failures and stops.
#include "app/embed/embedded_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <future>
#include <thread>

#include "client/calls_design.h"
#include "client/testing/scripted_peer.h"
#include "design/store/open_design.h"
#include "design/yaml/yaml_design.h"
#include "mark/mark_services.h"
#include "server/designs/previews/product_preview.h"
#include "server/state/server_state.h"
#include "server/tests/test_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scoped_override.h"
#include "tests/support/whole_file.h"

namespace kolvo::app {
namespace embedded_server_test {

using client::testing::ScriptedPeer;
using client::testing::unused_port;
using server::testing::http_call;
using server::testing::HttpCall;

using test_support::ScopedEnv;

// The threads of this process. A first thread is started and joined before
// counting, so that a sanitizer's own helper thread is there already.
std::size_t thread_count() {
  static const bool warmed = [] {
    std::thread([] {}).join();
    return true;
  }();
  (void)warmed;
  // Linux lists one entry per thread of the process in this folder.
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Whether this machine can listen on [::1] at all.
bool has_ipv6_loopback() { return unused_port("::1") != 0; }

// Gives each test its own server parts, built from configuration paths inside a temporary folder
// and with packs disabled, so tests share no files with each other or with the user's setup.
class Hosted : public ::testing::Test {
 protected:
  void SetUp() override {
    const server::ConfigPaths paths{folder_.path() + "/library.toml", folder_.path() + "/kolvo.toml"};
    server::PackChoice choice{folder_.path() + "/packs.toml", std::make_shared<server::DisabledPacks>()};
    Result<server::ServerParts> built = server::build_server_parts(paths, std::move(choice), std::nullopt);
    // A fatal assertion in SetUp keeps the test body from running, so the tests may dereference
    // parts_ without a check.
    ASSERT_TRUE(built) << built.error().message;
    parts_.emplace(std::move(*built));
  }

  // Where the server writes its token when it needs one; the tests look here to see whether it
  // did.
  std::string token_file() const { return folder_.path() + "/server.token"; }

  // Declared before parts_, so it is destroyed after them and the folder outlives the parts that
  // were built on it.
  server::testing::TempFolder folder_;
  std::optional<server::ServerParts> parts_;
};

TEST_F(Hosted, WithoutAPortListensOnBothLoopbacksAndServesTheWholeTable) {
  // "localhost" is a value that a start with a port refuses, so the success below shows that the
  // variable was ignored.
  ScopedEnv host("KOLVO_HOST", "localhost");  // not read without a port
  // Counted before the start, as the baseline for the check at the end that no thread is left
  // behind.
  const std::size_t threads_before = thread_count();
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, std::nullopt);
  ASSERT_TRUE(started) << started.error().message;
  EmbeddedServer& hosted = *started;
  const std::string port = std::to_string(hosted.port());
  ASSERT_NE(hosted.port(), 0);
  if (has_ipv6_loopback()) {
    EXPECT_EQ(hosted.listening(), (std::vector<std::string>{"127.0.0.1:" + port, "[::1]:" + port}));
    EXPECT_EQ(hosted.client().base(), "http://localhost:" + port);
  } else {
    EXPECT_EQ(hosted.listening(), (std::vector<std::string>{"127.0.0.1:" + port}));
    EXPECT_EQ(hosted.client().base(), "http://127.0.0.1:" + port);
  }
  // Listening on loopback addresses only, the server writes no token.
  EXPECT_FALSE(std::filesystem::exists(token_file()));

  client::ClientResult<std::string> health = hosted.client().get_text("/health");
  ASSERT_TRUE(health) << health.error().message;
  EXPECT_EQ(*health, "ok");
  // build_router's table: the catalog answers the shipped products.
  client::ClientResult<client::Answer> products = hosted.client().request("GET", "/products");
  ASSERT_TRUE(products) << products.error().message;
  EXPECT_EQ(products->status, 200);
  EXPECT_TRUE(products->body.starts_with(R"([{"id":")")) << products->body.substr(0, 200);
  // The safety layer outside it: a page of another origin is refused.
  Result<server::testing::HttpAnswer> foreign = http_call(HttpCall{
      .url = "http://127.0.0.1:" + port + "/health", .headers = {"Origin: http://evil.example"}});
  ASSERT_TRUE(foreign) << foreign.error().message;
  EXPECT_EQ(foreign->status, 403);

  hosted.stop();
  EXPECT_FALSE(hosted.running());
  // The client outlives the server: it can still be called, and fails as a transport error that
  // names the URL it tried.
  client::ClientResult<std::string> after = hosted.client().get_text("/health");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().code, "transport");
  EXPECT_TRUE(after.error().message.starts_with("request to " + hosted.client().base() + "/health failed: "))
      << after.error().message;
  hosted.stop();  // nothing more to do
  // The port is a plain copy in the handle, so it still reads the same after the stop.
  EXPECT_EQ(hosted.port(), std::stoi(port));

  // Every thread the start made is joined by the stop.
  for (int i = 0; i < 3000 && thread_count() != threads_before; ++i) {
    // Waits up to 30 s (3000 times 10 ms), because the kernel may list a thread for a moment after
    // it has been joined. The comparison below then decides.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(thread_count(), threads_before);
}

TEST_F(Hosted, KolvoHostNamesTheAddressWhenAPortIsGiven) {
  struct Case {
    std::optional<std::string> host;
    bool both_loopbacks;     // 127.0.0.1 and its ::1 companion
    std::string only;        // else the one listener, "{address}:"
    std::string url_host;
  };
  const bool v6 = has_ipv6_loopback();
  std::vector<Case> cases = {
      {std::nullopt, true, "", "localhost"},
      {"", true, "", "localhost"},
      {" \t ", true, "", "localhost"},
  };
  // The blanks show that the value is trimmed. The case is added only where the machine has an
  // IPv6 loopback, as the start would fail without one.
  if (v6) cases.push_back({" ::1 ", false, "[::1]:", "[::1]"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.value_or("(unset)"));
    // Lives for one round of the loop, so each case starts from its own value of the variable.
    ScopedEnv host("KOLVO_HOST", c.host);
    const std::uint16_t port = unused_port();
    client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, port);
    ASSERT_TRUE(started) << started.error().message;
    const std::string p = std::to_string(port);
    EXPECT_EQ(started->port(), port);
    if (c.both_loopbacks) {
      if (v6) {
        EXPECT_EQ(started->listening(), (std::vector<std::string>{"127.0.0.1:" + p, "[::1]:" + p}));
        EXPECT_EQ(started->client().base(), "http://localhost:" + p);
      } else {
        EXPECT_EQ(started->client().base(), "http://127.0.0.1:" + p);
      }
    } else {
      EXPECT_EQ(started->listening(), (std::vector<std::string>{c.only + p}));
      EXPECT_EQ(started->client().base(), "http://" + c.url_host + ":" + p);
    }
    EXPECT_TRUE(started->client().get_text("/health"));
    EXPECT_FALSE(std::filesystem::exists(token_file()));
  }
}

TEST_F(Hosted, AnAddressOfEveryInterfaceWritesATokenTheLoopbackClientDoesNotNeed) {
  ScopedEnv host("KOLVO_HOST", "0.0.0.0");
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, unused_port());
  ASSERT_TRUE(started) << started.error().message;
  // The file has to exist by the time the start returns, since other clients take the token from
  // it.
  const std::string token = test_support::file_text(token_file());
  ASSERT_EQ(token.size(), 32u) << token;
  for (char c : token) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << token;
  // Index 12 is the thirteenth digit, the place of the version digit in a version 4 UUID written
  // without hyphens.
  EXPECT_EQ(token[12], '4');
  struct stat info{};
  ASSERT_EQ(::stat(token_file().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(started->client().base(), "http://127.0.0.1:" + std::to_string(started->port()));
  // The client was created from a URL and HTTP settings alone, without the token, and is still
  // answered.
  client::ClientResult<std::string> health = started->client().get_text("/health");
  ASSERT_TRUE(health) << health.error().message;
  EXPECT_EQ(*health, "ok");
}

TEST_F(Hosted, HostNamesAndBracketsAreRefused) {
  // The variable takes a bare IP address: names are not looked up, and the brackets of a URL are
  // not part of an address.
  for (const std::string text : {"localhost", "[::1]", " example.com "}) {
    ScopedEnv host("KOLVO_HOST", text);
    client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, unused_port());
    ASSERT_FALSE(started) << text;
    // The message quotes the value without its outer blanks, so " example.com " is expected as
    // "example.com".
    std::string trimmed = text;
    while (trimmed.starts_with(' ')) trimmed.erase(0, 1);
    while (trimmed.ends_with(' ')) trimmed.pop_back();
    // Compares the whole error, which also shows that the server's own sentence arrives unchanged,
    // with no prefix.
    EXPECT_EQ(started.error(),
              (client::ClientError{"server_not_started", "the host must be an IP address, got: " + trimmed, 0}));
  }
}

TEST_F(Hosted, APortInUseFailsTheStart) {
  ScopedEnv host("KOLVO_HOST", std::nullopt);
  // Holds the port for the whole test, so the server cannot bind it.
  ScriptedPeer holder({{client::testing::http_answer(200, "text/plain", "someone else")}});
  ASSERT_EQ(holder.failure(), "");
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, holder.port());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().code, "server_not_started");
  EXPECT_EQ(started.error().status, 0);
  // Only the beginning is compared, because the rest is the reason for the failed bind, which
  // differs between systems.
  EXPECT_TRUE(started.error().message.starts_with("cannot bind 127.0.0.1:" + std::to_string(holder.port()) + ": "))
      << started.error().message;
}

// Another program on [::1]:P, which "localhost" would reach first: the
// hosted server keeps 127.0.0.1:P and its client uses that address.
TEST_F(Hosted, AnotherProgramOnTheIpv6LoopbackIsNotReachedByName) {
  if (!has_ipv6_loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  ScopedEnv host("KOLVO_HOST", std::nullopt);
  std::optional<ScriptedPeer> imposter;
  for (int attempt = 0; attempt < 20 && !imposter; ++attempt) {
    imposter.emplace(std::vector<client::testing::ScriptedReply>{
                         {client::testing::http_answer(200, "text/plain", "not kolvo")}},
                     "::1", 0);
    // Its port must be free on 127.0.0.1 too.
    if (!imposter->failure().empty() || ScriptedPeer({}, "127.0.0.1", imposter->port()).failure() != "") {
      imposter.reset();
    }
  }
  ASSERT_TRUE(imposter);
  const std::uint16_t port = imposter->port();
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, port);
  ASSERT_TRUE(started) << started.error().message;
  // A taken IPv6 companion does not fail the start; it is merely absent from the list, and that is
  // what keeps "localhost" out of the client's URL.
  EXPECT_EQ(started->listening(), (std::vector<std::string>{"127.0.0.1:" + std::to_string(port)}));
  EXPECT_EQ(started->client().base(), "http://127.0.0.1:" + std::to_string(port));
  client::ClientResult<std::string> health = started->client().get_text("/health");
  ASSERT_TRUE(health) << health.error().message;
  EXPECT_EQ(*health, "ok");
  // The answer "ok" already came from the right server; this also shows that no request went to
  // the other program on the way.
  EXPECT_TRUE(imposter->requests().empty());
}

// 127.0.0.2 is loopback (no token), but neither address the client may use
// reaches it: the wait for /health ends at its bound and leaves nothing running.
TEST_F(Hosted, AServerTheClientCannotReachFailsWithinTheReadyTimeout) {
  ScopedEnv host("KOLVO_HOST", "127.0.0.2");
  const std::uint16_t port = unused_port("127.0.0.2");
  ASSERT_NE(port, 0);
  EmbedSettings settings;
  // Short enough for a quick test, and not a whole number of seconds, so the message uses the "ms"
  // form; the second start below covers the "s" form.
  settings.ready_timeout = std::chrono::milliseconds(700);
  const std::size_t threads_before = thread_count();
  const auto began = std::chrono::steady_clock::now();
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, port, settings);
  const auto waited = std::chrono::steady_clock::now() - began;
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(),
            (client::ClientError{"server_not_started", "the server did not answer /health within 700 ms", 0}));
  // The lower limit shows that failed probes are repeated until the time is up. The upper one is
  // wide, to leave room for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(700));
  EXPECT_LT(waited, std::chrono::seconds(60)) << "the wait for /health is bounded";
  // The server it started is gone: its address is free again.
  EXPECT_EQ(ScriptedPeer({}, "127.0.0.2", port).failure(), "");
  for (int i = 0; i < 3000 && thread_count() != threads_before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The failed start returned no handle that could be stopped later, so it must have joined its
  // threads itself.
  EXPECT_EQ(thread_count(), threads_before);

  // Setting only the timeout leaves the client's HTTP settings at their defaults.
  EXPECT_EQ(EmbeddedServer::start(*parts_, unused_port("127.0.0.2"), {.ready_timeout = std::chrono::seconds(1)})
                .error()
                .message,
            "the server did not answer /health within 1 s");
}

TEST_F(Hosted, MovedStoppedAndReleasedHandles) {
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, std::nullopt);
  ASSERT_TRUE(started) << started.error().message;
  // Copied because the handle that knows the URL is gone by the time the URL is tried again.
  const std::string base = started->client().base();
  // Moving hands over the running server without restarting it, so the new handle's client is
  // answered at once.
  EmbeddedServer moved = std::move(*started);
  EXPECT_TRUE(moved.running());
  EXPECT_TRUE(moved.client().get_text("/health"));
  {
    EmbeddedServer released = std::move(moved);  // goes out of scope running
  }
  // The destructor at the end of the block stopped the server, so a fresh client on the old URL
  // gets no answer.
  EXPECT_FALSE(client::Client::create(base).get_text("/health"));
  moved.stop();  // moved from: nothing to stop
  // This handle was moved from as well; its server pointer is null and the call returns at once.
  started->stop();

  // A second server may take the place of the first.
  client::ClientResult<EmbeddedServer> first = EmbeddedServer::start(*parts_, std::nullopt);
  client::ClientResult<EmbeddedServer> second = EmbeddedServer::start(*parts_, std::nullopt);
  ASSERT_TRUE(first && second);
  // Saved before the assignment, which replaces the first handle's client along with its server.
  const std::string first_base = first->client().base();
  *first = std::move(*second);
  // The assignment stopped the first server before taking over the second, which the next line
  // finds still answering.
  EXPECT_FALSE(client::Client::create(first_base).get_text("/health"));
  EXPECT_TRUE(first->client().get_text("/health"));
}

// The stop does not wait out design work on the nest threads: a preview held
// at its start sees its token cancelled, and its request is answered (the
// server is stopping) before the stop returns, not cut off after the grace
// period.
TEST_F(Hosted, TheStopCancelsDesignWorkBeforeItWaitsForRequests) {
  // Creating a design and drawing its preview need the program's services, which the fixture does
  // not install.
  install_program_services();
  client::ClientResult<EmbeddedServer> started = EmbeddedServer::start(*parts_, std::nullopt);
  ASSERT_TRUE(started) << started.error().message;
  EmbeddedServer& hosted = *started;
  client::ClientResult<client::DesignView> design = client::new_design(hosted.client());
  ASSERT_TRUE(design) << design.error().text();

  // These two are declared before the hook that refers to them, so the hook is taken down first
  // when the test ends.
  std::promise<void> entered;
  std::atomic<bool> cancelled{false};
  test_support::ScopedOverride work_hook(server::set_preview_work_hook, [&](const CancelToken& token) {
    // Tells the test that the preview has really begun. A promise can be set only once, so this
    // hook must run for a single preview.
    entered.set_value();
    // Bounded at about 60 s (60000 times 1 ms), so that a cancellation that never comes fails the
    // test instead of hanging it.
    for (int i = 0; i < 60000 && !token.is_cancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancelled = token.is_cancelled();
  });
  const std::string url = "http://127.0.0.1:" + std::to_string(hosted.port()) + "/designs/" + design->id +
                          "/products/tray/preview";
  // Sent from a second thread because the answer cannot come while the hook holds the preview, and
  // this thread has to call stop().
  auto answer = std::async(std::launch::async, [url] { return http_call(HttpCall{.url = url}); });
  // Without this wait the stop could come before the preview starts, and the test would prove
  // nothing about running work.
  entered.get_future().wait();
  hosted.stop();
  Result<server::testing::HttpAnswer> got = answer.get();
  // The hook is emptied before the checks, once the request it was holding has been answered.
  work_hook.change({});
  EXPECT_TRUE(cancelled);
  ASSERT_TRUE(got) << got.error().message;
  // A complete 503 answer shows that the request was ended in order; a connection cut off by the
  // stop would have failed the assertion above.
  EXPECT_EQ(got->status, 503) << got->body;
  EXPECT_NE(got->body.find("server_stopping"), std::string::npos) << got->body;
}

// The start-up fills every slot the program's layers leave to the layers
// above them; one left empty is named at start-up, not met later as an
// "internal error: … is not installed".
TEST(ProgramServices, TheStartUpFillsEverySlotAndAnEmptyOneIsNamed) {
  install_program_services();
  EXPECT_EQ(missing_program_services(), std::vector<std::string>{});
  // Keeps the installed services alive while the slot holds an empty set, so that they can be put
  // back afterwards.
  const std::shared_ptr<const mark::MarkServices> marks = mark::mark_services();
  mark::install_mark_services(mark::MarkServices{});
  design::store::set_yaml_design_reader(nullptr);
  // Seven of the nine names, in the order they are checked: the six mark services and the YAML
  // reader. The assembled model and the parts probe were left installed.
  EXPECT_EQ(missing_program_services(),
            (std::vector<std::string>{"the outline language", "the maker's logo art", "the maker's lettermark art",
                                      "the maker's mark art", "the order and serial lines", "face patterns",
                                      "Reading legacy YAML designs"}));
  // The slots belong to the whole process, so they are filled again for the tests that run after
  // this one.
  mark::install_mark_services(*marks);
  design::yaml::install_yaml_design_reader();
  EXPECT_EQ(missing_program_services(), std::vector<std::string>{});
}

TEST(ReadyPause, DoublesFromTwentyToFiveHundredMilliseconds) {
  // The index is the number of failed probes: five doublings of 20 would give 640, which is cut to
  // 500.
  const int expected[] = {20, 40, 80, 160, 320, 500, 500, 500};
  for (int n = 0; n < 8; ++n) EXPECT_EQ(ready_pause(n).count(), expected[n]) << n;
  // A thousand doublings would overflow the count, so this passes only because the doubling ends
  // at the limit.
  EXPECT_EQ(ready_pause(1000).count(), 500);
}

TEST(BuildServerState, ReadsThePerUserFolder) {
  // Declared first and so removed last, after the server and the parts that were built from it.
  server::testing::TempFolder home;
  ScopedEnv home_env("HOME", home.path());
  // This variable and the two below are unset so that nothing in the surrounding environment can
  // point the paths away from the temporary home.
  ScopedEnv profile("USERPROFILE", std::nullopt);
  ScopedEnv library("KOLVO_LIBRARY", std::nullopt);
  ScopedEnv config("KOLVO_CONFIG", std::nullopt);
  client::ClientResult<server::ServerParts> parts = build_server_state(std::nullopt);
  ASSERT_TRUE(parts) << parts.error().message;
  EXPECT_TRUE(parts->library.starts_with(home.path())) << parts->library;
  // The parts built from the empty home are complete enough to be served, not just to be loaded.
  client::ClientResult<EmbeddedServer> hosted = EmbeddedServer::start(*parts, std::nullopt);
  ASSERT_TRUE(hosted) << hosted.error().message;
  EXPECT_TRUE(hosted->client().get_text("/health"));
}

}  // namespace
}  // namespace kolvo::app
