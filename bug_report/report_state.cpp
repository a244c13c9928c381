/*
 * Holds the changes a bug-report window's state goes through and derives the texts and sizes shown
 * from it. gather_finished, edited and selected change the state under its lock, release it and
 * only then notify, so a listener can take the same lock to redraw. The functions that take a
 * ReportState or a GatheredReport lock nothing themselves: when the object belongs to a
 * controller, the caller must hold its state lock.
 */
#include "bug_report/report_state.h"

#include <cstdio>

#include "api_model/json_text.h"
#include "base/unicode.h"
#include "base/uuid.h"
#include "bug_report/report_archive.h"

namespace kolvo::bug_report {

std::string_view category_name(ReportCategory category) {
  switch (category) {
    case ReportCategory::Crash: return "crash";
    case ReportCategory::Toolpath: return "toolpath";
    case ReportCategory::Layout: return "layout";
    case ReportCategory::Ui: return "ui";
    case ReportCategory::Other: return "other";
  }
  return "other";
}

std::string GatheredReport::id_text() const { return uuid_text(id); }

std::shared_ptr<ReportController> ReportController::create(ReportOutbox outbox, std::string application_name) {
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<ReportController> controller(new ReportController(std::move(outbox), std::move(application_name)));
  // Kept as a weak pointer, since a shared one would make the controller own itself and never be
  // freed.
  controller->self_ = controller;
  return controller;
}

void ReportController::set_listener(std::optional<Listener> listener) {
  std::lock_guard<std::mutex> hold(listener_lock_);
  // The listener is replaced as a whole object, so a notify_changed already running keeps the old
  // one alive through its own copy.
  listener_ = listener ? std::make_shared<const Listener>(std::move(*listener)) : nullptr;
}

void ReportController::notify_changed() {
  std::shared_ptr<const Listener> copy;
  {
    std::lock_guard<std::mutex> hold(listener_lock_);
    copy = listener_;
  }
  // The second test catches a std::function that was set but is empty, which would throw when
  // called.
  if (copy && *copy) (*copy)();
}

std::vector<std::pair<ReportCategory, std::string>> category_choices(const ReportController& controller) {
  return {{ReportCategory::Crash, controller.application_name() + " stopped or hung"},
          {ReportCategory::Toolpath, "A toolpath or its G-code is wrong"},
          {ReportCategory::Layout, "A layout or an export is wrong"},
          {ReportCategory::Ui, "Something on screen is wrong"},
          {ReportCategory::Other, "Something else"}};
}

std::optional<std::string> status_text(const ReportState& state) {
  switch (state.status) {
    case ReportStatus::Gathering: return "Gathering the report\u2026";
    case ReportStatus::Sending: return "Sending the report\u2026";
    case ReportStatus::Kept: return std::string(kReportKeptText);
    case ReportStatus::Sent: return "Sent. Thank you for the report.";
    case ReportStatus::Failed: return state.failure;
    // Only Editing goes on to the checks below; their order decides which message shows when
    // several apply.
    case ReportStatus::Editing: break;
  }
  if (unicode::trim_white_space(state.form.title).empty()) return "Give the report a title.";
  if (!state.form.keep) return "A report is sent only with the consent to keep it while the bug is fixed.";
  // An estimate equal to the limit passes. The real size is checked again after sealing, in
  // seal_and_store.
  if (state.gathered && !state.gathered->attachments.empty() && estimated_sealed_size(state) > kSealedSizeLimit) {
    return "The report is about " + size_label(estimated_sealed_size(state)) + " sealed, over the " +
           size_label(kSealedSizeLimit) + " limit: leave some attachments out.";
  }
  return std::nullopt;
}

// An estimate, because the attachments were compressed one by one while the archive compresses
// them together. With included attachments of 5000 and 300 bytes as sent it gives 1120 + 6024 +
// 1324 = 8468; one left out adds nothing, not even its allowance.
std::uint64_t estimated_sealed_size(const ReportState& state) {
  if (!state.gathered) return 0;
  std::uint64_t size = kFixedAllowance;
  for (const Attachment& attachment : state.gathered->attachments) {
    if (attachment.included) size += attachment.sent_size + kAttachmentAllowance;
  }
  return size;
}

std::string size_label(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // Rounds up, so 1025 bytes read "2 KB" and a size is not shown smaller than it is.
  if (bytes < 1048576) return std::to_string((bytes + 1023) / 1024) + " KB";
  // Tenths by integer rounding (halves up), so no float edge decides the digit.
  const std::uint64_t tenths = (bytes * 10 + 524288) / 1048576;
  // 1101004 bytes give 10 tenths, "1.0 MB"; one byte more gives 11, "1.1 MB".
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

void put_attachment(GatheredReport& report, std::string_view name, Bytes data, bool required) {
  auto compressed = gzip_bytes(data);
  // Measured before the data is moved away below. If compression fails, the raw size stands in, so
  // putting an attachment has no failure to report.
  const std::uint64_t sent_size = compressed ? compressed->size() : data.size();
  for (Attachment& attachment : report.attachments) {
    if (attachment.name == name) {
      attachment.data = std::move(data);
      attachment.sent_size = sent_size;
      attachment.required = required;
      // A replaced attachment is switched on again, whatever the user had chosen for the old one.
      attachment.included = true;
      return;
    }
  }
  report.attachments.push_back(Attachment{std::string(name), std::move(data), sent_size, required, true});
}

ReportResult<std::string> report_json_text(const ReportForm& form) {
  api_model::JsonSink sink(128);
  // Writes the separator before a member rather than after it, so the last member leaves no
  // trailing comma.
  const auto member = [&](std::string_view key, bool first) {
    (void)sink.raw(first ? "\n  " : ",\n  ");
    (void)sink.string(key);
    (void)sink.raw(": ");
  };
  (void)sink.raw('{');
  member("title", true);
  (void)sink.string(form.title);
  member("happened", false);
  (void)sink.string(form.happened);
  member("expected", false);
  (void)sink.string(form.expected);
  member("steps", false);
  (void)sink.string(form.steps);
  member("category", false);
  (void)sink.string(category_name(form.category));
  member("damaged", false);
  (void)sink.boolean(form.damaged);
  member("keep", false);
  (void)sink.boolean(form.keep);
  member("test_case", false);
  (void)sink.boolean(form.test_case);
  (void)sink.raw("\n}");
  // The sink's failures are sticky: take() gives the first.
  auto text = std::move(sink).take();
  if (!text) return report_failure(ReportError::json(text.error().message));
  return std::move(text).value();
}

ReportVoid write_report_json(GatheredReport& report, const ReportForm& form) {
  KOLVO_TRY(std::string text, report_json_text(form));
  // Because put_attachment replaces by name, a second call overwrites the earlier report.json
  // instead of adding another. It is required, so the window cannot leave it out.
  put_attachment(report, "report.json", Bytes(text.begin(), text.end()), true);
  return {};
}

void gather_finished(ReportController& controller, ReportResult<GatheredReport> result) {
  {
    std::lock_guard<std::mutex> hold(controller.state_lock());
    ReportState& state = controller.state();
    if (result) {
      state.gathered = std::move(result).value();
      state.status = ReportStatus::Editing;
      // Clears the text of an earlier failure, which would otherwise outlive the status it
      // belonged to.
      state.failure.clear();
    } else {
      state.status = ReportStatus::Failed;
      state.failure = "The report could not be made: " + result.error().message();
    }
  }
  controller.notify_changed();
}

void edited(ReportController& controller, std::string_view key, std::string_view value) {
  const auto choices = category_choices(controller);
  {
    std::lock_guard<std::mutex> hold(controller.state_lock());
    ReportState& state = controller.state();
    ReportForm& form = state.form;
    // Switches arrive as text: exactly "true" turns one on, and any other value turns it off.
    const bool on = value == "true";
    if (key == "title") {
      form.title = value;
    } else if (key == "happened") {
      form.happened = value;
    } else if (key == "expected") {
      form.expected = value;
    } else if (key == "steps") {
      form.steps = value;
    } else if (key == "damaged") {
      form.damaged = on;
    } else if (key == "keep") {
      form.keep = on;
    } else if (key == "test_case") {
      form.test_case = on;
    } else if (key == "category") {
      // The window sends the label it showed, so it is matched against the same list that made it.
      // An unknown label leaves the category as it was, though the listener still runs.
      for (const auto& [category, label] : choices) {
        if (label == value) {
          form.category = category;
          break;
        }
      }
    } else if (key == "include") {
      // The switch acts on the selected attachment, not on one named by the caller. Before
      // gathering ends there is nothing to switch.
      if (state.gathered) {
        for (Attachment& attachment : state.gathered->attachments) {
          if (attachment.name == state.selected) {
            // A required attachment stays included even when the value says off.
            attachment.included = on || attachment.required;
            break;
          }
        }
      }
    } else {
      return;
    }
  }
  controller.notify_changed();
}

void selected(ReportController& controller, std::string_view name) {
  {
    std::lock_guard<std::mutex> hold(controller.state_lock());
    // The name is not checked against the attachments; one that matches none gives a view without
    // a preview.
    controller.state().selected = name;
  }
  controller.notify_changed();
}

}  // namespace kolvo::bug_report
