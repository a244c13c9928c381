/*
 * Copies the controller's state into a self-contained record for drawing. report_view holds the
 * state lock from its first read of the state to its return, and nothing in the result points back
 * into the controller, so the window can draw after the lock is released. One call to status_text
 * decides both whether sending is allowed and what the status line says, so the two cannot
 * disagree.
 */
#include "bug_report/report_view.h"

#include <mutex>
#include <string_view>

#include "base/unicode.h"

namespace kolvo::bug_report {

namespace {

// Text when the data is UTF-8 without control characters other than tab,
// line feed and carriage return.
bool is_showable_text(std::string_view text) {
  // Validity is settled before decoding, and first_characters relies on it too, as it runs only on
  // text that passed here.
  if (!unicode::is_valid_utf8(text)) return false;
  for (const char32_t c : unicode::decode_utf8(text)) {
    const bool control = c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    if (control && c != U'\t' && c != U'\n' && c != U'\r') return false;
  }
  return true;
}

// The first `count` characters (scalar values) of valid UTF-8.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size() && seen < count; ++seen) {
    // Steps over one lead byte and then its continuation bytes (10xxxxxx), so a character is never
    // split. For a two-byte character followed by "!", a count of 1 stops at byte 2.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text.substr(0, at));
}

AttachmentPreview preview_of(const Attachment& attachment, ReportStatus stage) {
  const std::string_view data(reinterpret_cast<const char*>(attachment.data.data()), attachment.data.size());
  AttachmentPreview preview;
  preview.name = attachment.name;
  preview.caption = size_label(data.size()) + " (" + size_label(attachment.sent_size) + " as sent)";
  preview.text = is_showable_text(data) ? first_characters(data, kPreviewCharacters)
                                        : size_label(data.size()) + " of binary data";
  // The bytes are copied because the window draws the image without the lock.
  if (attachment.name == "screenshot.png") preview.image = attachment.data;
  preview.included = attachment.included;
  // Narrower than the view's editable flag: while gathering, the form can be filled in but
  // attachments cannot be switched.
  preview.can_toggle = stage == ReportStatus::Editing && !attachment.required;
  return preview;
}

}  // namespace

ReportView report_view(ReportController& controller) {
  const auto choices = category_choices(controller);
  ReportView view;
  std::lock_guard<std::mutex> hold(controller.state_lock());
  const ReportState& state = controller.state();
  if (state.gathered) {
    for (const Attachment& attachment : state.gathered->attachments) {
      view.rows.push_back(
          {attachment.name, attachment.name + " \u00B7 " + size_label(attachment.sent_size), attachment.included});
    }
  }
  view.selected = state.selected;
  view.form = state.form;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    view.categories.push_back(choices[i].second);
    // The index is the position in the list just built, so it stays right if the choices are
    // reordered.
    if (choices[i].first == state.form.category) view.category_index = static_cast<int>(i);
  }
  const std::optional<std::string> message = status_text(state);
  view.can_send = !message;
  view.editable = state.status == ReportStatus::Gathering || state.status == ReportStatus::Editing;
  view.damaged_label = "It damaged a part, a tool or a machine";
  view.keep_label =
      "Keep this report and its attachments for up to " + std::to_string(kRetentionDays) + " days to fix the bug";
  view.test_case_label = "My project may become a test case in " + controller.application_name() + "'s test suite";
  if (state.gathered) {
    for (const Attachment& attachment : state.gathered->attachments) {
      // When nothing matches the selected name, or nothing is gathered yet, the preview stays
      // empty.
      if (attachment.name == state.selected) {
        view.preview = preview_of(attachment, state.status);
        break;
      }
    }
  }
  view.status_line = message ? *message
                             : "About " + size_label(estimated_sealed_size(state)) + " sealed, of the " +
                                   size_label(kSealedSizeLimit) + " limit.";
  return view;
}

}  // namespace kolvo::bug_report
