#include "server/serve/peer_user.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/unique_fd.h"
#include "server/error/tests/captured_log.h"
#include "server/serve/serve.h"
#include "server/tests/test_server.h"

namespace kolvo::server {
namespace peer_user_test {

using service::SocketAddress;
using testing::HttpAnswer;
using testing::HttpCall;
using testing::TestServer;

SocketAddress address_of(const sockaddr_storage& where) {
  if (where.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(where);
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &v4.sin_addr, 4);
    return SocketAddress::v4(octets, ntohs(v4.sin_port));
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(where);
  std::array<std::uint8_t, 16> bytes{};
  std::memcpy(bytes.data(), &v6.sin6_addr, 16);
  return SocketAddress::v6(bytes, ntohs(v6.sin6_port));
}

SocketAddress own_end(int fd) {
  sockaddr_storage where{};
  socklen_t size = sizeof where;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
  return address_of(where);
}

// A connected pair on loopback: the client's socket and the one accepted
// for it. Not connected when the family has no loopback here.
struct LoopbackPair {
  UniqueFd client;
  UniqueFd accepted;
  bool connected = false;

  explicit LoopbackPair(int family) {
    UniqueFd listener(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_storage where{};
    socklen_t size = 0;
    if (family == AF_INET) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(where);
      v4.sin_family = AF_INET;
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof v4;
    } else {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(where);
      v6.sin6_family = AF_INET6;
      v6.sin6_addr = in6addr_loopback;
      size = sizeof v6;
    }
    if (!listener.valid() || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&where), size) != 0 ||
        ::listen(listener.get(), 1) != 0 || ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&where), &size) != 0)
      return;
    client.reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(client.get(), reinterpret_cast<sockaddr*>(&where), size) != 0) return;
    accepted.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    connected = accepted.valid();
  }
};

// Both roads, both families: a connected socket is this process's user's;
// one its owner has closed has no owner, even though the kernel still holds
// it (as user 0, which a server run by root would otherwise admit).
TEST(PeerUser, TellsTheOwnerOfAConnectedSocketAndNoneOfAClosedOne) {
  using Lookup = Result<uid_t> (*)(const SocketAddress&, const SocketAddress&);
  struct Road {
    const char* name;
    Lookup lookup;
  };
  const Road roads[] = {{"socket diagnostics", &peer_user}, {"/proc/net", &peer_user_from_proc}};
  for (const int family : {AF_INET, AF_INET6}) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(family == AF_INET ? "IPv4 " : "IPv6 ") + road.name);
      LoopbackPair pair(family);
      if (!pair.connected) {
        EXPECT_EQ(family, AF_INET6) << "no IPv4 loopback connection could be made";
        continue;
      }
      const SocketAddress client = own_end(pair.client.get());
      const SocketAddress server = own_end(pair.accepted.get());
      Result<uid_t> user = road.lookup(client, server);
      ASSERT_TRUE(user) << user.error().message;
      EXPECT_EQ(*user, ::getuid());
      // The server's own end is not the client's socket: the lookup asks for
      // the socket whose own end is the client's.
      Result<uid_t> reversed = road.lookup(server, client);
      ASSERT_TRUE(reversed) << reversed.error().message;
      EXPECT_EQ(*reversed, ::getuid());

      ASSERT_EQ(pair.client.close(), 0);
      Result<uid_t> closed = road.lookup(client, server);
      EXPECT_FALSE(closed) << "a closed socket was said to be user " << *closed << "'s";
    }
  }
}

// A server told to admit another user answers every request of this one
// 403 before any route runs: plain requests, a body, an event-stream
// upgrade; the same server for this user serves them.
TEST(PeerUser, AnotherUsersConnectionIsRefusedBeforeAnyRoute) {
  static std::atomic<int> routed{0};
  routed = 0;
  const auto router = [] {
    service::Router router = core_routes();
    router.route("GET", "/counted", [](service::Request&) {
      ++routed;
      return service::Response::with_body(200, "text/plain", "routed");
    });
    router.route("POST", "/counted", [](service::Request&) {
      ++routed;
      return service::Response::with_body(200, "text/plain", "routed");
    });
    return router;
  };
  const std::vector<std::string> upgrade = {"Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 13",
                                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="};
  const HttpCall calls[] = {
      {"GET", "/health"},
      {"GET", "/counted"},
      {"POST", "/counted", {"Content-Type: application/json"}, std::string(R"({"patch":{}})")},
      {"GET", "/counted", upgrade},
  };
  testing::CapturedLog log(log::LevelFilter::info, "lib_mirrow");
  TestServer other(router(), [](ServeConfig& config) { config.admitted_user = ::getuid() + 1; });
  TestServer own(router());
  int served_routes = 0;  // the own server's runs of the counted route
  for (const HttpCall& call : calls) {
    SCOPED_TRACE(call.method + " " + call.url + (call.headers.size() > 1 ? " (upgrade)" : ""));
    HttpCall refused = call;
    refused.url = other.url(call.url);
    Result<HttpAnswer> answer = testing::http_call(refused);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 403);
    const nlohmann::json body = nlohmann::json::parse(answer->body, nullptr, false);
    EXPECT_EQ(body.value("code", ""), "forbidden") << answer->body;
    EXPECT_EQ(body.value("message", ""),
              "this server serves only the user who started it (user " + std::to_string(::getuid() + 1) +
                  "), and this connection is user " + std::to_string(::getuid()) + "'s");
    EXPECT_EQ(answer->header("Connection"), "close");
    EXPECT_EQ(routed.load(), served_routes) << "a route ran for another user's connection";

    HttpCall served = call;
    served.url = own.url(call.url);
    if (call.headers.size() > 1) continue;  // curl does not take a 101 as an answer
    Result<HttpAnswer> same = testing::http_call(served);
    ASSERT_TRUE(same) << same.error().message;
    EXPECT_EQ(same->status, 200) << same->body;
    if (call.url == "/counted") ++served_routes;
  }
  EXPECT_EQ(routed.load(), 2);
  EXPECT_EQ(log.count("refusing a connection of user"), 1u) << log.text();
}

// A connection whose user the system cannot tell is refused the same way,
// and the reason is logged once however many connections meet it.
TEST(PeerUser, AConnectionWhoseUserCannotBeToldIsRefusedAndLoggedOnce) {
  testing::CapturedLog log(log::LevelFilter::info, "lib_mirrow");
  TestServer server(core_routes(), [](ServeConfig& config) {
    config.peer_lookup_for_tests = [](const SocketAddress&, const SocketAddress&) -> Result<std::uint32_t> {
      return fail("the socket diagnostics are out of reach");
    };
  });
  for (int call = 0; call < 3; ++call) {
    Result<HttpAnswer> answer = testing::http_call(HttpCall{"GET", server.url("/health")});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 403);
    EXPECT_EQ(answer->body,
              R"({"code":"forbidden","message":"this server serves only the user who started it, and the user of )"
              R"(this connection cannot be told"})");
  }
  EXPECT_EQ(log.count("refusing loopback connections whose user cannot be told: the socket diagnostics are out of "
                      "reach"),
            1u)
      << log.text();
}

}  // namespace peer_user_test
}  // namespace kolvo::server
