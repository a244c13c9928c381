/*
 * Adds, renames and places orders, combining names kept only in the editor with orders carried by
 * the design's items. add_order and rename_order change the editor under its lock and release it
 * before refreshing the outline or starting a write. The send functions use only the client and
 * their arguments, not the editor, so they can run later on a lane. A rename reaches the server as
 * one PATCH for each item moved.
 */
#include "ui/app/edits/order_edits.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "client/calls_design.h"
#include "ui/app/design_gate.h"
#include "ui/app/edits/design_writes.h"
#include "ui/app/edits/outline_refresh.h"
#include "ui/core/card_choices.h"

namespace kolvo::ui {

using nlohmann::ordered_json;

namespace {

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The orders the editor knows: those the held design's items carry, in the
// order of first use, then the empty ones not met among them.
std::vector<std::string> known_orders(const EditorState& editor) {
  // Reads the design and the empty orders without locking, so the caller must hold the editor
  // lock.
  std::vector<std::string> names;
  if (editor.design)
    for (const client::DesignItemView& item : editor.design->items)
      if (!item.order.empty() && !contains(names, item.order)) names.push_back(item.order);
  for (const std::string& name : editor.empty_orders)
    if (!contains(names, name)) names.push_back(name);
  return names;
}

std::optional<double> json_number(const ordered_json& value) {
  // Unsigned is tested first because is_number_integer is also true for unsigned values, and
  // reading one above the signed 64-bit maximum as signed would give a wrong number. A numeric
  // string such as "12" is not a number here.
  if (value.is_number_unsigned()) return static_cast<double>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<std::int64_t>());
  if (value.is_number_float()) return value.get<double>();
  return std::nullopt;
}

}  // namespace

void add_order(EditorState& editor, std::string_view name) {
  const std::string trimmed(unicode::trim_white_space(name));
  if (trimmed.empty()) return;
  {
    std::lock_guard guard(editor.lock);
    // Checked against all known orders, so a name that items already carry is not added, yet it is
    // still selected below.
    if (!contains(known_orders(editor), trimmed)) editor.empty_orders.push_back(trimmed);
    editor.selection_key = OutlineKey{trimmed, std::nullopt, std::nullopt, std::nullopt};
  }
  sync_selection(editor);
}

bool rename_order(EditorState& editor, const std::string& old_name, const std::string& new_name) {
  bool in_use = false;
  {
    std::lock_guard guard(editor.lock);
    std::erase(editor.empty_orders, old_name);
    // Only the empty orders are checked, so the new name may also be carried by items;
    // known_orders lists it once all the same.
    if (!new_name.empty() && !contains(editor.empty_orders, new_name)) editor.empty_orders.push_back(new_name);
    if (editor.design)
      in_use = std::any_of(editor.design->items.begin(), editor.design->items.end(),
                           [&](const client::DesignItemView& item) { return item.order == old_name; });
  }
  // A write still in flight may be the one that moved items into the old
  // order, which the held design does not show yet.
  if (in_use || (editor.gate && editor.gate->has_pending_edits())) {
    // The names are captured by value because the step may run after the caller's strings are
    // gone.
    return start_design_write(editor, [old_name, new_name](const client::Client& client,
                                                           const std::string& design_id) {
      return send_order_rename(client, design_id, old_name, new_name);
    });
  }
  sync_selection(editor);
  return false;
}

client::ClientResult<client::DesignView> send_order_rename(const client::Client& client, std::string_view design_id,
                                                           std::string_view old_name, std::string_view new_name) {
  // Reads the design afresh, so items that an earlier write moved into the old order are found
  // too.
  client::ClientResult<client::DesignView> held = client::get_design(client, design_id);
  if (!held) return held;
  // The ids are copied out because each answer below replaces held, and with it the items being
  // walked.
  std::vector<client::ItemId> moved;
  std::optional<client::OrderPlacing> carried;
  bool target_used = false;
  for (const client::DesignItemView& item : held->items) {
    if (item.order == old_name) {
      if (moved.empty()) carried = item.placing;
      moved.push_back(item.id);
    }
    // With an empty new name, an item that has no order counts as a match, so no placing is
    // carried along.
    if (item.order == new_name) target_used = true;
  }
  // An order that exists keeps its own placing; a new one takes the old's.
  if (target_used) carried.reset();
  // If no item has the old order, nothing is sent and the design just read is the answer.
  // Otherwise a carried placing goes with each moved item, in the same PATCH as its new order.
  for (const client::ItemId& item_id : moved) {
    if (carried) {
      ordered_json body = ordered_json::object();
      body["order"] = std::string(new_name);
      body["placing"] = client::order_placing_value(*carried);
      held = client::send_for_design(client, "PATCH", client::item_path(design_id, item_id, ""), body);
    } else {
      held = client::set_item_order(client, design_id, item_id, new_name);
    }
    if (!held) return held;
  }
  return held;
}

client::ClientResult<client::DesignView> send_order_placing(const client::Client& client, std::string_view design_id,
                                                            std::string_view item_id,
                                                            const client::OrderPlacing& placing) {
  ordered_json body = ordered_json::object();
  body["placing"] = client::order_placing_value(placing);
  return client::send_for_design(client, "PATCH", client::item_path(design_id, client::ItemId(item_id), ""), body);
}

double sheet_number_or_default(const std::optional<client::DesignView>& design,
                               const std::vector<client::FormFieldSpec>& stock_form, std::string_view key) {
  if (design && design->stock.is_object()) {
    // A value that is present but not a number falls through to the form: a stock width of "600"
    // as text with a form default of 500 gives 500.
    const auto found = design->stock.find(std::string(key));
    if (found != design->stock.end())
      if (std::optional<double> number = json_number(*found)) return *number;
  }
  // Only the first field with the key is looked at; if its default is not a number, the result is
  // 0.
  const auto field = std::find_if(stock_form.begin(), stock_form.end(),
                                  [&](const client::FormFieldSpec& f) { return f.key == key; });
  if (field != stock_form.end())
    if (std::optional<double> number = json_number(form_field_json(*field))) return *number;
  return 0.0;
}

}  // namespace kolvo::ui
