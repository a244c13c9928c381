// A stand-in for the maker's bug-report intake, for tests: an HTTPS (or plain
// HTTP) server on 127.0.0.1 port 0 that stores every POST it receives and
// answers with scripted raw bytes, with or without the TLS close
// notification. Its CA and server certificate are made by `openssl req` in a
// folder the test gives; tests point SSL_CERT_FILE at `ca_file()`.
// One thread, joined by stop() or the destructor; every socket wait is bounded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace kolvo::bug_report::testing {

struct ScriptedAnswer {
  std::string raw;           // the answer's bytes exactly as sent
  bool close_notify = true;  // false: the TCP connection closes without it
};

// "HTTP/1.1 {status} X\r\nContent-Length: {n}\r\n\r\n{body}".
ScriptedAnswer plain_answer(int status, std::string body = {});

struct ReceivedPost {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
};

// Makes `{folder}/ca.pem` and a server key and certificate for `host`
// (a DNS name or an IPv4 address) signed by it; a second call with another
// `name` makes a further independent CA and certificate.
struct TestCertificates {
  std::string ca_file;
  std::string certificate_file;
  std::string key_file;
};
Result<TestCertificates> make_test_certificates(const std::string& folder, const std::string& name,
                                                const std::string& host);

class IntakeStandIn {
 public:
  // No certificates: plain HTTP.
  static Result<std::unique_ptr<IntakeStandIn>> start(const TestCertificates* certificates);
  ~IntakeStandIn();
  IntakeStandIn(const IntakeStandIn&) = delete;
  IntakeStandIn& operator=(const IntakeStandIn&) = delete;

  std::uint16_t port() const;
  // Answers given in turn, one per connection; once they run out, 201.
  void script(std::vector<ScriptedAnswer> answers);
  std::vector<ReceivedPost> received() const;
  void stop();

  struct State;

 private:
  explicit IntakeStandIn(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kolvo::bug_report::testing
