// The item form's edits: each change joins its item's pending edit; 120 ms
// after a burst's newest edit the oldest is sent as one PATCH, the next after
// its answer, so at most one is on its way. The window's design changes only
// by the answer (`settle_design_answer`).
//
// Edits, check and sender run on the Qt thread; the timer thread only posts
// the check; the PATCH runs on the writes lane. Tasks hold the editor weakly,
// so a closed editor ends every pending chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/design_view.h"
#include "service/scheduler.h"
#include "ui/app/design_answer.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// Joins the change set (a size preset's companions included) and schedules
// the check. Without a current design nothing is queued or marked.
void edit_item_param(EditorState& editor, std::string item_id, std::string key, nlohmann::ordered_json value);
void edit_item_quantity(EditorState& editor, std::string item_id, std::int32_t quantity);

// The timer's task: posts the check to the UI.
service::Task post_edit_check(std::shared_ptr<const service::Executor> ui, std::weak_ptr<EditorState> editor,
                              std::uint64_t generation);
// Sends the next edit when no edit was queued after the one of `generation`.
void check_edit_generation(const std::weak_ptr<EditorState>& editor, std::uint64_t generation);

// The oldest, unless one is on its way. Without a current design all pending
// edits drop.
void send_next_item_edit(EditorState& editor);

// Lane step: PATCH of "params" when the edit has any, "quantity" when entered.
client::ClientResult<client::DesignView> send_item_patch(const client::Client& client, const std::string& design_id,
                                                         const PendingItemEdit& edit);
// Once settled: clears the in-flight mark and sends the next edit.
void finish_item_edit(const std::weak_ptr<EditorState>& editor);

// Before a save: all pending edits go to the writes lane at once, oldest
// first, so a save posted after them stores them.
void flush_item_edits(EditorState& editor);

// The preset's members leave the pending edit (sent later, they would undo
// the preset), then it is written at once. False without a current design.
bool start_item_preset(EditorState& editor, std::string item_id, nlohmann::ordered_json params);

}  // namespace kolvo::ui
