// Beast and Asio SSL stay in this one file.
#include "bug_report/testing/intake_stand_in.h"

#include <sys/socket.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

// Beast 1.74's HTTP parser trips g++ 12's flow analysis on boost::optional
// (a false report from inlined header code, not from this file).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "tests/support/run_command.h"

namespace kolvo::bug_report::testing {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// The length is the body's size in bytes, so a body of "{}" is announced as 2 and an empty one as
// 0. A client can therefore tell a whole answer from a cut one. The answer ends with the TLS close
// notification, as close_notify keeps its default.
ScriptedAnswer plain_answer(int status, std::string body) {
  return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
          body};
}

namespace {

// Runs the line as given, so callers quote their own paths and names. The 2>&1 puts openssl's
// error text into the output, which the failure message then carries.
Status run(const std::string& line) {
  const test_support::CommandRun done = test_support::run_command(line + " 2>&1");
  if (done.status != 0) return fail("the command failed: " + line + ": " + done.output);
  return ok();
}

}  // namespace

// Two openssl runs: the first makes a self-signed CA, the second a server key and certificate
// signed with that CA's key. The order matters, as the second run reads the files the first one
// wrote, and a failed first run ends the function. The paths derive from folder and name, so a
// repeated name would reuse the same files.
Result<TestCertificates> make_test_certificates(const std::string& folder, const std::string& name,
                                                const std::string& host) {
  const std::string base = folder + "/" + name;
  TestCertificates made{base + "-ca.pem", base + "-server.pem", base + "-server.key"};
  const bool ip = host.find_first_not_of("0123456789.") == std::string::npos;
  const std::string san = (ip ? "IP:" : "DNS:") + host;
  using test_support::shell_quoted;
  // -nodes writes the keys unencrypted, so no run stops to ask for a passphrase.
  const std::string new_key = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2";
  KOLVO_TRY_STATUS(run(new_key + " -subj " + shell_quoted("/CN=" + name + " test CA") + " -keyout " +
                       shell_quoted(base + "-ca.key") + " -out " + shell_quoted(made.ca_file)));
  KOLVO_TRY_STATUS(run(new_key + " -subj " + shell_quoted("/CN=" + host) + " -addext " +
                       shell_quoted("subjectAltName=" + san) + " -addext 'basicConstraints=CA:FALSE' -CA " +
                       shell_quoted(made.ca_file) + " -CAkey " + shell_quoted(base + "-ca.key") + " -keyout " +
                       shell_quoted(made.key_file) + " -out " + shell_quoted(made.certificate_file)));
  return made;
}

// What the server thread and the test's thread share. The lock guards answers and received; tls
// and port are set before the thread starts and only read afterwards.
struct IntakeStandIn::State {
  asio::io_context io;
  std::unique_ptr<ssl::context> tls;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::uint16_t port = 0;
  mutable std::mutex lock;
  std::deque<ScriptedAnswer> answers;
  std::vector<ReceivedPost> received;

  // Called after a request has been read in full, so a connection that breaks off earlier uses up
  // no scripted answer.
  ScriptedAnswer next_answer() {
    std::lock_guard<std::mutex> hold(lock);
    if (answers.empty()) return plain_answer(201, "{}");
    ScriptedAnswer answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }

  // Works on the bare socket and on the TLS stream alike. A false return means that nothing was
  // stored and no answer is due.
  template <class Stream>
  bool read_post(Stream& stream) {
    boost::beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    // 64 MiB (67108864 bytes). Beast's own default for requests is 1 MiB, and a larger body would
    // end the read with an error.
    parser.body_limit(64u << 20);
    boost::system::error_code error;
    http::read(stream, buffer, parser, error);
    if (error) return false;
    const auto& request = parser.get();
    ReceivedPost post;
    post.method = std::string(request.method_string());
    post.target = std::string(request.target());
    for (const auto& field : request) post.headers.emplace_back(field.name_string(), field.value());
    post.body = request.body();
    // Taken after the read, so received() does not wait for a slow client. The post is stored
    // before the answer goes out, so a client that has its answer will find its request in
    // received().
    std::lock_guard<std::mutex> hold(lock);
    received.push_back(std::move(post));
    return true;
  }

