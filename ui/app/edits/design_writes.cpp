/*
 * Runs design changes on the writes lane and settles each answer on the UI executor.
 * start_design_write picks the current design, updates the window's state and passes on to
 * post_design_write, which registers the write with the gate, queues the call and later has
 * settle_design_answer deal with the result. The send functions are the calls themselves: they
 * build a path or a body and return the client's answer directly, so they belong inside a lane's
 * lambda.
 */
#include "ui/app/edits/design_writes.h"

#include <memory>
#include <optional>
#include <utility>

#include "api_model/merge_patch.h"
#include "client/calls_design.h"
#include "ui/app/design_answer.h"
#include "ui/app/design_gate.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

// True means only that the write was queued; how it ended is known later, when the answer is
// settled.
bool start_design_write(EditorState& editor, DesignWriteCall call, FailureWording wording, AfterDesignWrite after) {
  // The id is fixed here, so the write still goes to this design if another one becomes current
  // before the lane gets to it.
  const std::optional<std::string> design_id = editor.access->current_design_id();
  if (!design_id || !editor.gate) return false;
  // Comes after the test above, so a write that cannot start neither marks the design nor clears
  // an earlier outline error.
  if (editor.mark_design_changed) editor.mark_design_changed();
  if (editor.view) editor.view->set_outline_error(std::nullopt);
  // post_design_write takes `after` and `wording` in the opposite order to this function.
  post_design_write(editor, *design_id, std::move(call), std::move(after), std::move(wording));
  return true;
}

// Takes an explicit design id and neither marks the design as changed nor clears the outline
// error; a caller that needs those steps goes through start_design_write.
void post_design_write(EditorState& editor, std::string design_id, DesignWriteCall call, AfterDesignWrite after,
                       FailureWording wording) {
  // The default puts a prefix before the client's message, so "timed out" reads "Error: timed
  // out".
  if (!wording) wording = [](const client::ClientError& error) { return "Error: " + error.message; };
  if (!editor.gate) return;
  // begin_write is called before the work is queued, so the gate hears of the writes in the order
  // they were posted and knows of this one while it waits.
  DesignAnswerCapture capture{editor.gate->begin_write(), editor.gate, editor.access,
                              [](DesignGate& gate) { gate.resync(); }};
  // Everything the lane needs is captured by value. `editor` itself must not be used inside, as it
  // is only a reference. The lambda is mutable so that its captures can be moved on to the next
  // step.
  editor.access->lane(LaneKind::Writes)([client = editor.client, design_id = std::move(design_id),
                                         call = std::move(call), capture = std::move(capture), view = editor.view,
                                         after = std::move(after), wording = std::move(wording)]() mutable {
    client::ClientResult<client::DesignView> answer = call(client, design_id);
    std::shared_ptr<const service::Executor> ui = capture.access->ui_executor();
    // The executor is asked for only once the call has returned. Without one the answer is
    // dropped, and neither the settling nor `after` runs.
    if (!ui || !*ui) return;
    (*ui)([answer = std::move(answer), capture = std::move(capture), view = std::move(view),
           after = std::move(after), wording = std::move(wording)]() mutable {
      const std::shared_ptr<const ClientAccess> access = capture.access;
      settle_design_answer(
          std::move(answer), capture, wording,
          [access](const std::string& text) { access->show_status(text); },
          [view](const std::string& message) {
            if (view) view->set_outline_error(message);
          });
      // Runs after settling for a failed write as well as a successful one, and is not told which
      // it was.
      if (after) after();
    });
  });
}

client::ClientResult<client::DesignView> patch_item_members(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id, const ordered_json& body) {
  return client::patch_for_design(client, client::item_path(design_id, client::ItemId(item_id), ""), body);
}

namespace {

// Builds an object with a single member: "full_height" and true give {"full_height": true}.
client::ClientResult<client::DesignView> patch_one_member(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, const char* member,
                                                          ordered_json value) {
  ordered_json body = ordered_json::object();
  body[member] = std::move(value);
  return patch_item_members(client, design_id, item_id, body);
}

}  // namespace

client::ClientResult<client::DesignView> send_item_stock(const client::Client& client, std::string_view design_id,
                                                         std::string_view item_id, std::string_view stock_id) {
  // The view is copied into an owned string for the JSON value. Empty text is sent as an empty
  // string, not as null.
  return patch_one_member(client, design_id, item_id, "stock", std::string(stock_id));
}

