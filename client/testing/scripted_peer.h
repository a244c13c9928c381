// Test support: an HTTP peer on loopback that answers each connection with
// bytes a test wrote out, so the client meets answers our own server never
// sends (plain-text errors, broken UTF-8, repeated keys, trailing bytes, bad
// lengths, silence). Each request is recorded byte for byte as it arrived.
//
//   ScriptedPeer peer({{http_answer(502, "text/plain", "bad gateway")}});
//   auto answer = Client::create(peer.url()).request("GET", "/x");
//   EXPECT_EQ(peer.requests().at(0).substr(0, 14), "GET /x HTTP/1.1");
//
// One thread serves every connection; the destructor stops it and joins.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kolvo::client::testing {

struct ScriptedReply {
  std::string bytes;                   // written as they are once the request is in; then the connection closes
  std::chrono::milliseconds delay{0};  // waited before writing
};

// "HTTP/1.1 {status} {reason}" with Content-Type (when not empty),
// Content-Length and "Connection: close", then the body.
std::string http_answer(int status, std::string_view content_type, std::string_view body);

// A port nothing listens on at `host` right now (bound, read and closed
// again; 0 when the address cannot be bound at all).
std::uint16_t unused_port(const std::string& host = "127.0.0.1");

class ScriptedPeer {
 public:
  // Connection N gets replies[N], the last reply once the list runs out.
  // `host` is an IP address; port 0 lets the system choose.
  explicit ScriptedPeer(std::vector<ScriptedReply> replies, std::string host = "127.0.0.1", std::uint16_t port = 0);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  // Empty when listening, else why it could not bind.
  const std::string& failure() const;
  std::uint16_t port() const;
  // "http://{host}:{port}" (an IPv6 host in brackets), then `path`.
  std::string url(std::string_view path = "") const;
  // The requests received so far, each whole as it arrived (a connection
  // closed early leaves what it sent).
  std::vector<std::string> requests() const;
  // Stops serving and joins its thread; a second call does nothing.
  void stop();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace kolvo::client::testing
