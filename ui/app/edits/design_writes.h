// The one write cycle of every change the user makes to the open design:
// it begins on the Qt thread (unsaved mark, the editor's message hidden, the
// write registered in the design gate), its request runs on the writes lane
// one at a time in the order made, and its answer completes on the Qt thread
// through `settle_design_answer` ("Error: {}" in the status line, the bare
// message in the editor's message line, a re-read after a refusal). None of
// these writes change the window's copy of the design before the answer.
//
// Beside the cycle, the item writes built on it: single item members, a
// size preset, a decal's removal and a decal's patch.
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

// A write's lane step: sends its request for the design id with the client
// and answers the updated design or the refusal. Runs on the writes lane and
// holds only copies.
using DesignWriteCall =
    std::function<client::ClientResult<client::DesignView>(const client::Client& client, const std::string& design_id)>;

// What runs on the Qt thread once a write's answer has been settled.
using AfterDesignWrite = std::move_only_function<void()>;

// Starts one design write (Qt thread). Without a current design nothing
// happens and false is answered: nothing is sent, marked or hidden. A
// refusal is worded by `wording` in the status line; empty: "Error: {message}".
// `after` runs once the answer has been settled.
bool start_design_write(EditorState& editor, DesignWriteCall call, FailureWording wording = {},
                        AfterDesignWrite after = {});
// The second half of a start, for callers that marked and hid already:
// registers the write in the gate and posts it for `design_id`; `after`
// runs once its answer has been settled (not when the lanes are closed). A
// refusal reads `wording` (empty: "Error: {message}").
void post_design_write(EditorState& editor, std::string design_id, DesignWriteCall call,
                       AfterDesignWrite after = {}, FailureWording wording = {});

// PATCH "/designs/{id}/items/{item}" with the object `body` as it stands.
client::ClientResult<client::DesignView> patch_item_members(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id,
                                                            const nlohmann::ordered_json& body);

// The item member writes' lane steps, each one PATCH of the item with only
// its member: {"stock": id} ("" the default stock), {"stock_roles": {role:
// id, …}} in role-name byte order ({} when empty), {"fits_in": id} (""
// none), {"fill_finish": value} as given, {"full_height": flag}.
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

// The item panel's "fill_finish:{value}" action (the value after the colon,
// sent unchanged) and its "full_height" (true) and "stacked" (false) actions.
bool set_item_fill_finish(EditorState& editor, std::string item_id, std::string value);
bool set_item_full_height(EditorState& editor, std::string item_id, bool full_height);

// A size preset: PATCH of the item whose only member is the preset's params.
client::ClientResult<client::DesignView> send_item_preset(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, const nlohmann::ordered_json& params);
// DELETE "/designs/{id}/items/{item}/decals/{decal}".
client::ClientResult<client::DesignView> send_decal_removal(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id, std::string_view decal_id);

// The decal patch's body: the merge patch from the decal as loaded to the
// decal as edited (a removed member null, an unchanged one left out), with
// the member "id" taken out; it may be empty. A decal that does not convert
// to an object fails with code "transport", "not encoded: {reason}".
client::ClientResult<nlohmann::ordered_json> decal_patch_body(const client::Decal& before,
                                                              const client::Decal& after);
// PATCH "/designs/{id}/items/{item}/decals/{decal}" with that body, sent even
// when empty; nothing is sent when it cannot be made.
client::ClientResult<client::DesignView> send_decal_patch(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, std::string_view decal_id,
                                                          const client::Decal& before, const client::Decal& after);

}  // namespace kolvo::ui
