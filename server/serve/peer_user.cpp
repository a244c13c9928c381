#include "server/serve/peer_user.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/unique_fd.h"

namespace kolvo::server {

namespace {

using service::SocketAddress;

// One answer is a few hundred bytes; the kernel answers at once, so the
// wait only bounds a kernel that does not.
constexpr int kDiagWaitMs = 1000;

std::string system_text(int error) { return std::strerror(error); }

std::size_t address_size(const SocketAddress& address) {
  return address.family == SocketAddress::Family::V4 ? 4 : 16;
}

// What a lookup found: the owner, or none when no such socket exists or no
// process holds it.
struct Found {
  bool exists = false;
  bool owned = false;
  uid_t uid = 0;
};

Result<uid_t> owner_of(const Found& found) {
  if (!found.exists) return fail("the connecting socket is gone");
  if (!found.owned) return fail("the connecting socket is held by no process");
  return found.uid;
}

// The exact lookup through the kernel's socket diagnostics. Fails only when
// the diagnostics cannot be asked; a socket not found is a value.
Result<Found> diag_lookup(const SocketAddress& client, const SocketAddress& server) {
  UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd.valid()) return fail("cannot open the socket diagnostics: " + system_text(errno));
  const timeval wait{kDiagWaitMs / 1000, (kDiagWaitMs % 1000) * 1000};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.header.nlmsg_seq = 1;
  ask.request.sdiag_family = client.family == SocketAddress::Family::V4 ? AF_INET : AF_INET6;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = ~0u;
  // The client's socket: its own end is the source, the server's the destination.
  ask.request.id.idiag_sport = htons(client.port);
  ask.request.id.idiag_dport = htons(server.port);
  std::memcpy(ask.request.id.idiag_src, client.bytes.data(), address_size(client));
  std::memcpy(ask.request.id.idiag_dst, server.bytes.data(), address_size(server));
  ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd.get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
    return fail("cannot ask the socket diagnostics: " + system_text(errno));

  alignas(nlmsghdr) std::array<char, 8192> answer{};
  const ssize_t got = ::recv(fd.get(), answer.data(), answer.size(), 0);
  if (got < 0) return fail("the socket diagnostics did not answer: " + system_text(errno));
  auto length = static_cast<int>(got);
  for (auto* message = reinterpret_cast<nlmsghdr*>(answer.data()); NLMSG_OK(message, length);
       message = NLMSG_NEXT(message, length)) {
    if (message->nlmsg_type == NLMSG_ERROR) {
      if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return fail("the socket diagnostics answered in error");
      const int error = -static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
      if (error == ENOENT) return Found{};
      return fail("the socket diagnostics refused the lookup: " + system_text(error));
    }
    if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
      continue;
    const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
    if (ntohs(socket->id.idiag_sport) != client.port || ntohs(socket->id.idiag_dport) != server.port) continue;
    // A socket in TIME_WAIT, or one its process closed, reports user 0 and
    // inode 0: it has no owner, whatever the user field says.
    const bool owned = socket->idiag_state != TCP_TIME_WAIT && socket->idiag_inode != 0;
    return Found{true, owned, static_cast<uid_t>(socket->idiag_uid)};
  }
  return fail("the socket diagnostics gave no answer for the connection");
}

// An address as /proc/net/tcp prints it: each 32-bit word of the address as
// the machine holds it, in hexadecimal, then the port.
std::string proc_text(const SocketAddress& address) {
  std::string text;
  char word_text[9];
  for (std::size_t at = 0; at < address_size(address); at += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, address.bytes.data() + at, 4);
    std::snprintf(word_text, sizeof word_text, "%08X", word);
    text += word_text;
  }
  char port_text[6];
  std::snprintf(port_text, sizeof port_text, "%04X", address.port);
  return text + ":" + port_text;
}

// The slower road, reading the kernel's table of TCP sockets.
Result<Found> proc_lookup(const SocketAddress& client, const SocketAddress& server) {
  const std::string path = client.family == SocketAddress::Family::V4 ? "/proc/net/tcp" : "/proc/net/tcp6";
  std::ifstream table(path);
  if (!table) return fail("cannot read " + path + ": " + system_text(errno));
  const std::string local = proc_text(client);
  const std::string remote = proc_text(server);
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, own, other, state, queues, timer, retransmits;
    unsigned long uid = 0;
    std::string timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> own >> other >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
      continue;
    if (own != local || other != remote) continue;
    const bool owned = state != "06" && inode != 0;  // 06: TIME_WAIT
    return Found{true, owned, static_cast<uid_t>(uid)};
  }
  return Found{};
}

}  // namespace

Result<uid_t> peer_user(const SocketAddress& client, const SocketAddress& server) {
  if (client.family != server.family) return fail("the connection's two ends are of different address families");
  Result<Found> found = diag_lookup(client, server);
  if (found) return owner_of(*found);
  Result<Found> read = proc_lookup(client, server);
  if (!read) return fail(found.error().message + "; " + read.error().message);
  return owner_of(*read);
}

Result<uid_t> peer_user_from_proc(const SocketAddress& client, const SocketAddress& server) {
  if (client.family != server.family) return fail("the connection's two ends are of different address families");
  KOLVO_TRY(const Found found, proc_lookup(client, server));
  return owner_of(found);
}

}  // namespace kolvo::server
