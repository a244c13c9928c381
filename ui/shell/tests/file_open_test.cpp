/*
 * Sends file-open events through the running QApplication and checks what reaches the handler set
 * by set_file_open_handler. Paths that come before there is a handler are held and handed over
 * later from the event loop; after that a path reaches the handler within the send itself. The
 * recording handler notes paths and thread in a shared Delivered that the tests read back.
 * Handlers stay installed when a test ends, so the first test needs a process in which none has
 * been set yet.
 */
#include "ui/shell/file_open.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileOpenEvent>
#include <QUrl>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gui/window_checks_qt.h"

namespace kolvo::ui::shell {
namespace file_open_test {

using gui_test::wait_until;

// What a handler was given, and on which thread.
struct Delivered {
  std::vector<std::string> paths;
  bool off_qt_thread = false;
};

// Call it on the Qt thread: the thread that makes the handler is the one its later calls are
// compared with. Shared ownership keeps the record alive for a handler that outlasts its test.
FileOpenHandler recording(std::shared_ptr<Delivered> into) {
  const std::thread::id qt_thread = std::this_thread::get_id();
  return [into, qt_thread](const std::string& path) {
    if (std::this_thread::get_id() != qt_thread) into->off_qt_thread = true;
    into->paths.push_back(path);
  };
}

// Sends a file-open event to the application as the platform does; returns
// whether something consumed it.
bool send_file_open(QFileOpenEvent event) { return QCoreApplication::sendEvent(qApp, &event); }

TEST(FileOpenTest, PathsBeforeTheHandlerArriveOnceInOrderFromTheEventLoop) {
  auto got = std::make_shared<Delivered>();
  EXPECT_TRUE(send_file_open(QFileOpenEvent(QStringLiteral("/designs/first.kolvo"))));
  EXPECT_TRUE(send_file_open(QFileOpenEvent(QStringLiteral("/designs/zweite Küche.kolvo"))));
  set_file_open_handler(recording(got));
  EXPECT_TRUE(got->paths.empty()) << "pending paths go through the UI task queue, not inside the call";
  ASSERT_TRUE(wait_until([&] { return got->paths.size() == 2; }));
  EXPECT_EQ(got->paths, (std::vector<std::string>{"/designs/first.kolvo", "/designs/zweite Küche.kolvo"}));
  // Runs the loop a little longer, so that a second delivery would have time to show.
  gui_test::pump_events(std::chrono::milliseconds(50));
  EXPECT_EQ(got->paths.size(), 2u) << "each pending path is delivered once";
  // Once installed, a path goes straight to the handler.
  EXPECT_TRUE(send_file_open(QFileOpenEvent(QStringLiteral("/designs/third.kolvo"))));
  ASSERT_EQ(got->paths.size(), 3u);
  EXPECT_EQ(got->paths.back(), "/designs/third.kolvo");
  EXPECT_FALSE(got->off_qt_thread);
}

TEST(FileOpenTest, ALocalUrlGivesItsPathAndAnythingElsePassesOnUnconsumed) {
  auto got = std::make_shared<Delivered>();
  set_file_open_handler(recording(got));
  EXPECT_TRUE(send_file_open(QFileOpenEvent(QUrl::fromLocalFile(QStringLiteral("/tmp/from url.kolvo")))));
  // Neither an https URL nor an empty name gives a local path, so the event is not consumed and
  // the handler is not called.
  EXPECT_FALSE(send_file_open(QFileOpenEvent(QUrl(QStringLiteral("https://example.com/remote.kolvo")))));
  EXPECT_FALSE(send_file_open(QFileOpenEvent(QString())));
  EXPECT_EQ(got->paths, std::vector<std::string>{"/tmp/from url.kolvo"});
}

TEST(FileOpenTest, ANewHandlerReplacesTheOldAndMayInstallAnotherFromInsideItself) {
  auto old_got = std::make_shared<Delivered>();
  auto new_got = std::make_shared<Delivered>();
  set_file_open_handler(recording(old_got));
  set_file_open_handler(recording(new_got));
  file_opened("/a.kolvo");
  EXPECT_TRUE(old_got->paths.empty());
  EXPECT_EQ(new_got->paths, std::vector<std::string>{"/a.kolvo"});
  // A handler that does more than post must not hang the Qt thread.
  auto last = std::make_shared<Delivered>();
  set_file_open_handler([last](const std::string& path) {
    // Replaces the handler that is running, then sends a path through the new one, so the record
    // holds "/b.kolvo.again" and not "/b.kolvo".
    set_file_open_handler(recording(last));
    file_opened(path + ".again");
  });
  file_opened("/b.kolvo");
  EXPECT_EQ(last->paths, std::vector<std::string>{"/b.kolvo.again"});
}

}  // namespace file_open_test
}  // namespace kolvo::ui::shell
