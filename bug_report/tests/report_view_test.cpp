/*
 * Checks what report_view derives from a controller: the rows, the preview, the status line and
 * which controls are active. A view is a snapshot, so the tests take a new one after changing the
 * state. Changes go in through gathering results, selections and edits, or straight into the state
 * under its lock where an exact size or status is needed.
 */
#include "bug_report/report_view.h"

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "bug_report/tests/report_test_support.h"

namespace kolvo::bug_report {
namespace report_view_test {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(ReportView, WhileGathering) {
  auto controller = ReportController::create(ReportOutbox{}, "Kolvo");
  const ReportView view = report_view(*controller);
  EXPECT_TRUE(view.rows.empty());
  EXPECT_FALSE(view.preview.has_value());
  EXPECT_EQ(view.status_line, "Gathering the report\u2026");
  EXPECT_FALSE(view.can_send);
  // The form can be filled in while gathering still runs; only sending has to wait.
  EXPECT_TRUE(view.editable);
  // The last of the five choices, matching the "other" category of a fresh form.
  EXPECT_EQ(view.category_index, 4);
  EXPECT_EQ(view.categories.size(), 5u);
  EXPECT_EQ(view.keep_label, "Keep this report and its attachments for up to 180 days to fix the bug");
  EXPECT_EQ(view.test_case_label, "My project may become a test case in Kolvo's test suite");
  EXPECT_EQ(view.damaged_label, "It damaged a part, a tool or a machine");
}

TEST(ReportView, RowsPreviewsAndStatus) {
  auto controller = ReportController::create(ReportOutbox{}, "Kolvo");
  GatheredReport report;
  put_attachment(report, "report.json", bytes_of("{}"), true);
  // Overrides the measured size to get a known label: the row shows this sent size, not the two
  // bytes of data.
  report.attachments[0].sent_size = 700;
  Bytes png(53 * 1024, 0);
  // 0x89 cannot begin UTF-8 text, so the data counts as binary, and 53 * 1024 bytes label as
  // exactly 53 KB.
  png[0] = 0x89;
  put_attachment(report, "screenshot.png", png, false);
  std::string long_text;
  // Two-byte and one-byte characters alternate, so 3,000 characters take 4,500 bytes and a cut
  // counted in bytes would differ from one counted in characters.
  for (int i = 0; i < 3000; ++i) long_text += (i % 2 == 0) ? "\xC3\xA9" : "a";  // 3,000 characters
  // Line ends and tabs are control characters that must not turn a text into binary data.
  long_text += "\r\n\t";
  put_attachment(report, "notes.txt", bytes_of(long_text), false);
  put_attachment(report, "nul.txt", Bytes{'a', 0, 'b'}, false);
  // Valid UTF-8, yet the control character makes it binary, as the NUL does in the file above.
  put_attachment(report, "c1.txt", bytes_of("a\xC2\x85"), false);  // U+0085, a C1 control
  gather_finished(*controller, std::move(report));

  ReportView view = report_view(*controller);
  EXPECT_EQ(view.rows[0].label, "report.json \u00B7 700 B");
  EXPECT_FALSE(view.preview.has_value()) << "the first selection names no attachment";
  EXPECT_EQ(view.status_line, "Give the report a title.");

  selected(*controller, "screenshot.png");
  view = report_view(*controller);
  ASSERT_TRUE(view.preview.has_value());
  EXPECT_EQ(view.preview->text, "53 KB of binary data");
  // The bytes are handed on undecoded; they would not decode as a PNG.
  EXPECT_EQ(view.preview->image, png);
  EXPECT_TRUE(view.preview->can_toggle);

  selected(*controller, "notes.txt");
  view = report_view(*controller);
  ASSERT_TRUE(view.preview.has_value());
  // The preview stops at 2,000 characters, which here are 3,000 bytes, and never inside a
  // character.
  EXPECT_EQ(unicode::decode_utf8(view.preview->text).size(), 2000u);
  EXPECT_TRUE(long_text.starts_with(view.preview->text));
  EXPECT_FALSE(view.preview->image.has_value());

  for (const char* binary : {"nul.txt", "c1.txt"}) {
    selected(*controller, binary);
    view = report_view(*controller);
    ASSERT_TRUE(view.preview.has_value());
    EXPECT_TRUE(view.preview->text.ends_with(" B of binary data")) << binary << view.preview->text;
  }

  selected(*controller, "report.json");
  edited(*controller, "title", "t");
  edited(*controller, "keep", "true");
  {
    std::lock_guard<std::mutex> hold(controller->state_lock());
    // With everything else left out, the estimate is the two allowances plus the size set below:
    // 1258291 bytes, or 1.2 MB.
    for (Attachment& attachment : controller->state().gathered->attachments) attachment.included = false;
    controller->state().gathered->attachments[0].included = true;
    controller->state().gathered->attachments[0].sent_size = 1258291 - kFixedAllowance - kAttachmentAllowance;
  }
  view = report_view(*controller);
  EXPECT_FALSE(view.preview->can_toggle) << "report.json is required";
  // The first figure is the length of the data, the one in brackets the sent size.
  EXPECT_EQ(view.preview->caption, "2 B (1.2 MB as sent)");
  EXPECT_EQ(view.status_line, "About 1.2 MB sealed, of the 20.0 MB limit.");
  // Title, consent and a size within the limit are all in place now.
  EXPECT_TRUE(view.can_send);

  {
    std::lock_guard<std::mutex> hold(controller->state_lock());
    controller->state().status = ReportStatus::Sent;
  }
  // Selecting still works after sending. This attachment could be toggled before, so it is the
  // status that now forbids it.
  selected(*controller, "screenshot.png");
  view = report_view(*controller);
  EXPECT_FALSE(view.editable);
  EXPECT_FALSE(view.can_send);
  EXPECT_FALSE(view.preview->can_toggle);
  EXPECT_EQ(view.status_line, "Sent. Thank you for the report.");
}

}  // namespace
}  // namespace kolvo::bug_report
