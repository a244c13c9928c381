// The write cycle of every user change to the open design: begun on the Qt
// thread (unsaved mark, editor message hidden, write registered in the design
// gate), sent on the writes lane one at a time in order, settled on the Qt
// thread by `settle_design_answer` ("Error: {}" in the status line, the bare
// message in the editor's line, a re-read after a refusal). The window's
// design changes only by the answer. Also the item writes built on it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/design_item.h"
#include "client/design_view.h"
#include "ui/app/design_answer.h"
#include "ui/app/pane_states.h"

namespace kolvo::ui {

// Runs on the writes lane and holds only copies.
using DesignWriteCall =
    std::function<client::ClientResult<client::DesignView>(const client::Client& client, const std::string& design_id)>;

// Runs on the Qt thread once the answer is settled.
using AfterDesignWrite = std::move_only_function<void()>;

// Qt thread. False without a current design: nothing sent, marked or hidden.
// A refusal is worded by `wording`; empty: "Error: {message}".
bool start_design_write(EditorState& editor, DesignWriteCall call, FailureWording wording = {},
                        AfterDesignWrite after = {});
// The second half of a start, for callers that marked and hid already.
// `after` does not run when the lanes are closed.
void post_design_write(EditorState& editor, std::string design_id, DesignWriteCall call,
                       AfterDesignWrite after = {}, FailureWording wording = {});

// PATCH "/designs/{id}/items/{item}" with the object `body` as it stands.
client::ClientResult<client::DesignView> patch_item_members(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id,
                                                            const nlohmann::ordered_json& body);

// Each one PATCH of the item with only its member: {"stock": id} ("" the
// default), {"stock_roles": {role: id, …}} in role-name byte order ({} when
// empty), {"fits_in": id} ("" none), {"fill_finish": value} as given,
// {"full_height": flag}.
client::ClientResult<client::DesignView> send_item_stock(const client::Client& client, std::string_view design_id,
                                                         std::string_view item_id, std::string_view stock_id);
client::ClientResult<client::DesignView> send_item_stock_roles(const client::Client& client,
                                                               std::string_view design_id, std::string_view item_id,
                                                               const std::map<std::string, std::string>& roles);
client::ClientResult<client::DesignView> send_item_fits_in(const client::Client& client, std::string_view design_id,
                                                           std::string_view item_id, std::string_view host_id);
client::ClientResult<client::DesignView> send_item_fill_finish(const client::Client& client,
                                                               std::string_view design_id, std::string_view item_id,
                                                               std::string_view value);
client::ClientResult<client::DesignView> send_item_full_height(const client::Client& client,
                                                               std::string_view design_id, std::string_view item_id,
                                                               bool full_height);

// "fill_finish:{value}" (value sent unchanged), "full_height" (true), "stacked" (false).
bool set_item_fill_finish(EditorState& editor, std::string item_id, std::string value);
bool set_item_full_height(EditorState& editor, std::string item_id, bool full_height);

// A size preset: PATCH of the item whose only member is the preset's params.
client::ClientResult<client::DesignView> send_item_preset(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, const nlohmann::ordered_json& params);
// DELETE "/designs/{id}/items/{item}/decals/{decal}".
client::ClientResult<client::DesignView> send_decal_removal(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id, std::string_view decal_id);

// The merge patch from the decal as loaded to as edited (removed members
// null, unchanged left out), without "id"; may be empty. A decal that is not
// an object fails with code "transport", "not encoded: {reason}".
client::ClientResult<nlohmann::ordered_json> decal_patch_body(const client::Decal& before,
                                                              const client::Decal& after);
// PATCH "/designs/{id}/items/{item}/decals/{decal}", even with an empty body;
// nothing is sent when the body cannot be made.
client::ClientResult<client::DesignView> send_decal_patch(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, std::string_view decal_id,
                                                          const client::Decal& before, const client::Decal& after);

}  // namespace kolvo::ui