client::ClientResult<client::DesignView> send_item_stock_roles(const client::Client& client,
                                                               std::string_view design_id, std::string_view item_id,
                                                               const std::map<std::string, std::string>& roles) {
  // std::map orders by the role names' bytes, the order the body keeps.
  ordered_json map = ordered_json::object();
  // With no roles the member is still sent, as {}. The map is created as an object above because a
  // default ordered_json would be null.
  for (const auto& [role, stock] : roles) map[role] = stock;
  return patch_one_member(client, design_id, item_id, "stock_roles", std::move(map));
}

client::ClientResult<client::DesignView> send_item_fits_in(const client::Client& client, std::string_view design_id,
                                                           std::string_view item_id, std::string_view host_id) {
  return patch_one_member(client, design_id, item_id, "fits_in", std::string(host_id));
}

client::ClientResult<client::DesignView> send_item_fill_finish(const client::Client& client,
                                                               std::string_view design_id, std::string_view item_id,
                                                               std::string_view value) {
  return patch_one_member(client, design_id, item_id, "fill_finish", std::string(value));
}

client::ClientResult<client::DesignView> send_item_full_height(const client::Client& client,
                                                               std::string_view design_id, std::string_view item_id,
                                                               bool full_height) {
  // Goes out as a JSON boolean, not as text.
  return patch_one_member(client, design_id, item_id, "full_height", full_height);
}

bool set_item_fill_finish(EditorState& editor, std::string item_id, std::string value) {
  // The strings are moved into the lambda, since the request is made on the lane after this
  // function has returned.
  return start_design_write(editor, [item_id = std::move(item_id), value = std::move(value)](
                                        const client::Client& client, const std::string& design_id) {
    return send_item_fill_finish(client, design_id, item_id, value);
  });
}

bool set_item_full_height(EditorState& editor, std::string item_id, bool full_height) {
  return start_design_write(editor, [item_id = std::move(item_id), full_height](const client::Client& client,
                                                                               const std::string& design_id) {
    return send_item_full_height(client, design_id, item_id, full_height);
  });
}

client::ClientResult<client::DesignView> send_item_preset(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, const ordered_json& params) {
  client::ItemChange change;
  // Only `params` is set; the other members of the change keep their defaults.
  change.params = params;
  return client::patch_item(client, design_id, client::ItemId(item_id), change);
}

client::ClientResult<client::DesignView> send_decal_removal(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id, std::string_view decal_id) {
  // The answer is a design, as it is for the patches, so a removal settles in the same way.
  return client::delete_for_design(client, client::decal_path(design_id, client::ItemId(item_id), decal_id));
}

// Encodes both decals and keeps just the members that differ: if only x went from 10 to 25, the
// body holds that one member.
client::ClientResult<ordered_json> decal_patch_body(const client::Decal& before, const client::Decal& after) {
  client::ClientResult<ordered_json> old_value = client::decal_object(before);
  // A failure to encode is reported as a transport error, so callers handle it like a request that
  // failed.
  if (!old_value) return Unexpected<client::ClientError>{client::ClientError::transport("not encoded: " + old_value.error().message)};
  client::ClientResult<ordered_json> new_value = client::decal_object(after);
  if (!new_value) return Unexpected<client::ClientError>{client::ClientError::transport("not encoded: " + new_value.error().message)};
  // A member that the new decal's object lacks appears as null, which is how a merge patch deletes
  // it.
  ordered_json patch = api_model::make_merge_patch(*old_value, *new_value);
  // The decal is named by the path; its id is never rewritten by a patch.
  if (patch.is_object()) patch.erase("id");
  // Can be an empty object when the decals differ in nothing but the id; that still counts as
  // success.
  return patch;
}

client::ClientResult<client::DesignView> send_decal_patch(const client::Client& client, std::string_view design_id,
                                                          std::string_view item_id, std::string_view decal_id,
                                                          const client::Decal& before, const client::Decal& after) {
  client::ClientResult<ordered_json> body = decal_patch_body(before, after);
  // If a decal could not be encoded, no request is made and the error goes back the way a server's
  // refusal would.
  if (!body) return Unexpected<client::ClientError>{body.error()};
  return client::patch_for_design(client, client::decal_path(design_id, client::ItemId(item_id), decal_id), *body);
}

}  // namespace kolvo::ui
