// Starting and gathering bug reports against the real server (and, for the
// answers it never gives, a one-route server of our own): what the report
// holds, what is only warned about, and that the gathering threads are the
// model's to join.
#include "ui/app/bug_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "bug_report/report_view.h"
#include "client/calls_design.h"
#include "server/tests/test_server.h"
#include "service/router/router.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_folder.h"
#include "ui/app/app_model.h"
#include "ui/app/testing/test_model.h"
#include "ui/app/version.h"
#include "ui/app/tests/ui_test_server.h"
#include "tests/support/run_command.h"

namespace kolvo::ui {
namespace bug_report_test {

using bug_report::ReportController;
using bug_report::ReportStatus;

// Only compared byte for byte with the attachment, never decoded as an image, so it need not be a
// complete picture.
const std::vector<std::uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};

// Copies the names out under the report's lock, so the caller can compare them after it is
// released. The result is empty while nothing has been gathered.
std::vector<std::string> attachment_names(ReportController& report) {
  std::lock_guard<std::mutex> hold(report.state_lock());
  std::vector<std::string> names;
  if (report.state().gathered) {
    for (const bug_report::Attachment& a : report.state().gathered->attachments) names.push_back(a.name);
  }
  return names;
}

// Takes the report's lock itself. A std::mutex must not be locked twice by one thread, so do not
// call this, failure_of or attachment_names while holding state_lock().
ReportStatus status_of(ReportController& report) {
  std::lock_guard<std::mutex> hold(report.state_lock());
  return report.state().status;
}

std::string failure_of(ReportController& report) {
  std::lock_guard<std::mutex> hold(report.state_lock());
  return report.state().failure;
}

// Runs the UI queue until the report leaves Gathering.
bool gathered(testing::TestModel& t, ReportController& report) {
  // The condition takes the lock afresh at each check and holds it only for the read, so a
  // delivery running from the queue can take it in between. Both Editing and Failed end the wait;
  // the callers check which one it was.
  return t.ui.run_until([&] { return status_of(report) != ReportStatus::Gathering; });
}

// Counts by searching on from one place past the last hit. The phrase must stay the same as the
// one that is logged: if they drift apart, the checks that expect zero warnings pass without
// checking anything.
std::size_t warnings_in(const std::string& log) {
  std::size_t count = 0;
  for (std::size_t at = log.find("a bug report goes without the design: "); at != std::string::npos;
       at = log.find("a bug report goes without the design: ", at + 1))
    ++count;
  return count;
}

TEST(StartBugReport, GathersTheUnsavedDesignAndTheScreenshotFromTheRealServer) {
  test_server::Served served;
  ASSERT_TRUE(served.server);
  server::testing::TempFolder folder;
  testing::TestModel t(served.client(), folder.path());
  const std::string id = test_server::new_design_id(served.client());
  // Having a current design is what makes the report ask the server for a copy of it. Without one,
  // only report.json and the screenshot are attached.
  t.context->replace_current_design_id(id);
  t.window->screenshot = kPng;

  start_bug_report(*t.model);
  // Checked before the UI queue has run, so the window must be opened by the call itself and not
  // by a later delivery.
  ASSERT_EQ(t.window->reports.size(), 1u);
  ReportController& report = *t.window->reports[0];
  // The window opens showing the gathering before any result arrives.
  EXPECT_EQ(bug_report::report_view(report).status_line, "Gathering the report\u2026");
  ASSERT_TRUE(gathered(t, report));
  EXPECT_EQ(status_of(report), ReportStatus::Editing) << failure_of(report);
  EXPECT_EQ(attachment_names(report),
            (std::vector<std::string>{"report.json", "screenshot.png", "project/design.kolvo"}));
  // Held to the end of the test because g refers into the state it guards. It has to come after
  // gathered, status_of, failure_of and attachment_names, which each take the same lock.
  std::lock_guard<std::mutex> hold(report.state_lock());
  const bug_report::GatheredReport& g = *report.state().gathered;
  EXPECT_EQ(g.app, "kolvo");
  EXPECT_EQ(g.version, KOLVO_VERSION);
  // Positions 1 and 2 used here and below follow the order of the attachment names expected above.
  EXPECT_EQ(g.attachments[1].data, kPng);
  // The copy is the SQLite file itself, as sqlite3 reads it.
  const std::string path = folder.path() + "/copy.kolvo";
  {
    // Binary mode keeps the bytes as they are on every platform, and the inner block closes the
    // file so that it is complete before sqlite3 opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(g.attachments[2].data.data()),
              static_cast<std::streamsize>(g.attachments[2].data.size()));
  }
  const test_support::CommandRun checked = test_support::run_program({"sqlite3", path, "PRAGMA integrity_check"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_EQ(checked.output, "ok\n");
}

TEST(StartBugReport, WithoutADesignTwoReportsGetTwoIdsAndNoRequest) {
  server::testing::TempFolder folder;
  // No server at all: a request would fail and be warned about.
  testing::TestModel t(client::Client::create("http://127.0.0.1:9"), folder.path());
  t.window->screenshot = kPng;
  test_support::CapturedLog log;
  // Both reports start before the UI queue runs, so two gatherings are under way at once and
  // neither may take over the other's result or id.
  start_bug_report(*t.model);
  start_bug_report(*t.model);
  ASSERT_EQ(t.window->reports.size(), 2u);
  for (auto& report : t.window->reports) {
    ASSERT_TRUE(gathered(t, *report));
    EXPECT_EQ(attachment_names(*report), (std::vector<std::string>{"report.json", "screenshot.png"}));
  }
  // Each controller has its own mutex, so holding both at once is fine. They are taken only after
  // the loop, whose helpers lock the same ones.
  std::lock_guard<std::mutex> a(t.window->reports[0]->state_lock());
  std::lock_guard<std::mutex> b(t.window->reports[1]->state_lock());
  EXPECT_NE(t.window->reports[0]->state().gathered->id_text(), t.window->reports[1]->state().gathered->id_text());
  EXPECT_EQ(warnings_in(log.text()), 0u);
}

// A server answering the design copy with a fixed status and body, after an
// optional delay; it counts the answers it has finished.
struct CannedServer {
  // Shared with the route's handler, which counts on a server thread while the test reads, so the
  // count is atomic and each side has its own handle on it.
  std::shared_ptr<std::atomic<int>> answered = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<server::testing::TestServer> server;
  CannedServer(std::uint16_t status, std::string body, std::chrono::milliseconds delay = {}) {
    service::Router router;
    // The handler runs long after the constructor has returned, so status, body and delay are
    // copied in. The member answered is named separately because a plain [=] would reach it
    // through this, not copy the handle.
    router.get("/designs/{id}/diagnostics/file", [=, answered = answered](service::Request&) {
      std::this_thread::sleep_for(delay);
      answered->fetch_add(1);
      return service::Response::with_body(status, "application/json", body);
    });
    server = std::make_unique<server::testing::TestServer>(std::move(router));
  }
  client::Client client() const { return client::Client::create(server->url("/")); }
};

// A copy that cannot be had does not fail the report: the status is still Editing, the other two
// attachments are there, and one warning is logged in place of the third.
TEST(StartBugReport, EachAnswerGivesItsAttachmentOrOneWarning) {
  struct Case {
    std::uint16_t status;
    std::string body;
    std::string attachment;  // empty: none, and one warning
    std::string warning;     // a part of the warning
  };
  // Only the last part of file_name is kept, with either slash as separator: "a/b.kolvo" gives
  // "project/b.kolvo", and an empty name falls back to "project/project". Unknown fields and
  // trailing spaces are accepted. Refused are a server error, a character outside the base64
  // alphabet ("-" at offset 2 of "QU-D"), a length that is no multiple of four ("QUI" has 3), a
  // missing field, a field given twice, and anything but spaces after the object.
  const Case cases[] = {
      {200, R"({"file_name":"a/b.kolvo","kolvo_base64":"QUJD"})", "project/b.kolvo", ""},
      {200, R"({"file_name":"","kolvo_base64":"QUJD"})", "project/project", ""},
      {200, R"({"kolvo_base64":"QUJD","file_name":"c:\\d\\e.kolvo","other":1} )", "project/e.kolvo", ""},
      {400, R"({"code":"design_not_written","message":"the open design cannot be written out"})", "",
       "the open design cannot be written out"},
      {200, R"({"file_name":"x.kolvo","kolvo_base64":"QU-D"})", "", "outside the alphabet at offset 2"},
      {200, R"({"file_name":"x.kolvo","kolvo_base64":"QUI"})", "", "not a whole number"},
      {200, R"({"file_name":"x.kolvo"})", "", "not decoded: "},
      {200, R"({"file_name":"x","file_name":"y","kolvo_base64":""})", "", "duplicate field"},
      {200, R"({"file_name":"x","kolvo_base64":""} [])", "", "not decoded: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    CannedServer canned(c.status, c.body);
    server::testing::TempFolder folder;
    testing::TestModel t(canned.client(), folder.path());
    // The space must be percent-encoded in the request's path, so the route is reached only if the
    // id is escaped.
    t.context->replace_current_design_id("d 1");
    t.window->screenshot = kPng;
    test_support::CapturedLog log;
    start_bug_report(*t.model);
    ASSERT_EQ(t.window->reports.size(), 1u);
    ReportController& report = *t.window->reports[0];
    ASSERT_TRUE(gathered(t, report));
    EXPECT_EQ(status_of(report), ReportStatus::Editing);
    std::vector<std::string> expected{"report.json", "screenshot.png"};
    if (!c.attachment.empty()) expected.push_back(c.attachment);
    EXPECT_EQ(attachment_names(report), expected);
    EXPECT_EQ(warnings_in(log.text()), c.attachment.empty() ? 1u : 0u) << log.text();
    if (!c.warning.empty()) {
      EXPECT_NE(log.text().find(c.warning), std::string::npos) << log.text();
    }
  }
}

TEST(StartBugReport, AWindowClosedBeforeTheAnswerStoresNothing) {
  // The delay keeps the answer outstanding while the test lets the controller go.
  CannedServer canned(200, R"({"file_name":"x.kolvo","kolvo_base64":"QUJD"})", std::chrono::milliseconds(300));
  server::testing::TempFolder folder;
  testing::TestModel t(canned.client(), folder.path());
  t.context->replace_current_design_id("d");
  start_bug_report(*t.model);
  ASSERT_EQ(t.window->reports.size(), 1u);
  // The expiry checked below shows that neither the gathering thread nor its delivery keeps the
  // controller alive: the window's handle was the only strong one.
  std::weak_ptr<ReportController> weak = t.window->reports[0];
  int notified = 0;
  t.window->reports[0]->set_listener([&] { ++notified; });
  t.window->reports.clear();  // the window let its controller go
  EXPECT_TRUE(weak.expired());
  // The delivery still comes and is dropped.
  EXPECT_TRUE(t.ui.run_until([&] { return canned.answered->load() == 1 && t.ui.queued() == 0; }));
  // The server counts its answer before the response has travelled back, so the queue may be empty
  // with the delivery still to come. This extra time lets it arrive and be run.
  t.ui.run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(notified, 0);
}

TEST(StartBugReport, ReleasingTheModelJoinsAGatheringStillWaiting) {
  CannedServer canned(200, R"({"file_name":"x.kolvo","kolvo_base64":"QUJD"})", std::chrono::milliseconds(400));
  server::testing::TempFolder folder;
  testing::TestModel t(canned.client(), folder.path());
  t.context->replace_current_design_id("d");
  start_bug_report(*t.model);
  // The UI queue is not run here, so the join must not depend on a delivery being handled. With
  // the answer held back for 400 ms, a release that did not wait would leave the count at 0.
  t.model.reset();
  // The release returned only once the thread ended, after the answer.
  EXPECT_EQ(canned.answered->load(), 1);
}

TEST(StartBugReport, WithoutAnOutboxOnlyTheCriticalMessageShows) {
  server::testing::TempFolder folder;
  const std::string user = folder.path() + "/user";
  // A file at this path means the reports folder cannot be made beneath it, so the model is built
  // without an outbox.
  std::ofstream(user) << "a file where the per-user folder should be";
  testing::TestModel t(client::Client::create("http://127.0.0.1:9"), user);
  ASSERT_FALSE(t.model->outbox);
  start_bug_report(*t.model);
  EXPECT_TRUE(t.window->reports.empty());
  const std::vector<std::string> lines = t.log->lines();
  // The path is joined by std::filesystem just as it is for the message, so the separators agree.
  // The whole line is compared, which covers the title, the text and the detail together.
  const std::string expected = "show_message 2 Bug reports: Bug reports cannot be kept / " +
                               (std::filesystem::path(user) / "reports").string() + " cannot be written.";
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("open_report_window"); }),
            0);
}

TEST(StartBugReport, AThreadThatCannotStartLeavesTheWindowFailed) {
  server::testing::TempFolder folder;
  testing::TestModel t(client::Client::create("http://127.0.0.1:9"), folder.path());
  // Replaces the thread starter with one that throws what std::thread throws when the system has
  // no thread to give. The failure has to be handled inside start_bug_report, so the status is
  // checked at once, without running the UI queue.
  t.model->report_gathers = std::make_unique<GatherThreads>([](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  start_bug_report(*t.model);
  ASSERT_EQ(t.window->reports.size(), 1u);
  ReportController& report = *t.window->reports[0];
  EXPECT_EQ(status_of(report), ReportStatus::Failed);
  // The reason is taken from the error code because its wording depends on the standard library
  // and platform.
  EXPECT_EQ(failure_of(report),
            "The report could not be made: " +
                std::make_error_code(std::errc::resource_unavailable_try_again).message());
  EXPECT_FALSE(bug_report::report_view(report).can_send);
}

}  // namespace bug_report_test
}  // namespace kolvo::ui
