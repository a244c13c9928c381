/*
 * Turns a ReportError into the one text a user reads, switching on its kind: some kinds pass their
 * text through, others wrap it in a fixed sentence, and intake failures are prefixed with the host
 * cut out of the build's URL.
 */
#include "bug_report/report_error.h"

#include "bug_report/settings.h"

namespace kolvo::bug_report {

std::string intake_label() {
  const std::string url = KOLVO_REPORT_INTAKE_URL;
  std::string_view rest = url;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  // The path is cut before the port is looked for, so a colon in the path is not taken for the
  // port's.
  rest = rest.substr(0, rest.find('/'));
  if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) rest = rest.substr(0, colon);
  return std::string(rest);
}

std::string ReportError::message() const {
  switch (kind) {
    case Kind::Io:
    case Kind::Json:
      return text;
    case Kind::BadKey:
      return "the intake's key is not an X25519 public key: " + text;
    case Kind::Seal:
      return "the report could not be sealed: " + text;
    case Kind::TooLarge:
      return "the report is " + std::to_string(sealed_size) + " bytes sealed, over the " + std::to_string(limit) +
             "-byte limit: leave some attachments out";
    case Kind::Intake:
      return intake_label() + ": " + text;
    case Kind::NoReport:
      return "no report " + text + " in the outbox";
  }
  return text;
}

}  // namespace kolvo::bug_report
