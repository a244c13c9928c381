// Who is at the other end of a loopback TCP connection. A server for one
// user on loopback is reachable by every account on the machine: the Origin
// and Host checks keep web pages out, not other local users, so the
// connecting socket's owner is asked of the kernel and compared with the
// server's own user.
//
// The kernel's socket diagnostics (netlink NETLINK_SOCK_DIAG, an exact
// lookup of the client's four-tuple) give the owner; /proc/net/tcp and
// /proc/net/tcp6 are read when that is not available. A socket no process
// holds any more (closed by its owner, or in TIME_WAIT, which the kernel
// reports as owned by user 0) has no owner to tell.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "base/result.h"
#include "service/router/http.h"

namespace kolvo::server {

// The user owning the socket whose local end is `client` and whose remote
// end is `server` (the two ends of an accepted connection, seen from the
// server as remote and local), or the reason it cannot be told.
Result<uid_t> peer_user(const service::SocketAddress& client, const service::SocketAddress& server);

// The same from /proc/net/tcp or /proc/net/tcp6 alone: the road taken when
// the socket diagnostics cannot be asked.
Result<uid_t> peer_user_from_proc(const service::SocketAddress& client, const service::SocketAddress& server);

}  // namespace kolvo::server
