// For a test's child process, called between fork and exec: the child is
// killed when the test process ends, however it ends. A test killed for its
// memory, or by ctest's time limit, would otherwise leave its server running,
// holding the ports and files it had and any pipe the test inherited, so that
// ctest waits for a pipe nobody closes.
// Header only, so the benchmarks that share the tests' fixtures use it too.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kolvo::test_support {

// `parent`: the test's pid, read before the fork. The signal follows the
// thread that forked, so a child is started from a thread that lives as long
// as the child is wanted (a test's own thread). Only async-signal-safe calls.
inline void end_with_parent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent went before the call: nobody is left to give the signal.
  if (::getppid() != parent) ::_exit(127);
}

}  // namespace kolvo::test_support
