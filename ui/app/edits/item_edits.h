// The item form's edits: each parameter or quantity change joins its item's
// pending edit, and 120 ms after the newest edit of a burst the oldest
// pending edit is sent as one PATCH; the next one follows that answer, so at
// most one item edit is on its way. The window's copy of the design is left
// alone until the server answers (through `settle_design_answer`).
//
// Threads: the edits, the check and the sender on the Qt thread; the timer
// thread only posts the check back; the PATCH on the writes lane. Tasks hold
// the editor weakly, so a closed editor ends every pending chain.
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

// A parameter edit of the item: joins the item's pending edit with the
// change set (a size preset's companions included) and schedules the check.
// Without a current design nothing is queued or marked.
void edit_item_param(EditorState& editor, std::string item_id, std::string key, nlohmann::ordered_json value);
// A quantity edit of the item, queued as a parameter edit is.
void edit_item_quantity(EditorState& editor, std::string item_id, std::int32_t quantity);

// The timer's task for an edit of `generation`: posts the check to the UI.
service::Task post_edit_check(std::shared_ptr<const service::Executor> ui, std::weak_ptr<EditorState> editor,
                              std::uint64_t generation);
// Sends the next edit when no edit was queued after the one of `generation`.
void check_edit_generation(const std::weak_ptr<EditorState>& editor, std::uint64_t generation);

// Takes the oldest pending edit and sends it unless one is on its way.
// Without a current design every pending edit is dropped.
void send_next_item_edit(EditorState& editor);

// The lane step: PATCH the item with "params" when the edit has any and
// "quantity" when one was entered.
client::ClientResult<client::DesignView> send_item_patch(const client::Client& client, const std::string& design_id,
                                                         const PendingItemEdit& edit);
// Runs once an edit's answer has been settled as every design write's is:
// the in-flight mark is cleared and the next edit sent.
void finish_item_edit(const std::weak_ptr<EditorState>& editor);

// Before a save: every pending edit goes to the writes lane at once, oldest
// first, so a save posted after it on that lane stores them.
void flush_item_edits(EditorState& editor);

// A size preset chosen for the item: its members leave the item's pending
// edit (sent later, they would put back what the preset replaced), then the
// preset is written at once. False without a current design.
bool start_item_preset(EditorState& editor, std::string item_id, nlohmann::ordered_json params);

}  // namespace kolvo::ui
