// The plain record the bug-report window is drawn from: rows, form, labels,
// status line, the selected attachment's preview and the two switches. Made
// under the state lock and then owned by the window, which draws without it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bug_report/report_state.h"

namespace kolvo::bug_report {

inline constexpr int kRetentionDays = 180;
inline constexpr std::size_t kPreviewCharacters = 2000;

struct AttachmentRow {
  std::string name;
  std::string label;  // name · sent size
  bool included = false;
};

struct AttachmentPreview {
  std::string name;
  std::string caption;  // "{size} ({sent size} as sent)"
  std::string text;     // the first 2,000 characters, or "{size} of binary data"
  std::optional<Bytes> image;  // the bytes of "screenshot.png"
  bool included = false;
  bool can_toggle = false;
};

struct ReportView {
  std::vector<AttachmentRow> rows;
  std::string selected;
  ReportForm form;
  std::vector<std::string> categories;
  int category_index = 0;
  std::string damaged_label;
  std::string keep_label;
  std::string test_case_label;
  std::string status_line;
  std::optional<AttachmentPreview> preview;
  bool can_send = false;
  bool editable = false;
};

ReportView report_view(ReportController& controller);

}  // namespace kolvo::bug_report
