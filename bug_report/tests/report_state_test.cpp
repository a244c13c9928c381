/*
 * Tests the state behind the report form: size labels, status messages, attachments, the form's
 * JSON text and the edits made through the controller. Plain functions run on a hand-built state,
 * while the controller tests feed in gathering results, edits and selections and count the
 * listener's calls. Controller state is read under its state lock, and that lock is released
 * before the next edit, selection or gathering result is sent.
 */
#include "bug_report/report_state.h"

#include <gtest/gtest.h>

#include "bug_report/report_archive.h"
#include "bug_report/tests/report_test_support.h"

namespace kolvo::bug_report {
namespace report_state_test {

// The listener keeps the raw pointer, so the counter must outlive the controller; the tests
// declare it first. An empty outbox is enough, as nothing is stored or sent here.
std::shared_ptr<ReportController> new_controller(int* calls) {
  auto controller = ReportController::create(ReportOutbox{}, "Kolvo");
  controller->set_listener([calls] { ++*calls; });
  return controller;
}

// Goes through put_attachment, so each file of spaces gets a measured sent size and none is
// required.
GatheredReport gathered_with(std::initializer_list<std::pair<const char*, std::size_t>> files) {
  GatheredReport report;
  report.app = "kolvo";
  report.version = "0.1.0";
  for (const auto& [name, size] : files) put_attachment(report, name, Bytes(size, 0x20), false);
  return report;
}

TEST(ReportState, SizeLabels) {
  // Below 1024 the count is exact. Kilobytes round up, so 1025 gives "2 KB" and 1048575 gives
  // "1024 KB". From 1048576 on, megabytes round to the nearest tenth: 1101005 is just over 1.05 MB
  // and gives "1.1 MB".
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},       {1025, "2 KB"},
      {1048575, "1024 KB"}, {1048576, "1.0 MB"},   {1258291, "1.2 MB"},  {20971520, "20.0 MB"},
      {20971521, "20.0 MB"}, {1101005, "1.1 MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(size_label(bytes), text) << bytes;
}

TEST(ReportState, StatusMessages) {
  ReportState state;
  EXPECT_EQ(status_text(state), "Gathering the report\u2026");
  state.status = ReportStatus::Editing;
  state.gathered = gathered_with({});
  // A space, an ideographic space and a tab still count as no title, so trimming must know more
  // than ASCII blanks.
  state.form.title = " \u3000\t";
  state.form.keep = true;
  EXPECT_EQ(status_text(state), "Give the report a title.");
  state.form.title = "x";
  state.form.keep = false;
  EXPECT_EQ(status_text(state), "A report is sent only with the consent to keep it while the bug is fixed.");
  state.form.keep = true;
  EXPECT_EQ(status_text(state), std::nullopt) << "no attachments: no estimate";

  // An estimate of exactly the limit passes; one byte more does not.
  state.gathered->attachments.push_back(
      Attachment{"big", {}, kSealedSizeLimit - kFixedAllowance - kAttachmentAllowance, false, true});
  // The estimate is kFixedAllowance plus, for each included attachment, its sent size and
  // kAttachmentAllowance. The attachment holds no data, so the sum must come from the recorded
  // size.
  EXPECT_EQ(estimated_sealed_size(state), kSealedSizeLimit);
  EXPECT_EQ(status_text(state), std::nullopt);
  state.gathered->attachments.back().sent_size += 1;
  // One byte over the limit is refused although both figures round to 20.0 MB.
  EXPECT_EQ(status_text(state),
            "The report is about 20.0 MB sealed, over the 20.0 MB limit: leave some attachments out.");
  state.gathered->attachments.back().included = false;
  // Leaving an attachment out removes its allowance as well as its size.
  EXPECT_EQ(estimated_sealed_size(state), kFixedAllowance);

  state.status = ReportStatus::Sent;
  EXPECT_EQ(status_text(state), "Sent. Thank you for the report.");
  state.status = ReportStatus::Failed;
  state.failure = "The report could not be made: disk full";
  EXPECT_EQ(status_text(state), "The report could not be made: disk full");
}

TEST(ReportState, PutAttachmentMeasuresAndReplacesInPlace) {
  GatheredReport report;
  put_attachment(report, "report.json", Bytes(5000, 'a'), true);
  put_attachment(report, "screenshot.png", Bytes{1, 2, 3}, false);
  // Cleared so that the replacement below can be seen to include the attachment again.
  report.attachments[0].included = false;
  Bytes random(4000);
  ASSERT_TRUE(system_random(random));
  put_attachment(report, "report.json", random, true);
  // The same name replaces the entry at its old place: still two attachments, with the report
  // first and its size measured anew.
  ASSERT_EQ(report.attachments.size(), 2u);
  EXPECT_EQ(report.attachments[0].name, "report.json");
  EXPECT_EQ(report.attachments[0].data, random);
  EXPECT_TRUE(report.attachments[0].included);
  EXPECT_TRUE(report.attachments[0].required);
  // Random data does not shrink: its sent size is its gzip length.
  auto gzipped = gzip_bytes(random);
  ASSERT_TRUE(gzipped.has_value());
  // Equality holds only if put_attachment and gzip_bytes compress alike, with the same bytes out
  // for the same bytes in.
  EXPECT_EQ(report.attachments[0].sent_size, gzipped->size());
  // Gzip's header and trailer alone take 18 bytes, so data that cannot shrink ends up longer than
  // it was.
  EXPECT_GT(report.attachments[0].sent_size, 4000u);
}

TEST(ReportState, ReportJsonOfAFreshForm) {
  auto text = report_json_text(ReportForm{});
  ASSERT_TRUE(text.has_value());
  // Every key is written even when its field is empty, in a fixed order and with no newline at the
  // end.
  EXPECT_EQ(*text,
            "{\n  \"title\": \"\",\n  \"happened\": \"\",\n  \"expected\": \"\",\n  \"steps\": \"\",\n"
            "  \"category\": \"other\",\n  \"damaged\": false,\n  \"keep\": false,\n  \"test_case\": false\n}");
  ReportForm form;
  form.title = "Tab \"t\"\t\x01";
  form.category = ReportCategory::Toolpath;
  form.keep = true;
  auto escaped = report_json_text(form);
  ASSERT_TRUE(escaped.has_value());
  EXPECT_NE(escaped->find("\"title\": \"Tab \\\"t\\\"\\t\\u0001\""), std::string::npos) << *escaped;
  EXPECT_NE(escaped->find("\"category\": \"toolpath\""), std::string::npos);
  // One byte that is not UTF-8 refuses the whole text; it is not replaced or dropped.
  form.steps = "\xff";
  auto refused = report_json_text(form);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, ReportError::Kind::Json);
}

TEST(ReportState, Edits) {
  int calls = 0;
  auto controller = new_controller(&calls);
  EXPECT_EQ(category_choices(*controller)[0].second, "Kolvo stopped or hung");
  gather_finished(*controller, gathered_with({{"screenshot.png", 10}}));
  EXPECT_EQ(calls, 1);
  {
    std::lock_guard<std::mutex> hold(controller->state_lock());
    // Writes to the state directly, so the listener is not called. The new attachment goes behind
    // the screenshot, which is why report.json has index 1 below.
    ASSERT_TRUE(write_report_json(*controller->state().gathered, controller->state().form).has_value());
  }
  edited(*controller, "title", "  Broken  ");
  edited(*controller, "keep", "true");
  // Only the lower-case "true" switches a box on; this leaves `damaged` false.
  edited(*controller, "damaged", "True");
  edited(*controller, "category", "A layout or an export is wrong");
  edited(*controller, "category", "No such label");
  // One call came from the gathering and five from the edits. The unknown label notifies as well,
  // although the category stays as it was.
  EXPECT_EQ(calls, 6);
  edited(*controller, "colour", "red");
  EXPECT_EQ(calls, 6) << "an unknown key notifies nothing";
  selected(*controller, "report.json");
  // The listener is told, yet the attachment stays included because it is required.
  edited(*controller, "include", "false");
  selected(*controller, "screenshot.png");
  // Read as false because of the capital letter, so the screenshot is left out.
  edited(*controller, "include", "True");
  // Two selections and two include edits add four calls to the six.
  EXPECT_EQ(calls, 10);
  std::lock_guard<std::mutex> hold(controller->state_lock());
  const ReportState& state = controller->state();
  EXPECT_EQ(state.form.title, "  Broken  ");
  EXPECT_TRUE(state.form.keep);
  EXPECT_FALSE(state.form.damaged);
  EXPECT_EQ(state.form.category, ReportCategory::Layout);
  EXPECT_EQ(state.selected, "screenshot.png");
  ASSERT_EQ(state.gathered->attachments.size(), 2u);
  EXPECT_FALSE(state.gathered->attachments[0].included) << "the screenshot is excluded";
  EXPECT_TRUE(state.gathered->attachments[1].included) << "report.json is required";
}

TEST(ReportState, GatheringResults) {
  int calls = 0;
  auto controller = new_controller(&calls);
  gather_finished(*controller, gathered_with({{"a", 1}}));
  // A failure changes the status and message but does not discard what an earlier gathering
  // delivered.
  gather_finished(*controller, report_failure(ReportError::io("Permission denied")));
  EXPECT_EQ(calls, 2);
  {
    std::lock_guard<std::mutex> hold(controller->state_lock());
    EXPECT_EQ(controller->state().status, ReportStatus::Failed);
    EXPECT_EQ(status_text(controller->state()), "The report could not be made: Permission denied");
    EXPECT_TRUE(controller->state().gathered.has_value()) << "the gathered report stays";
  }
  // Without a listener results are still applied, and a good one brings the status back from
  // Failed to Editing.
  controller->set_listener(std::nullopt);
  gather_finished(*controller, gathered_with({}));
  EXPECT_EQ(calls, 2);
  std::lock_guard<std::mutex> hold(controller->state_lock());
  EXPECT_EQ(controller->state().status, ReportStatus::Editing);
}

}  // namespace
}  // namespace kolvo::bug_report
