// The record behind one bug-report window: the form, the gathered report with
// its attachments, the window's status and a change listener. The window, its
// gathering and its send share it by reference counting; the state sits
// behind one lock, never held while the listener runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bug_report/outbox_entry.h"
#include "bug_report/report_error.h"
#include "bug_report/seal.h"

namespace kolvo::bug_report {

inline constexpr std::uint64_t kSealedSizeLimit = 20971520;
inline constexpr std::string_view kReportKeptText =
    "The intake could not be reached. The report is kept and will be sent when it answers.";
inline constexpr std::uint64_t kAttachmentAllowance = 1024;
inline constexpr std::uint64_t kFixedAllowance = 1120;

enum class ReportCategory : std::uint8_t { Crash = 0, Toolpath = 1, Layout = 2, Ui = 3, Other = 4 };

// "crash", "toolpath", "layout", "ui", "other".
std::string_view category_name(ReportCategory category);

struct ReportForm {
  std::string title;
  std::string happened;
  std::string expected;
  std::string steps;
  bool damaged = false;
  bool keep = false;
  bool test_case = false;
  ReportCategory category = ReportCategory::Other;
  friend bool operator==(const ReportForm&, const ReportForm&) = default;
};

struct Attachment {
  std::string name;  // unique within the list
  Bytes data;
  std::uint64_t sent_size = 0;  // gzip at level 6 of the data alone
  bool required = false;
  bool included = true;
};

struct GatheredReport {
  std::string app;
  std::string version;
  std::vector<Attachment> attachments;  // in the order first put
  std::array<std::uint8_t, 16> id{};
  std::string id_text() const;  // lower-case hyphenated
};

// Sending: kept in the outbox, its first upload under way; Kept: that upload
// did not reach the intake, so the report waits in the outbox for a later
// pass; Sent: the intake took it.
enum class ReportStatus { Gathering, Editing, Sending, Kept, Sent, Failed };

struct ReportState {
  ReportForm form;
  std::string selected = "report";
  std::optional<GatheredReport> gathered;
  ReportStatus status = ReportStatus::Gathering;
  std::string failure;  // the message of Failed
};

class ReportController {
 public:
  using Listener = std::function<void()>;

  // A controller with an empty form, category other, status Gathering.
  static std::shared_ptr<ReportController> create(ReportOutbox outbox, std::string application_name);

  const ReportOutbox& outbox() const { return outbox_; }
  const std::string& application_name() const { return application_name_; }
  std::weak_ptr<ReportController> self() const { return self_; }

  // The state and its lock: hold the lock for every read and change.
  std::mutex& state_lock() { return state_lock_; }
  ReportState& state() { return state_; }

  void set_listener(std::optional<Listener> listener);
  // Calls the listener, if set, with no lock held.
  void notify_changed();

 private:
  ReportController(ReportOutbox outbox, std::string application_name)
      : outbox_(std::move(outbox)), application_name_(std::move(application_name)) {}

  ReportOutbox outbox_;
  std::string application_name_;
  std::weak_ptr<ReportController> self_;
  std::mutex listener_lock_;
  std::shared_ptr<const Listener> listener_;
  std::mutex state_lock_;
  ReportState state_;
};

// The five (category, label) pairs in order, the application name in the first.
std::vector<std::pair<ReportCategory, std::string>> category_choices(const ReportController& controller);

// A message that explains why the report cannot be sent, or none.
std::optional<std::string> status_text(const ReportState& state);

std::uint64_t estimated_sealed_size(const ReportState& state);

// "1023 B", "1 KB" (ceiling of kibibytes), "1.0 MB" (nearest tenth of a mebibyte).
std::string size_label(std::uint64_t bytes);

// Adds or replaces (in place, by byte-equal name) an attachment, measuring its sent size.
void put_attachment(GatheredReport& report, std::string_view name, Bytes data, bool required);

// report.json of the form, one member a line; Json when a text is not UTF-8.
ReportResult<std::string> report_json_text(const ReportForm& form);
ReportVoid write_report_json(GatheredReport& report, const ReportForm& form);

// Stores the gathering's result and notifies.
void gather_finished(ReportController& controller, ReportResult<GatheredReport> result);

// The window's edits; each notifies, except a key it does not know.
void edited(ReportController& controller, std::string_view key, std::string_view value);
void selected(ReportController& controller, std::string_view name);

}  // namespace kolvo::bug_report
