/*
 * Gathers what the outbox needs from the environment or the build's constants and makes the
 * reports folder. Only a failure to make that folder yields no outbox; a doubtful URL is just
 * logged, and the key text is passed on without being decoded. The variables are read through
 * getenv, so no other thread may change the environment meanwhile.
 */
#include "bug_report/outbox_setup.h"

#include <cstdlib>

#include "base/log.h"
#include "base/unicode.h"
#include "bug_report/http_post.h"
#include "bug_report/settings.h"
#include "service/files/replace_file.h"

namespace kolvo::bug_report {

namespace {

std::optional<std::string> unicode_variable(const char* name) {
  const char* value = std::getenv(name);
  // A value that is not valid UTF-8 is treated like a missing one, so the caller's value_or falls
  // back to the build's constant.
  if (value == nullptr || !unicode::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host.starts_with("127.") || host == "::1";
}

}  // namespace

std::optional<ReportOutbox> open_report_outbox(const std::string& per_user_dir,
                                               std::shared_ptr<const service::Executor> ui_executor) {
  std::string base_url = unicode_variable("QUORVANE_REPORT_URL").value_or(KOLVO_REPORT_INTAKE_URL);
  const std::string reports = per_user_dir + "/reports";
  // Owner-only: the folder holds what users wrote about their work.
  if (Status made = service::create_folders(reports, 0700); !made) {
    log::error(kSetupLog, "no bug reports: " + ReportError::io(made.error().message).message());
    return std::nullopt;
  }
  while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
  // Kept as given (the tests post over http on loopback), but said aloud when
  // the headers would cross a network without TLS.
  auto target = parse_report_url(base_url);
  // A URL that does not parse gets the same warning and is kept as well. `target` is tested first
  // because its fields exist only after a successful parse.
  if (!target || (!target->tls && !is_loopback_host(target->host))) {
    log::warn(kSetupLog, "bug reports go to " + base_url +
                             " without TLS: the intake's identity is not checked and the upload's headers travel in "
                             "the clear");
  }
  std::string key_text = unicode_variable("QUORVANE_REPORT_KEY").value_or(KOLVO_REPORT_INTAKE_KEY);
  // Both folder fields get the same path, so sealed entries wait in the reports folder itself.
  return ReportOutbox{reports, reports, std::move(base_url), std::move(key_text), std::move(ui_executor)};
}

}  // namespace kolvo::bug_report
