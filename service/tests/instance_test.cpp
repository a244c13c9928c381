/*
 * Drives the one-launch-at-a-time lock and the Unix-socket hand-off between launches, against real
 * files and sockets in a scratch folder. Messages go in through hand_off, or through a raw socket
 * where the peer has to misbehave. What the listener accepts comes back through a Record filled by
 * its handler, and what it refuses shows up in the captured log. Because the handler runs away
 * from the test's thread, the tests wait on the Record before they check anything. Several tests
 * send a harmless message after a bad one, to show that the listener is still serving.
 */
#include "service/instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "service/tests/record.h"
#include "tests/support/captured_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::service {
namespace instance_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::CapturedLog;
using testing::Record;

// A fresh folder per test, removed afterwards.
class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = scratch_.path(); }

  // Only names the folder. The lock and the listener have to create it themselves, so a test that
  // plants a file there first calls create_directories.
  fs::path folder() const { return root_ / ".kolvo"; }

  // A listener that records every message ("<none>" for an empty one).
  std::unique_ptr<HandoffListener> listen(Record& record) {
    // The handler keeps a reference to the caller's Record, so the Record has to outlive the
    // listener. The tests declare it first and the listener after it, which destroys them in the
    // right order.
    auto started = HandoffListener::start(folder(), "kolvo", [&record](std::optional<std::string> path) {
      record.add(path ? *path : "<none>");
    });
    // EXPECT rather than ASSERT, because a fatal gtest check can only be used in a function
    // returning void. The null result lets the caller stop with its own ASSERT.
    EXPECT_TRUE(started) << (started ? "" : started.error().message);
    return started ? std::move(started).value() : nullptr;
  }

  // As a fixture member it outlives the locals of the test body, so listeners and locks are gone
  // before the folder is.
  test_support::TempFolder scratch_;
  fs::path root_;
};

// Gives the permission bits as three octal digits, so 0700 reads "700". The struct starts zeroed,
// so a path that stat cannot read gives "000" and fails the comparison.
std::string mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  char text[8];
  std::snprintf(text, sizeof text, "%03o", info.st_mode & 0777);
  return text;
}

// Taking a lock has two layers of result: the outer one says whether the attempt worked, the inner
// one is empty when somebody else holds the lock. That is why a busy lock passes ASSERT_TRUE and
// then fails has_value().
TEST_F(InstanceTest, TheLockIsHeldElsewhereUntilReleased) {
  fs::path nested = folder() / "deeper";
  auto first = InstanceLock::take(nested, "kolvo");
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(first->has_value());
  // The folders made for the lock are the owner's only.
  EXPECT_EQ(mode_of(folder()), "700");
  EXPECT_EQ(mode_of(nested), "700");

  // A second open, even in this process, finds the lock taken.
  auto second = InstanceLock::take(nested, "kolvo");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_FALSE(second->has_value());

  (*first)->release();
  (*first)->release();  // a second release does nothing
  // Succeeds while the object first still exists, so it is release() that frees the lock and not
  // the end of the object.
  auto third = InstanceLock::take(nested, "kolvo");
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->has_value());
  EXPECT_TRUE(fs::exists(nested / "kolvo.lock")) << "the lock file stays";
}

// The lock file stays after a release, so its mere presence must not count as a held lock. The
// unchanged text shows that taking the lock does not truncate the file.
TEST_F(InstanceTest, ALockFileFromAnEarlierRunIsTakenAndNotRewritten) {
  fs::create_directories(folder());
  { std::ofstream(folder() / "kolvo.lock") << "left over"; }
  auto taken = InstanceLock::take(folder(), "kolvo");
  ASSERT_TRUE(taken && taken->has_value());
  EXPECT_EQ(test_support::file_text(folder() / "kolvo.lock"), "left over");
}

TEST_F(InstanceTest, AFileInTheFolderPlaceIsAnError) {
  { std::ofstream(root_ / "blocked") << "x"; }
  auto taken = InstanceLock::take(root_ / "blocked", "kolvo");
  ASSERT_FALSE(taken);
  EXPECT_NE(taken.error().message.find("cannot create the folder"), std::string::npos) << taken.error().message;
}

