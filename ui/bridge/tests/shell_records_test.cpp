// The shell's pure rules: the enabled packs after a toggle, the bug-report
// dialog's record of a report's view, and the notices document's form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/bridge/notices.h"
#include "ui/bridge/reports.h"
#include "ui/bridge/settings_rules.h"

namespace kolvo::ui::bridge {
namespace shell_records_test {

// The title differs from the id, so a rule that compared titles by mistake would not find the
// pack.
client::PackView pack(std::string id, bool enabled) {
  client::PackView row;
  row.id = std::move(id);
  row.title = "T " + row.id;
  row.enabled = enabled;
  return row;
}

TEST(TickedPacks, KeepListOrderAndTakeRepeatsOnce) {
  // The list holds "b" twice, and a and c are enabled, so the starting set is {a, c}.
  const std::vector<client::PackView> packs{pack("a", true), pack("b", false), pack("b", false), pack("c", true)};
  struct Case {
    std::string pack;
    bool ticked;
    std::vector<std::string> set;
  };
  // Ticking b adds it once, at its place between a and c, not at the end. Ticking what is already
  // on or clearing what is already off changes nothing, and neither does an id the list lacks:
  // "zz", or "A" in the wrong case.
  for (const Case& c : std::vector<Case>{
           {"b", true, {"a", "b", "c"}},
           {"a", false, {"c"}},
           {"a", true, {"a", "c"}},
           {"b", false, {"a", "c"}},
           {"zz", true, {"a", "c"}},
           {"A", false, {"a", "c"}},
       }) {
    EXPECT_EQ(ticked_pack_set(packs, c.pack, c.ticked), c.set) << c.pack << " " << c.ticked;
  }
  // The given set replaces the old marks: a and c lose theirs, and both entries with the id b get
  // one.
  const std::vector<client::PackView> marked = packs_with_enabled(packs, {"b"});
  EXPECT_FALSE(marked[0].enabled);
  EXPECT_TRUE(marked[1].enabled);
  EXPECT_TRUE(marked[2].enabled);
  EXPECT_FALSE(marked[3].enabled);
}

// Its rows are attachments only, the second one left out of the report. The form itself is chosen
// by the key "report", which is not among them.
bug_report::ReportView snapshot() {
  bug_report::ReportView view;
  view.rows = {{"report.json", "report.json \u00b7 1 KB", true}, {"screenshot.png", "screenshot.png \u00b7 9 KB", false}};
  view.selected = "report";
  view.form.title = "Crash";
  view.form.keep = true;
  view.categories = {"a", "b"};
  view.category_index = 1;
  view.keep_label = "Keep it";
  view.status_line = "About 10 KB";
  view.can_send = true;
  view.editable = true;
  return view;
}

TEST(ReportWindowRecord, RowsCurrentRowPageAndAttachment) {
  bug_report::ReportView view = snapshot();
  ReportView shown = build_report_view(view);
  // Two attachments give three entries, as the form's own row is put in front. An attachment's
  // place in the window is therefore its place in the list plus one.
  ASSERT_EQ(shown.entries.size(), 3u);
  EXPECT_EQ(shown.entries[0].id, "report");
  EXPECT_EQ(shown.entries[0].title, "What happened");
  EXPECT_FALSE(shown.entries[0].italic);
  EXPECT_FALSE(shown.entries[1].italic);
  EXPECT_TRUE(shown.entries[2].italic) << "a left-out attachment";
  EXPECT_EQ(shown.current, 0);
  EXPECT_TRUE(shown.editing);
  EXPECT_EQ(shown.title, "Crash");
  EXPECT_TRUE(shown.keep);
  EXPECT_EQ(shown.keep_label, "Keep it");
  EXPECT_EQ(shown.category, 1);
  EXPECT_EQ(shown.status, "About 10 KB");
  EXPECT_TRUE(shown.can_send);
  // While the form is chosen there is no preview, so the attachment's side stays blank and its
  // switch cannot be used.
  EXPECT_TRUE(shown.heading.empty());
  EXPECT_FALSE(shown.include_enabled);

  view.selected = "screenshot.png";
  // The last two flags come out as include and include_enabled: this attachment is left out now,
  // but the user may put it back.
  view.preview = bug_report::AttachmentPreview{"screenshot.png", "9 KB (9 KB as sent)", "9 KB of binary data",
                                               bug_report::Bytes{1, 2, 3}, false, true};
  shown = build_report_view(view);
  // The screenshot is second among the attachments, at index 1, and the form's row moves it to 2.
  EXPECT_EQ(shown.current, 2);
  EXPECT_FALSE(shown.editing);
  EXPECT_EQ(shown.heading, "screenshot.png");
  EXPECT_EQ(shown.summary, "9 KB (9 KB as sent)");
  EXPECT_EQ(shown.details, "9 KB of binary data");
  EXPECT_EQ(shown.screenshot, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(shown.include);
  EXPECT_TRUE(shown.include_enabled);

  view.selected = "Report";
  view.preview.reset();
  view.rows.clear();
  shown = build_report_view(view);
  ASSERT_EQ(shown.entries.size(), 1u) << "no attachments: the form's row alone";
  // "Report" is not the form's key "report", so no row is current and the form's page is not
  // opened either, even though its row is there.
  EXPECT_EQ(shown.current, -1) << "keys are compared exactly";
  EXPECT_FALSE(shown.editing);
}

TEST(ReportWindowEvents, FlagsAndTheRequiredAttachment) {
  // The folders do not exist and nothing is expected to listen at the address, so the test neither
  // stores nor delivers a report.
  std::shared_ptr<bug_report::ReportController> report = bug_report::ReportController::create(
      bug_report::ReportOutbox{"/nonexistent", "/nonexistent", "http://127.0.0.1:1", "", nullptr}, "Kolvo");
  bug_report::GatheredReport gathered;
  // The last argument makes an attachment required: report.json must stay in, notes.txt may be
  // left out.
  bug_report::put_attachment(gathered, "report.json", bug_report::Bytes{'{', '}'}, true);
  bug_report::put_attachment(gathered, "notes.txt", bug_report::Bytes{'a'}, false);
  bug_report::gather_finished(*report, std::move(gathered));
  int notified = 0;
  // Set after the gathered files are handed over, so the count starts at zero for the events
  // below.
  report->set_listener([&] { ++notified; });
  // The null pointer stands for the missing application; edits and selections work on the
  // controller alone and do not need it.
  ReportEventRouter events(report, 7, nullptr);

  events.edited("damaged", "true");
  // Anything but the exact "true" counts as false, so this edit takes back the flag set just
  // before, and "True" for keep does not set one.
  events.edited("damaged", "yes");
  events.edited("keep", "True");
  events.selected("report.json");
  // An include edit names no attachment; it acts on the one selected last, so the selection has to
  // come first.
  events.edited("include", "false");
  events.edited("colour", "red");  // unknown: no refresh
  // Three flag edits, one selection and one include edit make 5. The listener is called even when
  // the edit changes nothing, as for the required attachment, and only the unknown field stays
  // silent.
  EXPECT_EQ(notified, 5);
  const ReportView shown = build_report_view(bug_report::report_view(*report));
  EXPECT_FALSE(shown.damaged) << "only \"true\" sets a flag";
  EXPECT_FALSE(shown.keep);
  EXPECT_EQ(shown.current, 1);
  EXPECT_TRUE(shown.include) << "a required attachment stays in";
  EXPECT_FALSE(shown.include_enabled);
  EXPECT_FALSE(shown.entries[1].italic);

  events.selected("notes.txt");
  events.edited("include", "false");
  const ReportView left_out = build_report_view(bug_report::report_view(*report));
  EXPECT_TRUE(left_out.entries[2].italic);
  EXPECT_TRUE(left_out.include_enabled);
  // Without the application the send does nothing: the form is unchanged.
  events.send();
  // The status still asks for a title, as none was entered; it shows no trace of a send having
  // begun.
  EXPECT_EQ(build_report_view(bug_report::report_view(*report)).status, "Give the report a title.");
  // The listener refers to the local counter, which is destroyed before the controller declared
  // above it, so it is taken off first.
  report->set_listener(std::nullopt);
}

TEST(Notices, HeadingLineEndsLengthsAndSections) {
  const std::string text(notices_text());
  // The heading is 25 characters long and its underline has the same length, followed by one empty
  // line.
  ASSERT_TRUE(text.starts_with("Kolvo third-party notices\r\n" + std::string(25, '=') + "\r\n\r\n"));
  std::size_t start = 0;
  std::size_t lines = 0;
  // Walks the text by its CR LF pairs. A line without one fails at once, and a lone CR or LF would
  // be left inside a line and found there.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the last line ends too";
    const std::string line = text.substr(start, end - start);
    // The length is counted in bytes, so a character outside ASCII uses up more than one of the
    // 78.
    EXPECT_LE(line.size(), 78u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a bare line feed in line " << lines;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "a bare carriage return in line " << lines;
    start = end + 2;
    ++lines;
  }
  // A section per linked component (which ones is checked against the
  // built program by scripts/notices.py), then the licence texts as the
  // components ship them, each after a rule. The test-only peers are none
  // of them.
  for (const char* section : {"Qt 6", " - LGPL-3.0-only", "SQLite - blessing", "Boost", "nlohmann/json - MIT",
                              "toml++ - MIT", "OpenSSL 3 - Apache-2.0", "libsodium - ISC", "curl (libcurl) - curl",
                              "PCRE2", "Zint - BSD-3-Clause", "FreeType - FTL", "ICU - Unicode-3.0", "zlib - Zlib",
                              "libpng - libpng-2.0", "libyaml", "qrcodegen", "libxcb"}) {
    // A plain search of the whole text: it shows that the words occur, not in which section or
    // order.
    EXPECT_NE(text.find(section), std::string::npos) << section;
  }
  for (const char* absent : {"Open CASCADE", "NLopt", "Clipper", "zxing", "libgomp"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  // The rule is as wide as the longest line allowed above and must have an empty line after it, so
  // a shorter row of dashes inside a licence does not count.
  const std::string rule = "\r\n" + std::string(78, '-') + "\r\n\r\n";
  std::size_t rules = 0;
  // Each search starts one character after the last hit, which keeps the loop moving and still
  // finds a rule that follows closely.
  for (std::size_t at = text.find(rule); at != std::string::npos; at = text.find(rule, at + 1)) ++rules;
  EXPECT_GE(rules, 18u) << "a rule before each licence text";
  for (const char* licence : {"GNU LESSER GENERAL PUBLIC LICENSE", "GNU GENERAL PUBLIC LICENSE", "Apache License",
                              "Boost Software License - Version 1.0", "MIT License"}) {
    EXPECT_NE(text.find(licence), std::string::npos) << licence;
  }
}

}  // namespace shell_records_test
}  // namespace kolvo::ui::bridge
