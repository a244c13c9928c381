// The socket and TLS half of the upload client: POSIX sockets with time-outs
// on every wait, OpenSSL 3 for "https://" (TLS 1.2 or later, SNI, the peer's
// certificate checked against the system store for the URL's host).
#include "bug_report/http_post.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/unique_fd.h"

namespace kolvo::bug_report {

namespace {

Unexpected<ReportError> intake_failure(std::string text) { return report_failure(ReportError::intake(std::move(text))); }

// The system's text of an error number; a time-out of a socket wait reads as
// the time-out text, not as "try again".
std::string system_text(int error) {
  // A socket whose SO_RCVTIMEO or SO_SNDTIMEO runs out reports EAGAIN, so both names for that
  // error are turned into ETIMEDOUT first.
  if (error == EAGAIN || error == EWOULDBLOCK) error = ETIMEDOUT;
  return std::strerror(error);
}

// Writing to a peer that closed raises SIGPIPE; the client keeps it blocked on
// its thread for the call and takes a signal it caused off the pending set.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // Remembers a SIGPIPE that was already waiting before the call: that one belongs to the
    // caller, and the destructor must not consume it.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
  }
  ~SigpipeGuard() {
    if (!was_pending_) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec none{0, 0};
      // The zero time-out makes this a poll that takes a pending SIGPIPE and ends once none is
      // left. It has to run before the mask is restored, or the unblocked signal would be
      // delivered and by default end the process.
      while (sigtimedwait(&pipe, nullptr, &none) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t previous_{};
  bool was_pending_ = false;
};

std::string address_text(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
  ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
}

// Connects within kConnectTimeout; 0 or the error number.
int connect_within(int fd, const addrinfo& address) {
  // Non-blocking mode lets poll bound the wait, which a blocking connect would leave to the
  // kernel. After a failure the descriptor may still be non-blocking, so the caller must drop it
  // rather than use it again.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    pollfd wait{fd, POLLOUT, 0};
    const int deadline_ms = static_cast<int>(std::chrono::milliseconds(kConnectTimeout).count());
    int ready = 0;
    do {
      ready = ::poll(&wait, 1, deadline_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    // Being writable only means that the attempt is over; SO_ERROR tells how it ended, for example
    // 0 or ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  // The exchanges rely on blocking calls bounded by the socket's time-outs, so the earlier flags
  // must be back before the descriptor is handed on.
  if (::fcntl(fd, F_SETFL, flags) < 0) return errno;
  return 0;
}

ReportResult<UniqueFd> connect_to(const RequestTarget& target) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int resolved = ::getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found);
  if (resolved != 0) {
    // EAI_SYSTEM means that the reason is in errno; the resolver's other codes have texts of their
    // own.
    const std::string why = resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved);
    return intake_failure("cannot find " + target.host + ": " + why);
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  std::string last_failure = "no address for " + target.host;
  // Tries the addresses in the resolver's order and keeps the first that connects. Each has its
  // own connect time-out, so three silent addresses can take about 30 seconds, and only the last
  // failure's text reaches the caller.
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    UniqueFd socket(::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
    const int error = socket.get() < 0 ? errno : connect_within(socket.get(), *address);
    if (error == 0) {
      // The limit holds for a single send or receive, not for the exchange as a whole. Failing to
      // set it ends the search instead of moving on to the next address.
      const timeval limit{static_cast<time_t>(kReadWriteTimeout.count()), 0};
      if (::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
          ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        return intake_failure(system_text(errno));
      }
      return socket;
    }
    last_failure = "cannot connect to " + address_text(address->ai_addr) + ": " + system_text(error);
  }
  return intake_failure(last_failure);
}

ReportResult<Bytes> exchange_plain(int fd, std::string_view request) {
  std::size_t sent = 0;
  // send may take only part of the request, so each round goes on from `sent`; an interrupting
  // signal just repeats the call.
  while (sent < request.size()) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return intake_failure(system_text(errno));
    }
    sent += static_cast<std::size_t>(n);
  }
  Bytes received(kMaxAnswerBytes);
  std::size_t got = 0;
  // Reads until the peer closes or the buffer is full, without looking at Content-Length. An
  // answer of 70,000 bytes is cut to its first 65,536, and a failed receive discards what had
  // already arrived.
  while (got < kMaxAnswerBytes) {
    const ssize_t n = ::recv(fd, received.data() + got, kMaxAnswerBytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return intake_failure(system_text(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  received.resize(got);
  return received;
}

bool is_ip_address(const std::string& host) {
  in6_addr v6{};
  in_addr v4{};
  return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// Checks the name label by label: "a.b" yields the ranges 0-1 and 2-3, then `at` becomes 4 and the
// loop ends. One final dot is allowed, but "a.." leaves "a.", whose empty last label is refused;
// the loop reaches it only because it tests with <=. Underscores and non-ASCII letters are refused
// too.
bool is_dns_name(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  std::size_t at = 0;
  while (at <= host.size()) {
    std::size_t end = host.find('.', at);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view label = host.substr(at, end - at);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label) {
      const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
      if (!fits) return false;
    }
    at = end + 1;
  }
  return true;
}

// The first queued OpenSSL error's text, else the system's, else a fallback.
std::string tls_text(int saved_errno) {
  // ERR_get_error removes just the oldest error, so the rest are cleared as well and cannot turn
  // up in a later call's result.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code != 0) {
    const char* reason = ERR_reason_error_string(code);
    return reason != nullptr ? reason : "TLS error " + std::to_string(code);
  }
  if (saved_errno != 0) return system_text(saved_errno);
  return "the TLS connection failed";
}

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

ReportResult<Bytes> exchange_tls(int fd, const std::string& host, std::string_view request) {
  const bool ip = is_ip_address(host);
  if (!ip && !is_dns_name(host)) return intake_failure("not a host name: " + host);
  // SSL_get_error also looks at this thread's error queue, so whatever earlier OpenSSL work left
  // there has to go first.
  ERR_clear_error();
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return intake_failure(tls_text(0));
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1) return intake_failure(tls_text(0));
  // Errors met while reading the store are ignored; what loads is what counts.
  SSL_CTX_set_default_verify_paths(ctx.get());
  ERR_clear_error();
  X509_STORE* store = SSL_CTX_get_cert_store(ctx.get());
  // Counts what the store has loaded, so that with nothing there the caller gets this plain text
  // instead of a handshake error.
  if (store == nullptr || sk_X509_OBJECT_num(X509_STORE_get0_objects(store)) <= 0) {
    return intake_failure("the operating system has no certificate authorities to check " + intake_label() +
                          " against");
  }
  // Without this an OpenSSL client completes the handshake even when the certificate does not
  // verify.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
  // SSL_set_fd does not take ownership: the descriptor stays open after SSL_free, and the caller's
  // UniqueFd closes it.
  if (!ssl || SSL_set_fd(ssl.get(), fd) != 1) return intake_failure(tls_text(0));
  // SNI carries names, not addresses, so an address is only matched against the certificate. For a
  // name both calls matter: the first tells the server which certificate to present, the second
  // makes verification compare the name. Without that comparison a valid certificate for another
  // host would pass.
  if (ip) {
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), host.c_str()) != 1) return intake_failure(tls_text(0));
  } else if (SSL_set_tlsext_host_name(ssl.get(), host.c_str()) != 1 || SSL_set1_host(ssl.get(), host.c_str()) != 1) {
    return intake_failure(tls_text(0));
  }

  const auto failure = [&](int result) -> Unexpected<ReportError> {
    // errno is saved before the OpenSSL calls below can change it, and it is used only when
    // OpenSSL blames a system call.
    const int saved = errno;
    const long verified = SSL_get_verify_result(ssl.get());
    // The verify result comes first because it names the exact cause, such as an expired
    // certificate, where the error queue holds only a general text.
    if (verified != X509_V_OK) {
      ERR_clear_error();
      return intake_failure(std::string("certificate verify failed: ") + X509_verify_cert_error_string(verified));
    }
    const int kind = SSL_get_error(ssl.get(), result);
    return intake_failure(tls_text(kind == SSL_ERROR_SYSCALL ? saved : 0));
  };
  if (const int connected = SSL_connect(ssl.get()); connected != 1) return failure(connected);
  std::size_t sent = 0;
  while (sent < request.size()) {
    std::size_t n = 0;
    const int result = SSL_write_ex(ssl.get(), request.data() + sent, request.size() - sent, &n);
    if (result != 1) return failure(result);
    sent += n;
  }
  Bytes received(kMaxAnswerBytes);
  std::size_t got = 0;
  while (got < kMaxAnswerBytes) {
    std::size_t n = 0;
    // Cleared so that a zero afterwards means that the connection just ended, and not that a
    // system call failed.
    errno = 0;
    const int result = SSL_read_ex(ssl.get(), received.data() + got, kMaxAnswerBytes - got, &n);
    if (result == 1) {
      got += n;
      continue;
    }
    const int saved = errno;
    const int kind = SSL_get_error(ssl.get(), result);
    if (kind == SSL_ERROR_ZERO_RETURN) break;  // the server's close notification
    // A server that closes the TCP connection without the close notification:
    // what came before counts as the answer.
    const bool eof = (kind == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) ||
                     (kind == SSL_ERROR_SYSCALL && saved == 0);
    // Bytes that arrived before such an end go on to parse_intake_answer, which judges whether
    // they form an answer.
    if (eof && got > 0) {
      ERR_clear_error();
      break;
    }
    if (eof) {
      ERR_clear_error();
      return intake_failure("the connection closed before an answer came");
    }
    // failure() reads errno itself, so the value from the read is put back. The check above only
    // peeked at the error queue, which leaves the error there for failure() to report.
    errno = saved;
    return failure(result);
  }
  received.resize(got);
  return received;
}

}  // namespace

// Runs the call in order: parse the URL, build the request, connect, exchange, parse the answer.
// The first two steps come before any network use, so a bad URL never opens a connection.
ReportResult<IntakeAnswer> http_post(std::string_view url, std::span<const Header> headers,
                                     std::span<const std::uint8_t> body) {
  KOLVO_TRY(RequestTarget target, parse_report_url(url));
  const std::string request = build_request(target, headers, body);
  // Needed for TLS, where OpenSSL writes to the socket without MSG_NOSIGNAL. Being declared before
  // the socket, it is destroyed after the socket has closed.
  const SigpipeGuard no_sigpipe;
  KOLVO_TRY(UniqueFd socket, connect_to(target));
  KOLVO_TRY(Bytes received, target.tls ? exchange_tls(socket.get(), target.host, request)
                                       : exchange_plain(socket.get(), request));
  return parse_intake_answer(received);
}

}  // namespace kolvo::bug_report
