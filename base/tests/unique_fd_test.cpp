/*
 * Exercises UniqueFd::close() on an open descriptor, on an owner holding none, and on a descriptor
 * already closed elsewhere.
 */
#include "base/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace kolvo {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, CloseGivesTheResultAndHoldsNone) {
  UniqueFd held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held.valid());
  const int fd = held.get();
  EXPECT_EQ(held.close(), 0);
  EXPECT_FALSE(held.valid());
  EXPECT_FALSE(is_open(fd));
  EXPECT_EQ(held.close(), 0) << "holding none, there is nothing to close";

  // A descriptor closed behind the owner's back: the failure reaches the caller.
  UniqueFd stale(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(stale.valid());
  ASSERT_EQ(::close(stale.get()), 0);
  // Cleared so that the EBADF expected below can only come from the close() that follows.
  errno = 0;
  EXPECT_EQ(stale.close(), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_FALSE(stale.valid());
}

}  // namespace
}  // namespace kolvo
