// The outbox: a folder where sealed reports wait for the courier. One entry is
// the container ("{stem}.age", the sealed bytes unchanged) and its envelope
// ("{stem}.json", a small JSON description). The envelope is published last,
// by a rename, after the container and the envelope reached stable storage, so
// a reader that sees an envelope always finds its whole container beside it,
// even after a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bug_report/report_error.h"
#include "service/scheduler.h"

namespace kolvo::bug_report {

// The handle the window code and the courier share. Copies are independent
// but share the UI executor, which the send and the courier only hold.
struct ReportOutbox {
  std::string reports_folder;
  std::string outbox_folder;
  std::string intake_base_url;  // without a trailing "/"
  std::string intake_key_text;  // 64 hexadecimal digits, decoded when sending
  std::shared_ptr<const service::Executor> ui_executor;
};

// The id without every character that is not an ASCII letter, digit or '-'.
std::string report_file_stem(std::string_view id);
std::string sealed_report_path(std::string_view folder, std::string_view id);
std::string envelope_path(std::string_view folder, std::string_view id);

// This build's platform names as the envelope gives them.
std::string_view report_os();
std::string_view report_arch();

// The envelope's text: one member a line, in the order id, app, version, os,
// arch, size, sha256. Json when a text is not valid UTF-8.
ReportResult<std::string> envelope_text(std::string_view id, std::string_view app, std::string_view version,
                                        std::span<const std::uint8_t> container);

// Writes the container, then publishes the envelope. Io with the system's
// text when a file cannot be written or renamed; a failure after the
// container was written leaves it without an envelope, which no one sends.
ReportVoid store_outbox_entry(const std::string& folder, std::string_view id, std::string_view app,
                                std::string_view version, std::span<const std::uint8_t> container);

}  // namespace kolvo::bug_report
