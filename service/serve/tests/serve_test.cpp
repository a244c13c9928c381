#include "service/serve/serve.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kolvo::service {
namespace serve_test {

namespace fs = std::filesystem;

using test_support::TempFolder;

using test_support::file_text;

std::array<std::uint8_t, 16> v6(std::initializer_list<std::uint8_t> tail_from_10) {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t i = 16 - tail_from_10.size();
  for (std::uint8_t b : tail_from_10) bytes[i++] = b;
  return bytes;
}

TEST(Serve, BindAddress) {
  struct Case {
    std::optional<std::string> host;
    const char* address;  // null: refused
    const char* error;
  };
  const Case cases[] = {
      {std::nullopt, "127.0.0.1", nullptr},
      {"", "127.0.0.1", nullptr},
      {" \t ", "127.0.0.1", nullptr},
      {"  0.0.0.0  ", "0.0.0.0", nullptr},
      {"192.168.1.20", "192.168.1.20", nullptr},
      {"::1", "::1", nullptr},
      {" fe80::1 ", "fe80::1", nullptr},
      {"[::1]", nullptr, "the host must be an IP address, got: [::1]"},
      {" localhost ", nullptr, "the host must be an IP address, got: localhost"},
      {"fe80::1%eth0", nullptr, "the host must be an IP address, got: fe80::1%eth0"},
      {"1.2.3", nullptr, "the host must be an IP address, got: 1.2.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host.value_or("(unset)"));
    Result<SocketAddress> address = bind_address(c.host, 8788);
    if (!c.address) {
      ASSERT_FALSE(address);
      EXPECT_EQ(address.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(address) << address.error().message;
    EXPECT_EQ(address->address_text(), c.address);
    EXPECT_EQ(address->port, 8788);
  }
}

TEST(Serve, LoopbackRule) {
  EXPECT_TRUE(is_loopback(SocketAddress::v4({127, 0, 0, 1}, 1)));
  EXPECT_TRUE(is_loopback(SocketAddress::v4({127, 5, 5, 5}, 1)));
  EXPECT_TRUE(is_loopback(SocketAddress::v6(v6({1}), 1)));
  EXPECT_FALSE(is_loopback(SocketAddress::v4({128, 0, 0, 1}, 1)));
  EXPECT_FALSE(is_loopback(SocketAddress::v4({0, 0, 0, 0}, 1)));
  EXPECT_FALSE(is_loopback(SocketAddress::v6(v6({0xff, 0xff, 127, 0, 0, 1}), 1))) << "IPv4-mapped";
  EXPECT_FALSE(is_loopback(SocketAddress::v6(v6({}), 1)));
  EXPECT_FALSE(is_loopback(SocketAddress::v6(v6({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 1)));
}

TEST(Serve, TokenFile) {
  TempFolder temp;
  const std::string path = temp.path() + "/kolvo/server.token";
  auto none = issue_token(*bind_address(std::nullopt, 8788), path);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(fs::exists(temp.path() + "/kolvo")) << "a loopback server writes nothing";
  EXPECT_FALSE(issue_token(*bind_address("::1", 8788), path)->has_value());

  auto token = issue_token(*bind_address(" 0.0.0.0 ", 8788), path);
  ASSERT_TRUE(token) << token.error().message;
  ASSERT_TRUE(token->has_value());
  const std::string& text = **token;
  ASSERT_EQ(text.size(), 32u);
  for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text;
  EXPECT_EQ(text[12], '4') << "version nibble";
  EXPECT_NE(std::string("89ab").find(text[16]), std::string::npos) << "variant bits";
  EXPECT_EQ(file_text(path), text);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((temp.path() + "/kolvo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // A later start makes a new token; a link planted at the file is not followed.
  const std::string victim = temp.path() + "/victim";
  { std::ofstream(victim) << "keep"; }
  fs::remove(path);
  fs::create_symlink(victim, path);
  auto again = issue_token(*bind_address("0.0.0.0", 8788), path);
  ASSERT_TRUE(again);
  EXPECT_NE(**again, text);
  EXPECT_EQ(file_text(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(file_text(path), **again);

  { std::ofstream(temp.path() + "/plain") << "f"; }
  auto refused = issue_token(*bind_address("0.0.0.0", 8788), temp.path() + "/plain/server.token");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("cannot ")) << refused.error().message;
}

TEST(Serve, TokenGuard) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  const auto remote = SocketAddress::v4({192, 168, 1, 9}, 5000);
  struct Case {
    const char* name;
    std::optional<SocketAddress> peer;
    std::vector<Header> headers;
    bool passes;
  };
  const Case cases[] = {
      {"loopback peer", SocketAddress::v4({127, 0, 0, 1}, 1), {}, true},
      {"any 127 peer", SocketAddress::v4({127, 5, 5, 5}, 1), {}, true},
      {"::1 peer", SocketAddress::v6(v6({1}), 1), {}, true},
      {"mapped loopback is remote", SocketAddress::v6(v6({0xff, 0xff, 127, 0, 0, 1}), 1), {}, false},
      {"no peer counts as remote", std::nullopt, {}, false},
      {"right token", remote, {{"Authorization", "Bearer " + token}}, true},
      {"header name in any case", remote, {{"authorization", "Bearer " + token}}, true},
      {"blanks and tabs around", remote, {{"Authorization", "Bearer  \t" + token + " \t"}}, true},
      {"lower-case scheme", remote, {{"Authorization", "bearer " + token}}, false},
      {"no space", remote, {{"Authorization", "Bearer" + token}}, false},
      {"other scheme", remote, {{"Authorization", "Basic " + token}}, false},
      {"upper-case token", remote, {{"Authorization", "Bearer 0123456789ABCDEF0123456789ABCDEF"}}, false},
      {"missing header", remote, {}, false},
      {"short token", remote, {{"Authorization", "Bearer " + token.substr(1)}}, false},
      {"longer token", remote, {{"Authorization", "Bearer " + token + "0"}}, false},
      {"scheme only", remote, {{"Authorization", "Bearer "}}, false},
      {"first header wrong, second right", remote,
       {{"Authorization", "Bearer x"}, {"Authorization", "Bearer " + token}}, false},
      {"byte of 128 or more", remote, {{"Authorization", "Bearer " + token + " \xc3\xa9"}}, false},
      {"control byte", remote, {{"Authorization", "Bearer " + token + "\x01"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request request;
    request.method = "GET";
    request.path = "/health";
    request.peer = c.peer;
    request.headers = c.headers;
    int ran = 0;
    Response answer = token_guard(token, request, [&](Request&) {
      ++ran;
      return Response::with_body(200, "text/plain; charset=utf-8", "ok");
    });
    EXPECT_EQ(ran, c.passes ? 1 : 0);
    if (c.passes) {
      EXPECT_EQ(answer.status, 200);
      continue;
    }
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.body, kUnauthorizedBody);
    EXPECT_EQ(answer.body.size(), 84u);
    EXPECT_EQ(answer.headers, (std::vector<Header>{{"Content-Type", "application/json"}}));
  }
}

TEST(Serve, RequireTokenWrapsEverything) {
  Router router;
  router.get("/health", [](Request&) { return Response::with_body(200, "text/plain", "ok"); });
  router.layer([](Request& r, const Next& next) {
    Response answer = next(r);
    answer.headers.push_back({"X-Inner", "1"});
    return answer;
  });
  Router plain = require_token(std::move(router), std::nullopt);
  Request remote;
  remote.method = "GET";
  remote.path = "/nowhere";
  remote.peer = SocketAddress::v4({10, 0, 0, 2}, 1);
  EXPECT_EQ(plain.handle(remote).status, 404) << "no token: the router is unchanged";

  Router guarded = require_token(std::move(plain), "0123456789abcdef0123456789abcdef");
  Response unknown = guarded.handle(remote);
  EXPECT_EQ(unknown.status, 401) << "an unknown path from another machine is refused, not 404";
  EXPECT_EQ(unknown.header("X-Inner"), nullptr) << "the token layer is outermost";
  remote.method = "POST";
  remote.path = "/health";
  EXPECT_EQ(guarded.handle(remote).status, 401);
  Request local = remote;
  local.peer = SocketAddress::v4({127, 0, 0, 1}, 1);
  EXPECT_EQ(guarded.handle(local).status, 405);
  local.method = "GET";
  EXPECT_EQ(guarded.handle(local).status, 200);
}

}  // namespace
}  // namespace kolvo::service
