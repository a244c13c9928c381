// The one error of the bug-report library. Each variant has a fixed text form:
// that text is the whole message, and callers put their own prefix before it
// ("The report could not be kept: ", "no bug reports: ", ...).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "base/result.h"

namespace kolvo::bug_report {

// The label that names the maker's intake in `Intake` texts: the host of the
// build's default intake URL.
std::string intake_label();

struct ReportError {
  enum class Kind { Io, Json, BadKey, Seal, TooLarge, Intake, NoReport };

  Kind kind = Kind::Io;
  std::string text;  // Io, Json: the error's own text; BadKey, Seal, Intake: the message; NoReport: the id
  std::uint64_t sealed_size = 0;  // TooLarge only
  std::uint64_t limit = 0;        // TooLarge only

  static ReportError io(std::string text) { return {Kind::Io, std::move(text)}; }
  static ReportError json(std::string text) { return {Kind::Json, std::move(text)}; }
  static ReportError bad_key(std::string text) { return {Kind::BadKey, std::move(text)}; }
  static ReportError seal(std::string text) { return {Kind::Seal, std::move(text)}; }
  static ReportError too_large(std::uint64_t sealed_size, std::uint64_t limit) {
    return {Kind::TooLarge, {}, sealed_size, limit};
  }
  static ReportError intake(std::string text) { return {Kind::Intake, std::move(text)}; }
  static ReportError no_report(std::string id) { return {Kind::NoReport, std::move(id)}; }

  // The text form shown to the user and written to the log.
  std::string message() const;

  friend bool operator==(const ReportError&, const ReportError&) = default;
};

template <class T>
using ReportResult = Result<T, ReportError>;
using ReportVoid = Result<void, ReportError>;

inline Unexpected<ReportError> report_failure(ReportError error) { return Unexpected<ReportError>{std::move(error)}; }

}  // namespace kolvo::bug_report
