/*
 * Checks how open_report_outbox settles the intake address, the key text and the reports folder. A
 * table of environment values runs through it with the log captured, and a second test covers a
 * folder that already exists and one that cannot be made. Overrides and log capture last for an
 * inner block, so the log text is copied out before that block ends.
 */
#include "bug_report/outbox_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "bug_report/settings.h"
#include "bug_report/tests/report_test_support.h"
#include "tests/support/captured_log.h"
#include "tests/support/scoped_env.h"

namespace kolvo::bug_report {
namespace outbox_setup_test {

using test_support::CapturedLog;
using test_support::ScopedEnv;
using testing::TempFolder;

TEST(OutboxSetup, UrlAndKeyFromTheBuildOrTheEnvironment) {
  // An empty optional leaves the variable unset, and `warns` says whether the log must mention a
  // missing TLS.
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> key;
    std::string base_url;
    std::string key_text;
    bool warns;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "https://intake.kolvo.invalid", KOLVO_REPORT_INTAKE_KEY, false},
      {std::string("https://x.example\xff"), std::string("\xfe"), "https://intake.kolvo.invalid",
       KOLVO_REPORT_INTAKE_KEY, false},
      {std::string("http://127.0.0.1:8080///"), std::string(" not hex "), "http://127.0.0.1:8080", " not hex ", false},
      {std::string("///"), std::string(""), "", "", true},
      {std::string(""), std::nullopt, "", KOLVO_REPORT_INTAKE_KEY, true},
      {std::string("https://intake.example/ \\/"), std::nullopt, "https://intake.example/ \\", KOLVO_REPORT_INTAKE_KEY, false},
      {std::string("http://intake.example"), std::nullopt, "http://intake.example", KOLVO_REPORT_INTAKE_KEY, true},
  };
  for (const Case& c : cases) {
    TempFolder home;
    std::optional<ReportOutbox> outbox;
    std::string log_text;
    {
      CapturedLog log;
      const ScopedEnv url("QUORVANE_REPORT_URL", c.url);
      const ScopedEnv key("QUORVANE_REPORT_KEY", c.key);
      outbox = open_report_outbox(home.file(".kolvo"), nullptr);
      log_text = log.text();
    }
    ASSERT_TRUE(outbox.has_value());
    EXPECT_EQ(outbox->reports_folder, home.file(".kolvo/reports"));
    // Sealed entries and reports share one folder.
    EXPECT_EQ(outbox->outbox_folder, outbox->reports_folder);
    EXPECT_TRUE(std::filesystem::is_directory(outbox->outbox_folder)) << "made with its parent";
    EXPECT_EQ(outbox->intake_base_url, c.base_url) << c.url.value_or("(unset)");
    EXPECT_EQ(outbox->intake_key_text, c.key_text);
    EXPECT_EQ(log_text.find("without TLS") != std::string::npos, c.warns) << log_text;
  }
}

TEST(OutboxSetup, FolderCases) {
  TempFolder home;
  std::filesystem::create_directories(home.file(".kolvo/reports"));
  // Opening must leave the contents of an existing folder alone; this file proves it.
  test_support::write_whole_file(home.file(".kolvo/reports/kept.json"), Bytes{'{', '}'});
  auto existing = open_report_outbox(home.file(".kolvo"), nullptr);
  ASSERT_TRUE(existing.has_value());
  EXPECT_EQ(test_support::file_text(home.file(".kolvo/reports/kept.json")), "{}");

  TempFolder blocked;
  // A plain file stands where the folder should be, so making the folder fails with "Not a
  // directory".
  test_support::write_whole_file(blocked.file("reports"), Bytes{});
  std::optional<ReportOutbox> none;
  std::string log_text;
  {
    CapturedLog log;
    none = open_report_outbox(blocked.path(), nullptr);
    log_text = log.text();
  }
  // The empty result carries no reason, so the cause can be found only in the log.
  EXPECT_FALSE(none.has_value());
  EXPECT_NE(log_text.find("ERROR"), std::string::npos) << log_text;
  EXPECT_NE(log_text.find("kolvo_ui_app::shell::bug_reports: no bug reports: "), std::string::npos) << log_text;
  EXPECT_NE(log_text.find("Not a directory"), std::string::npos) << log_text;
}

}  // namespace
}  // namespace kolvo::bug_report