TEST_F(InstanceTest, MessagesReachTheHandlerUpToTheLimit) {
  CapturedLog logs(log::LevelFilter::trace);
  Record record;
  auto listener = listen(record);
  ASSERT_TRUE(listener);
  struct Case {
    std::string message;
    std::string received;  // empty: refused
    std::string warning;
  };
  // Exactly at the limit is still accepted. The case with one more byte is the first size to be
  // refused.
  const std::string at_limit(kHandoffLimit, 'a');
  // The NUL case passes its length of 4 explicitly, since building the string from the literal
  // alone would stop after "/a".
  const Case cases[] = {
      {"/home/maker/boxes/tray.kolvo", "/home/maker/boxes/tray.kolvo", ""},
      {"", "<none>", ""},
      {"/tmp/Ünïcode ×.kolvo", "/tmp/Ünïcode ×.kolvo", ""},
      {at_limit, at_limit, ""},
      {at_limit + "b", "", "failed to receive a launch handoff: a launch handoff is over 65536 bytes"},
      // Not UTF-8: the path's own bytes, which the window names when it
      // cannot send them on; a NUL byte is no path.
      {"/tmp/caf\xe9 \xff.kolvo", "/tmp/caf\xe9 \xff.kolvo", ""},
      {std::string("/a\0b", 4), "", "failed to receive a launch handoff: a launch handoff holds a NUL byte"},
  };
  // Running total of entries over all cases: an accepted message adds two with its marker, a
  // refused one adds only the marker. The four accepted cases bring it to 8, the oversized one to
  // 9, the non-UTF-8 path to 11 and the NUL case to 12.
  std::size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.substr(0, 40));
    // Succeeds for the refused messages too: the sender is not told, and the refusal is seen only
    // in the listener's log.
    ASSERT_TRUE(hand_off(folder(), "kolvo", c.message));
    // A marker after each message shows the listener went on after a refusal.
    ASSERT_TRUE(hand_off(folder(), "kolvo", "/marker"));
    if (!c.received.empty()) ++expected;
    ++expected;
    auto got = record.wait_for(expected);
    ASSERT_EQ(got.size(), expected);
    if (!c.received.empty()) {
      EXPECT_EQ(got[expected - 2], c.received);
    }
    EXPECT_EQ(got[expected - 1], "/marker");
    // The marker has been handled by now, so the refusal before it is already in the log and needs
    // no wait of its own.
    if (!c.warning.empty()) {
      EXPECT_TRUE(logs.contains("WARN  [launch-handoff] lib_sandle::instance: " + c.warning));
    }
  }
}

TEST_F(InstanceTest, ASilentPeerDoesNotBlockTheNextHandOff) {
  CapturedLog logs(log::LevelFilter::trace);
  Record record;
  auto listener = listen(record);
  ASSERT_TRUE(listener);
  // A peer that connects and then sends nothing, and keeps the connection open.
  int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Zeroed, so the path copied in below is followed by a NUL.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = handoff_socket_path(folder(), "kolvo").native();
  std::memcpy(address.sun_path, path.data(), path.size());
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(hand_off(folder(), "kolvo", "/after/silence"));
  // The listener first spends its whole read limit on the silent peer, so the wait has to be
  // longer than that limit. The extra 10 s leaves room for a slow machine.
  auto got = record.wait_for(1, kHandoffReadLimit + 10s);
  ::close(silent);
  EXPECT_EQ(got, std::vector<std::string>{"/after/silence"});
  EXPECT_TRUE(logs.contains("failed to receive a launch handoff: the sender did not finish its message within 5 s"));
}

// Binding a Unix socket fails when its path already exists, even as a plain file, so a listener
// that did not clear the leftover could not start after a crash.
TEST_F(InstanceTest, AStaleSocketFileIsReplacedAndStopRemovesIt) {
  fs::create_directories(folder());
  fs::path socket = handoff_socket_path(folder(), "kolvo");
  { std::ofstream(socket) << "crashed run"; }
  Record record;
  auto listener = listen(record);
  ASSERT_TRUE(listener);
  ASSERT_TRUE(hand_off(folder(), "kolvo", "/x"));
  EXPECT_EQ(record.wait_for(1), std::vector<std::string>{"/x"});
  listener->stop();
  listener->stop();  // the second call does nothing
  EXPECT_FALSE(fs::exists(socket));
  auto late = hand_off(folder(), "kolvo", "/late");
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().message.find("cannot connect"), std::string::npos) << late.error().message;
}