  void serve(tcp::socket socket) {
    // Bounded waits: a silent client cannot hold the thread.
    const timeval limit{5, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    boost::system::error_code error;
    if (!tls) {
      if (!read_post(socket)) return;
      const ScriptedAnswer answer = next_answer();
      asio::write(socket, asio::buffer(answer.raw), error);
      socket.shutdown(tcp::socket::shutdown_both, error);
      return;
    }
    ssl::stream<tcp::socket> stream(std::move(socket), *tls);
    stream.handshake(ssl::stream_base::server, error);
    // A client that rejects the certificate ends here: no post is recorded and the next scripted
    // answer stays in the queue.
    if (error) return;
    if (!read_post(stream)) return;
    const ScriptedAnswer answer = next_answer();
    asio::write(stream, asio::buffer(answer.raw), error);
    // Without this step the TCP connection simply closes, which a TLS client can tell apart from a
    // proper end of the stream.
    if (answer.close_notify) stream.shutdown(error);
    stream.lowest_layer().close(error);
  }

  // The next accept is queued after serve() returns, so connections are handled one at a time and
  // received keeps their order. The pending accept is also what keeps io.run() going; once it
  // fails, nothing is queued and the thread ends.
  void accept_next() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;  // closed by stop()
      serve(std::move(socket));
      accept_next();
    });
  }
};

IntakeStandIn::IntakeStandIn(std::unique_ptr<State> state) : state_(std::move(state)) {}

Result<std::unique_ptr<IntakeStandIn>> IntakeStandIn::start(const TestCertificates* certificates) {
  auto state = std::make_unique<State>();
  boost::system::error_code error;
  if (certificates != nullptr) {
    state->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    state->tls->use_certificate_chain_file(certificates->certificate_file, error);
    if (!error) state->tls->use_private_key_file(certificates->key_file, ssl::context::pem, error);
    if (error) return fail("the stand-in intake cannot load its certificate: " + error.message());
  }
  // Port 0 lets the system choose a free port, which is read back from the acceptor after the
  // bind.
  const tcp::endpoint where(asio::ip::make_address("127.0.0.1"), 0);
  state->acceptor.open(where.protocol(), error);
  if (!error) state->acceptor.bind(where, error);
  if (!error) state->acceptor.listen(16, error);
  if (error) return fail("the stand-in intake cannot listen: " + error.message());
  state->port = state->acceptor.local_endpoint(error).port();
  // Must come before the thread starts: run() returns at once when it finds no work.
  state->accept_next();
  // The thread keeps a plain pointer. Moving the unique_ptr leaves the State where it is, and the
  // destructor joins the thread before the State is freed.
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<IntakeStandIn>(new IntakeStandIn(std::move(state)));
}

IntakeStandIn::~IntakeStandIn() { stop(); }

// A second call finds the thread already joined and returns, so the destructor may follow an
// explicit stop().
void IntakeStandIn::stop() {
  if (!state_->thread.joinable()) return;
  // The close runs on the server thread because the acceptor is in use there. It makes the pending
  // accept fail, which lets run() return.
  asio::post(state_->io, [this] {
    boost::system::error_code ignored;
    state_->acceptor.close(ignored);
  });
  state_->thread.join();
}

std::uint16_t IntakeStandIn::port() const { return state_->port; }

// Replaces whatever answers are still queued; it does not append to them.
void IntakeStandIn::script(std::vector<ScriptedAnswer> answers) {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->answers.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
}

// Returns a copy made under the lock, so the caller can walk it while the server thread adds more.
std::vector<ReceivedPost> IntakeStandIn::received() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->received;
}

}  // namespace kolvo::bug_report::testing
