/*
 * Records what the program asks of its window, dialogs, design port and pane hooks, so that tests
 * can check it without a real window. Pane views write a short text line to a log and often keep
 * the full arguments in typed lists reached through to_. Dialogs log the question and then take
 * the next scripted answer from a queue, falling back to a fixed one when the script has run out.
 * The text lines show the order of calls across the views, while the typed lists hold the details
 * the lines leave out.
 */
#include "ui/app/testing/recording_views.h"

#include <utility>

namespace kolvo::ui::testing {

// Locked so that hooks and views on different threads can write to one log; lines stand in the
// order in which the lock was won.
void CallLog::add(std::string line) {
  std::lock_guard guard(lock_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> CallLog::lines() const {
  std::lock_guard guard(lock_);
  return lines_;
}

std::vector<std::string> CallLog::starting_with(const std::string& prefix) const {
  std::vector<std::string> out;
  // Works on the copy that lines() returns. Holding lock_ here as well would lock it twice on one
  // thread.
  for (const std::string& line : lines())
    if (line.starts_with(prefix)) out.push_back(line);
  return out;
}

void CallLog::clear() {
  std::lock_guard guard(lock_);
  lines_.clear();
}

namespace {

// Gives "a|b" for a and b, and an empty string for no texts. The separator depends on the output
// so far, so empty texts at the front leave no trace.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += "|";
    out += text;
  }
  return out;
}

// Uses up a script from the front: with two answers queued, the first two calls get them in order
// and the third gets the fallback. The script is changed without a lock.
template <class T>
T take_or(std::deque<T>& script, T otherwise) {
  if (script.empty()) return otherwise;
  T answer = std::move(script.front());
  script.pop_front();
  return answer;
}

}  // namespace

void RecordingSheetPaneView::set_sheet_drawing(SheetModel model) {
  // The sizes are read before the move below, which may leave the model's lists empty.
  to_->log()->add("set_sheet_drawing " + std::to_string(model.boards.size()) + " boards " +
                  std::to_string(model.items.size()) + " items");
  to_->drawings.push_back(std::move(model));
}
void RecordingSheetPaneView::set_sheet_transform(const SheetTransform& transform) {
  to_->log()->add("set_sheet_transform");
  to_->transforms.push_back(transform);
}
void RecordingLayoutPaneView::set_sheet_pieces(std::vector<PlacedOverlay> pieces) {
  // Counted before the pieces are moved away.
  to_->log()->add("set_sheet_pieces " + std::to_string(pieces.size()));
  to_->sheet_pieces.push_back(std::move(pieces));
}
void RecordingLayoutPaneView::set_layout_tab(const LayoutPanelModel& panel) {
  to_->log()->add("set_layout_tab " + panel.status);
  to_->layout_tabs.push_back(panel);
}
void RecordingSheetPaneView::set_sheet_summary(const std::string& text, bool ok) {
  // The log line is the sole record of this call; a summary that is not ok is marked at its end.
  to_->log()->add("set_sheet_summary " + text + (ok ? "" : " (not ok)"));
}
void RecordingSheetPaneView::set_sheet_face(std::uint8_t face, bool back_available) {
  // The face prints as a number because to_string promotes the byte to an integer: face 1 with a
  // back gives "set_sheet_face 1 back".
  to_->log()->add("set_sheet_face " + std::to_string(face) + (back_available ? " back" : ""));
}
void RecordingOutlinePaneView::set_outline(const std::vector<OutlineRow>& rows, std::optional<std::size_t> selected,
                                           std::size_t scroll_row, double scroll_offset) {
  // Selection and scroll position are kept here only; the log line has just the row count, so it
  // stays the same when the user scrolls.
  to_->outlines.push_back({rows, selected, scroll_row, scroll_offset});
  to_->log()->add("set_outline " + std::to_string(rows.size()) + " rows");
}
void RecordingOutlinePaneView::set_outline_error(const std::optional<std::string>& text) {
  to_->outline_errors.push_back(text);
  // An empty optional logs "(none)", which tells a cleared error from an error with empty text.
  to_->log()->add("set_outline_error " + text.value_or("(none)"));
}
void RecordingOutlinePaneView::show_cards(const SelectionCard& card, bool changed) {
  to_->cards.push_back({card, changed});
  // Indexed by the position of the alternative that the card holds, so the names must follow the
  // order of the alternatives, and a new alternative needs a name here. Index 2 logs "item".
  static constexpr const char* kKinds[] = {"none", "order", "item", "part", "decal"};
  to_->log()->add(std::string("show_cards ") + kKinds[card.card.index()] + (changed ? " changed" : ""));
}
void RecordingExportPaneView::show_export_progress(const std::optional<ExportProgress>& line) {
  to_->export_progress.push_back(line);
  to_->log()->add("show_export_progress " + (line ? line->text : std::string("(hidden)")));
}
void RecordingExportPaneView::show_export_pane(const ExportPaneModel& view) {
  to_->export_panes.push_back(view);
  to_->log()->add("show_export_pane " + view.notice);
}
void RecordingShellPaneView::set_title(const std::string& title) {
  to_->titles.push_back(title);
  to_->log()->add("set_title " + title);
}
void RecordingShellPaneView::set_recent_files(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> texts;
  for (const std::filesystem::path& path : paths) texts.push_back(path.string());
  to_->log()->add("set_recent_files " + joined(texts));
}
void RecordingShellPaneView::set_warnings(const std::vector<client::DesignItemView>& items) {
  std::size_t count = 0;
  // Adds up the warnings of all items: two items with 1 and 3 warnings log "set_warnings 4".
  for (const client::DesignItemView& item : items) count += item.warnings.size();
  to_->log()->add("set_warnings " + std::to_string(count));
}
void RecordingStockPaneView::set_stock_form(const std::vector<client::FormFieldSpec>& rows,
                                            const nlohmann::ordered_json& values) {
  // The values are logged as JSON text. An ordered_json keeps its keys in insertion order, so the
  // same values built in another order give a different line.
  to_->log()->add("set_stock_form " + std::to_string(rows.size()) + " " + values.dump());
}
void RecordingStockPaneView::set_stock_list(const std::vector<std::string>& names, std::size_t selected,
                                            const std::vector<std::string>& library_names) {
  // Names Oak (default) and Pine with the second selected and Ash in the library give
  // "set_stock_list Oak (default)|Pine @1 library Ash". The index after the @ counts from 0.
  to_->log()->add("set_stock_list " + joined(names) + " @" + std::to_string(selected) + " library " +
                  joined(library_names));
}
void RecordingSheetPaneView::set_sheet_stocks(const std::vector<std::string>& names, std::size_t current) {
  to_->log()->add("set_sheet_stocks " + joined(names) + " @" + std::to_string(current));
}
void RecordingShellPaneView::set_progress(const std::optional<ProgressLine>& line) {
  // An empty optional is kept too, so a test can see when the progress line was hidden.
  to_->progress.push_back(line);
  to_->log()->add("set_progress " + (line ? line->text : std::string("(hidden)")));
}
void RecordingShellPaneView::set_kept_aside(const std::optional<std::string>& summary,
                                            const std::vector<std::string>& lines) {
  to_->log()->add("set_kept_aside " + summary.value_or("(none)") + " " + joined(lines));
}
void RecordingShellPaneView::request_quit() {
  // The request is counted and nothing is closed, so the test carries on and can check for
  // repeated requests.
  ++to_->quit_requests;
  to_->log()->add("request_quit");
}
void RecordingSettingsPaneView::open_setup_wizard(const std::vector<SetupPageForm>& pages) {
  // The full forms are kept here, while the log line has the page titles only.
  to_->setup_openings.push_back(pages);
  std::vector<std::string> titles_of;
  for (const SetupPageForm& page : pages) titles_of.push_back(page.title);
  to_->log()->add("open_setup_wizard " + joined(titles_of));
}
void RecordingSettingsPaneView::show_setup_page(const SetupStepView& step) {
  to_->setup_steps.push_back(step);
  to_->log()->add("show_setup_page " + std::to_string(step.page) + " " + step.title);
}
void RecordingSettingsPaneView::hide_setup_wizard() { to_->log()->add("hide_setup_wizard"); }
void RecordingSettingsPaneView::refill_preferences_tab(std::uint8_t tab, const std::vector<client::FormFieldSpec>& rows,
                                                       const nlohmann::ordered_json& values) {
  // The rows go into the record only; the log line shows the tab number and the values.
  to_->preference_refills.push_back({tab, rows, values});
  to_->log()->add("refill_preferences_tab " + std::to_string(tab) + " " + values.dump());
}
void RecordingSettingsPaneView::show_preferences(const PreferencesContent& content) {
  to_->preferences_shown.push_back(content);
  to_->log()->add("show_preferences " + std::to_string(content.packs.size()) + " packs");
}
void RecordingSettingsPaneView::apply_theme(std::uint8_t theme) {
  to_->log()->add("apply_theme " + std::to_string(theme));
}
void RecordingShellPaneView::show_about(const AboutView& about) {
  to_->abouts.push_back(about);
  to_->log()->add("show_about " + about.heading);
}
std::optional<std::vector<std::uint8_t>> RecordingShellPaneView::grab_main_window() {
  to_->log()->add("grab_main_window");
  // Copied rather than used up, so repeated calls answer the same picture until the test sets
  // another.
  return to_->screenshot;
}
void RecordingShellPaneView::open_report_window(std::shared_ptr<bug_report::ReportController> report) {
  // The pointer is tested before the move below, which leaves it null.
  to_->log()->add(std::string("open_report_window") + (report ? "" : " (none)"));
  to_->reports.push_back(std::move(report));
}
// Not logged: every save, open and close asks, and the logs pin what the
// window was shown.
std::optional<std::string> RecordingShellPaneView::finish_edit_in_progress() {
  // Answers a scripted refusal once: the exchange clears it, so the next call reports none and a
  // retry can go through.
  return std::exchange(to_->finish_refusal, std::nullopt);
}
std::optional<std::string> RecordingShellPaneView::drop_edit_in_progress() {
  return std::exchange(to_->dropped_edit, std::nullopt);
}
std::optional<std::string> RecordingStockPaneView::drop_edit_in_progress() {
  // Handed out once, like the shell's. In refresh_stocks_pane this text becomes the start of the
  // "was not applied" status line.
  return std::exchange(to_->dropped_stock_edit, std::nullopt);
}

// Each handle points at one pane view but shares ownership of the whole recorder. The recorder
// therefore lives as long as any of these handles does, even after the test has let go of its own
// pointer.
WindowViews recording_window_views(const std::shared_ptr<RecordingWindowView>& recorder) {
  WindowViews views;
  views.shell = std::shared_ptr<ShellPaneView>(recorder, &recorder->shell_view);
  views.sheet = std::shared_ptr<SheetPaneView>(recorder, &recorder->sheet_view);
  views.outline = std::shared_ptr<OutlinePaneView>(recorder, &recorder->outline_view);
  views.layout = std::shared_ptr<LayoutPaneView>(recorder, &recorder->layout_view);
  views.export_pane = std::shared_ptr<ExportPaneView>(recorder, &recorder->export_view);
  views.stocks = std::shared_ptr<StockPaneView>(recorder, &recorder->stocks_view);
  views.settings = std::shared_ptr<SettingsPaneView>(recorder, &recorder->settings_view);
  return views;
}

// Open, save, text, choice and folder dialogs all draw from this one queue, so a test must script
// the answers in the order in which the dialogs will come up. An empty queue answers with no
// value.
std::optional<std::string> ScriptedDialogs::next_path() { return take_or(paths, std::optional<std::string>()); }

SaveChoice ScriptedDialogs::ask_save_changes() {
  log_->add("ask_save_changes");
  // An unscripted question is answered with Cancel.
  return take_or(save_choices, SaveChoice::Cancel);
}
std::optional<std::string> ScriptedDialogs::choose_design_to_open(const std::optional<std::filesystem::path>& folder) {
  log_->add("choose_design_to_open " + (folder ? folder->string() : std::string("(none)")));
  return next_path();
}
std::optional<std::string> ScriptedDialogs::choose_design_save_path(const std::optional<std::filesystem::path>& folder,
                                                                    const std::string& file_name) {
  log_->add("choose_design_save_path " + (folder ? folder->string() : std::string("(none)")) + " " + file_name);
  return next_path();
}
std::optional<std::string> ScriptedDialogs::ask_text(const std::string& title, const std::string& prompt) {
  log_->add("ask_text " + title + ": " + prompt);
  return next_path();
}
std::optional<std::string> ScriptedDialogs::ask_choice(const std::string& title, const std::string& prompt,
                                                       const std::vector<std::string>& items) {
  log_->add("ask_choice " + title + ": " + prompt + " " + joined(items));
  return next_path();
}
bool ScriptedDialogs::confirm_missing_packs(const std::string& details) {
  log_->add("confirm_missing_packs " + details);
  // Without a scripted answer the missing packs are not confirmed.
  return take_or(confirms, false);
}
std::optional<std::vector<std::string>> ScriptedDialogs::choose_packs(const std::vector<PackChoice>& rows) {
  std::string line = "choose_packs";
  // Ticked rows show as [x]: a ticked pack a and an unticked b give "choose_packs [x] a [ ] b".
  for (const PackChoice& row : rows) line += std::string(" ") + (row.ticked ? "[x] " : "[ ] ") + row.id;
  log_->add(line);
  return take_or(pack_answers, std::optional<std::vector<std::string>>());
}
std::optional<std::string> ScriptedDialogs::choose_folder(const std::string& title,
                                                          const std::optional<std::filesystem::path>& start) {
  log_->add("choose_folder " + title + " " + (start ? start->string() : std::string("(none)")));
  return next_path();
}
void ScriptedDialogs::show_message(MessageLevel level, const std::string& title, const std::string& text,
                                   const std::string& details) {
  // The level is logged as its enum number, so reordering the enumerators changes the expected
  // lines.
  log_->add("show_message " + std::to_string(static_cast<int>(level)) + " " + title + ": " + text + " / " + details);
}
std::optional<std::size_t> ScriptedDialogs::ask_buttons(const std::string& title, const std::string& text,
                                                        const std::string& details,
                                                        const std::vector<std::string>& labels) {
  log_->add("ask_buttons " + title + ": " + text + " / " + details + " " + joined(labels));
  // The scripted answer is returned as it is, without a check against the number of labels.
  return take_or(buttons, std::optional<std::size_t>());
}
Status ScriptedDialogs::open_url(const std::string& address) {
  log_->add("open_url " + address);
  return take_or(url_answers, Status());
}
std::optional<std::vector<std::pair<std::string, nlohmann::ordered_json>>> ScriptedDialogs::edit_form(
    const std::string& title, const std::string& text, const std::vector<client::FormFieldSpec>& rows,
    const nlohmann::ordered_json& values) {
  // Logs the number of rows and the values offered, not the row definitions. The scripted answer
  // is returned without being matched against the rows.
  log_->add("edit_form " + title + ": " + text + " " + std::to_string(rows.size()) + " " + values.dump());
  return take_or(form_answers, std::optional<std::vector<std::pair<std::string, nlohmann::ordered_json>>>());
}

client::ClientResult<client::DesignView> RecordingDesignPort::fetch_design(const std::string& design_id) {
  log_->add("fetch_design " + design_id);
  // A test sets this callback to supply designs; without one the call fails with a transport error
  // rather than giving an empty design.
  if (fetch) return fetch(design_id);
  return client::client_failure(client::ClientError::transport("no fetch scripted"));
}

void RecordingDesignPort::apply_design(client::DesignView design) {
  log_->add("apply_design " + design.id + " r" + std::to_string(design.revision));
  // Runs before the lock is taken, so the callback may call applied() itself; this design is not
  // in that list yet. The design is moved into the list last because the log line and the callback
  // still need it.
  if (forward) forward(design);
  std::lock_guard guard(lock_);
  applied_.push_back(std::move(design));
}

void RecordingDesignPort::refresh_views() { log_->add("refresh_views"); }

std::vector<client::DesignView> RecordingDesignPort::applied() const {
  std::lock_guard guard(lock_);
  return applied_;
}

PaneHooks recording_pane_hooks(std::shared_ptr<CallLog> log) {
  PaneHooks hooks;
  // Builds a hook that logs its name and does nothing else. The generic parameter lets one builder
  // serve hooks with different argument types, provided they pass a single argument by reference.
  // Each hook shares ownership of the log.
  const auto named = [log](std::string name) { return [log, name](auto&) { log->add("hook " + name); }; };
  // The sheet's lane task logs when it runs, with the design and stock.
  hooks.fetch_sheet = [log](SheetFetchRequest request) -> service::Task {
    // A request for design d1 with no stock set and with tabs enabled logs "hook fetch_sheet d1
    // (default) tabs".
    log->add("hook fetch_sheet " + request.design_id + " " + (request.client.stock() ? request.client.stock()->text() : "(default)") +
             (request.tabs_enabled ? " tabs" : "") + (request.back_face ? " back" : ""));
    // An empty task: the line above is written when the hook is called, so running this task adds
    // nothing to the log.
    return [] {};
  };
  hooks.fetch_layout = named("fetch_layout");
  hooks.build_export_pane = named("build_export_pane");
  hooks.fetch_cam_library = named("fetch_cam_library");
  hooks.pick_default_material = named("pick_default_material");
  hooks.check_cam_readiness = named("check_cam_readiness");
  // This hook has to return a text, so it cannot use the builder above. The message goes to the
  // caller and is not logged.
  hooks.send_failure_text = [log](const client::ClientError& error) {
    log->add("hook send_failure_text");
    return "Error: " + error.message;
  };
  hooks.sync_selection = named("sync_selection");
  hooks.request_part_placements = named("request_part_placements");
  hooks.refresh_selected_card = named("refresh_selected_card");
  hooks.resync_design = named("resync_design");
  return hooks;
}

}  // namespace kolvo::ui::testing