// The 120 letters of one folder name already exceed the address field, which holds 107 characters
// and a NUL. Both the listener and the sender must report the full path instead of using a
// shortened one.
TEST_F(InstanceTest, ASocketPathLongerThanTheAddressIsRefusedByName) {
  fs::path deep = root_ / std::string(120, 'd');
  auto started = HandoffListener::start(deep, "kolvo", [](std::optional<std::string>) {});
  ASSERT_FALSE(started);
  std::string expected_path = handoff_socket_path(deep, "kolvo").native();
  EXPECT_NE(started.error().message.find(expected_path), std::string::npos) << started.error().message;
  EXPECT_NE(started.error().message.find("at most 107"), std::string::npos) << started.error().message;
  auto sent = hand_off(deep, "kolvo", "/x");
  ASSERT_FALSE(sent);
  EXPECT_NE(sent.error().message.find(expected_path), std::string::npos);
}

TEST_F(InstanceTest, APeerOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  CapturedLog logs(log::LevelFilter::trace);
  // An existing folder keeps its mode, so the other user can reach the socket.
  fs::create_directories(folder());
  // The folders and the socket are opened to everybody, so file permissions cannot be what stops
  // the child. Only the listener's check of the peer's user is left to refuse it.
  fs::permissions(folder(), fs::perms::all);
  fs::permissions(root_, fs::perms::all);
  Record record;
  auto listener = listen(record);
  ASSERT_TRUE(listener);
  fs::permissions(listener->socket_path(), fs::perms::all);
  pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls here: the parent has threads.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound by reference: copying the string in the child could allocate, which is not allowed
    // between fork and exit in a process with threads.
    const std::string& path = listener->socket_path().native();
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    // The listener may already have refused the connection: no SIGPIPE.
    ssize_t n = ::send(fd, "/etc/shadow", 11, MSG_NOSIGNAL);
    (void)n;
    ::close(fd);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 2 means the switch of user failed and 3 that the connection failed. Either way the
  // refusal would not have been exercised.
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(hand_off(folder(), "kolvo", "/mine"));
  // The child connected before "/mine" was sent, so a foreign message that got through would stand
  // first in the record.
  EXPECT_EQ(record.wait_for(1), std::vector<std::string>{"/mine"});
  EXPECT_TRUE(logs.contains("failed to receive a launch handoff: the sender belongs to another user (uid 65534)"));
}

TEST_F(InstanceTest, ASecondLaunchHandsItsFileToTheFirst) {
  // The first launch: the lock, then the listener once its UI is up.
  auto primary = InstanceLock::take(folder(), "kolvo");
  ASSERT_TRUE(primary && primary->has_value());
  Record record;
  auto listener = listen(record);
  ASSERT_TRUE(listener);
  // The second launch finds the lock held and hands over its relative file.
  auto secondary = InstanceLock::take(folder(), "kolvo");
  ASSERT_TRUE(secondary);
  ASSERT_FALSE(secondary->has_value());
  ASSERT_TRUE(hand_off(folder(), "kolvo", handoff_message(fs::path("boxes/tray.kolvo"))));
  ASSERT_TRUE(hand_off(folder(), "kolvo", handoff_message(std::nullopt)));
  EXPECT_EQ(record.wait_for(2),
            (std::vector<std::string>{(fs::current_path() / "boxes/tray.kolvo").native(), "<none>"}));
}

TEST(HandoffMessageTest, AbsoluteUtf8PathsWithoutResolvingLinks) {
  const fs::path here = fs::current_path();
  EXPECT_EQ(handoff_message(std::nullopt), "");
  // The ".." is kept: if "a" were a symbolic link, dropping "a/.." from the text could name a
  // different file.
  EXPECT_EQ(handoff_message(fs::path("a/../b.kolvo")), (here / "a/../b.kolvo").native());
  EXPECT_EQ(handoff_message(fs::path("/abs/link/x.kolvo")), "/abs/link/x.kolvo");
  EXPECT_EQ(handoff_message(fs::path("/tmp/caf\xe9.kolvo")), "/tmp/caf\xe9.kolvo") << "the path's own bytes";
}

TEST(InstanceFolderTest, HomeOrTheWorkingFolder) {
  // A HOME of blanks counts like a missing one. Both fall back to a folder relative to the working
  // folder.
  for (const auto& [home, folder] : std::vector<std::pair<std::optional<std::string>, fs::path>>{
           {"/home/maker", "/home/maker/.kolvo"}, {"  ", ".kolvo"}, {std::nullopt, ".kolvo"}}) {
    const test_support::ScopedEnv env("HOME", home);
    EXPECT_EQ(instance_folder(), folder) << home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace kolvo::service
