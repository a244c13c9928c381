/*
 * Recomputes the sizing parameters of items that sit in a host item. One pass over the list finds
 * each fitted item's host by id, asks box_room for the usable inside, and fills a copy of the
 * item's parameters according to its insert kind. The list is edited in place, so an item whose
 * host is itself fitted reads that host's new sizes only if the host comes earlier.
 */
#include "server/designs/relations/item_relations.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "design/session_design.h"
#include "server/designs/state/item_body.h"

namespace kolvo::server {

namespace {

// The host's value of a key when it is a number.
std::optional<double> host_number(const StoredItem& host, std::string_view key) {
  // A missing key and a text value give the same empty result, so callers need not tell them
  // apart.
  const mark_base::SettingValue* value = host.body.params.find(key);
  if (value == nullptr || value->number_if() == nullptr) return std::nullopt;
  return *value->number_if();
}

void copy_numbers_from_host(mark_base::Settings& params, const StoredItem& host,
                            std::initializer_list<std::string_view> keys) {
  // A key the host has no number for leaves the item's own value in place: a lid with L 7 in a box
  // that sets only W keeps L 7.
  for (std::string_view key : keys) {
    if (std::optional<double> number = host_number(host, key)) params.set(std::string(key), *number);
  }
}

InsertKind kind_of(const StoredItem& item) { return insert_kind(design::item_product_id(item.body)); }

}  // namespace

InsertKind insert_kind(std::string_view product_id) {
  if (product_id == "divider") return InsertKind::Divider;
  if (product_id == "tray" || product_id == "divider_tray") return InsertKind::Tray;
  if (product_id == "project_box_lid") return InsertKind::Lid;
  return InsertKind::None;
}

EditResult<BoxRoom> box_room(const StoredItem& host, const mark_base::Settings& host_stock) {
  const std::string not_a_box =
      "a " + std::string(design::item_product_id(host.body)) + " is not a box: an insert or lid fits only in a box";
  if (host.body.product == nullptr) return fail(EditFailure::invalid(not_a_box));
  Result<std::optional<product::InsideSize>> inside =
      host.body.product->inside_size(mark_base::merge_settings(host_stock, host.body.params));
  if (!inside) return fail(invalid_from(inside.error()));
  if (!inside->has_value()) return fail(EditFailure::invalid(not_a_box));
  const product::InsideSize& size = **inside;
  return BoxRoom{size.length, size.width, size.depth, size.under_lid};
}

// Takes the tallest tray, not the sum: stacked trays of 30 and 45 give 45. Starting from 0 means a
// negative H cannot lower the result.
double stack_height(const std::vector<StoredItem>& items, std::string_view host_id) {
  double tallest = 0.0;
  for (const StoredItem& item : items) {
    if (item.fits_in != host_id || !item.body.stacked || kind_of(item) != InsertKind::Tray) continue;
    const mark_base::SettingValue* height = item.body.params.find("H");
    if (height == nullptr || height->number_if() == nullptr || std::isnan(*height->number_if())) continue;
    tallest = std::max(tallest, *height->number_if());
  }
  return tallest;
}

EditResult<> resolve_item_relations(std::vector<StoredItem>& items, std::span<const mark_base::Settings> stock_params) {
  // Hosts by id, looked up once for each fitted item rather than searched
  // for among all items. The first item of an id, as a search would find.
  std::unordered_map<std::string_view, std::size_t> index_of;
  // The keys are views of the ids stored in `items`, so the vector must not gain or lose entries
  // while the map is in use.
  for (std::size_t at = 0; at < items.size(); ++at) index_of.try_emplace(items[at].id, at);
  for (StoredItem& item : items) {
    if (!item.fits_in) continue;
    const std::string& host_id = *item.fits_in;
    const auto found = index_of.find(host_id);
    const std::size_t host_index = found == index_of.end() ? items.size() : found->second;
    // A host that was not found carries the index items.size(), so one test covers it; a host
    // without a stock entry gets the same message.
    if (host_index >= items.size() || host_index >= stock_params.size())
      return fail(EditFailure::invalid("no item " + host_id + " to fit in"));
    const StoredItem& host = items[host_index];
    KOLVO_TRY(const BoxRoom room, box_room(host, stock_params[host_index]));

    mark_base::Settings params = item.body.params;
    switch (kind_of(item)) {
      case InsertKind::Divider: {
        copy_numbers_from_host(params, host, {"L", "W", "H"});
        params.set("HOST", std::string(design::item_product_id(host.body)));
        // With an inside height of 100 and a seat at 80, a full-height insert takes 79 and leaves
        // 21 above; a stacked divider over a tallest tray of 45 gets 66.
        double above = room.height - room.full_height();
        if (item.body.stacked) above += stack_height(items, host_id);
        params.set("ABOVE", above);
        break;
      }
      case InsertKind::Lid:
        copy_numbers_from_host(params, host, {"L", "W"});
        break;
      case InsertKind::Tray:
        params.set("SIZE", "custom");
        params.set("L", room.length - 2.0);
        params.set("W", room.width - 2.0);
        if (!item.body.stacked) params.set("H", room.full_height());
        break;
      // Nothing is sized here, yet box_room has already run, so such an item still fails when its
      // host is not a box.
      case InsertKind::None:
        break;
    }
    if (params_equal(params, item.body.params)) continue;
    // The whole body is copied so that everything except the parameters carries over to the
    // replacement.
    design::JobItem body = item.body;
    body.params = std::move(params);
    if (Status replaced = replace_item_body(item, std::move(body)); !replaced)
      return fail(invalid_from(replaced.error()));
  }
  return {};
}

}  // namespace kolvo::server
