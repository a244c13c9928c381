/*
 * Applies changes to the cut-list items of an open design. The edits that take an item id lock the
 * session's mutex, turn the id into a place in state.items, and pass apply_checked_edit a function
 * that changes the DesignState handed to it. edit_item first builds the complete new body in
 * patched_item, which reads the state and writes nothing, then lets commit_item_edit store it. A
 * place holds good only under the lock, since removing or moving items shifts it. Those two edits
 * also send the manual layout through renumber_layout_pieces, because its piece ids contain item
 * places.
 */
#include "server/designs/items/item_edit.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "part/piece_name.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/lookups.h"
#include "server/designs/lookups/new_item.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/state/item_body.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

std::string product_name(const design::JobItem& item) { return std::string(item.product->id()); }

// The order and placing the item takes from the patch.
void take_order_and_placing(const DesignState& state, std::size_t place, const ItemPatch& patch,
                            design::JobItem& body) {
  // With an order alone, the item joins that order and adopts the placing of the first item found
  // in it. For example, with A in order K1 (fixed) and B in order K2, a patch giving B order K1
  // makes B fixed too. An order equal to the current one matches no branch, so the placing stays.
  const design::JobItem& current = state.items[place].body;
  if (patch.order && patch.placing) {
    body.order = *patch.order;
    body.placing = *patch.placing;
  } else if (patch.placing) {
    // Every stored item holds a placing, so the given one replaces it.
    body.placing = *patch.placing;
  } else if (patch.order && *patch.order != current.order) {
    body.order = *patch.order;
    // Automatic stands when no other item has this order yet; the loop overwrites it on the first
    // match.
    body.placing = document::OrderPlacing::automatic();
    for (const StoredItem& other : state.items) {
      if (other.id != state.items[place].id && other.body.order == *patch.order) {
        body.placing = other.body.placing;
        break;
      }
    }
  }
}

// The host of a fit, checked against the item: its id, none for a blank one.
EditResult<std::optional<std::string>> checked_host(const DesignState& state, std::size_t place,
                                                    const design::JobItem& body, const std::string& given) {
  // Blank text answers an empty host, which unfits the item, so it has to be caught before the
  // lookup by id.
  const std::string_view id = unicode::trim_white_space(given);
  if (id.empty()) return std::optional<std::string>();
  KOLVO_TRY(std::size_t host, find_item(state.items, id));
  const InsertKind kind = insert_kind(body.product->id());
  if (kind == InsertKind::None)
    return fail(EditFailure::invalid("a " + product_name(body) +
                                     " is no insert or lid: only a divider, a tray, a divider tray or a lid fits in a box"));
  if (host == place) return fail(EditFailure::invalid("an item cannot be fitted to itself"));
  // The stock parameters are indexed by item place, like state.items. box_room is called for its
  // failure alone: a host it refuses ends the edit here.
  const std::vector<mark_base::Settings> stocks = item_stock_params(state);
  KOLVO_TRY_STATUS(box_room(state.items[host], stocks[host]));
  const std::string host_product = product_name(state.items[host].body);
  if (kind == InsertKind::Lid && host_product != "project_box")
    return fail(EditFailure::invalid("a project box lid fits only a project box, not a " + host_product));
  // The host's stored id is answered, not the text as given, so the comparison with a removed
  // item's id in remove_item matches exactly.
  return std::optional<std::string>(state.items[host].id);
}

// The host stands beside the body because StoredItem keeps fits_in outside its body; none means
// fitted to nothing.
struct PatchedItem {
  design::JobItem body;
  std::optional<std::string> fits_in;
};

// The patched body and host, every check passed; the state untouched.
EditResult<PatchedItem> patched_item(const DesignState& state, std::size_t place, const ItemPatch& patch) {
  design::JobItem body = state.items[place].body;
  std::optional<std::string> host = state.items[place].fits_in;
  // Copied before the overlay, since the condition check near the end needs the values the item
  // held until now.
  const mark_base::Settings previous = body.params;
  take_order_and_placing(state, place, patch, body);
  if (patch.fits_in) {
    KOLVO_TRY(host, checked_host(state, place, body, *patch.fits_in));
  }
  if (patch.full_height && *patch.full_height) {
    // Only a true flag can be refused. A false one passes for any product, and further down it
    // changes nothing unless the product is a divider or a tray.
    const InsertKind kind = insert_kind(body.product->id());
    if (kind != InsertKind::Divider && kind != InsertKind::Tray)
      return fail(EditFailure::invalid("a " + product_name(body) +
                                       " does not stack: only a divider or a tray stacks or stands full height"));
  }
  if (patch.params) {
    // The merged parameters are checked before the size preset is applied to them. Both calls also
    // get the given parameters apart from the merged ones.
    overlay_params(body.params, *patch.params);
    KOLVO_TRY_STATUS(check_given_params(*body.product, body.params, patch.params.get()));
    KOLVO_TRY_STATUS(apply_size_preset(*body.product, body.params, patch.params.get()));
  }
  if (patch.quantity) {
    // Tested while still signed: cast first, -1 would become 4294967295 and pass.
    if (*patch.quantity < 1)
      return fail(EditFailure::invalid("quantity must be >= 1, got " + std::to_string(*patch.quantity)));
    body.quantity = static_cast<std::uint32_t>(*patch.quantity);
  }
  // A given list replaces the stored one whole, so an empty list takes off all decals, and
  // likewise all mounts below.
  if (patch.decals) body.decals = *patch.decals;
  if (patch.enabled) body.enabled = *patch.enabled;
  if (patch.mounts) body.mounts = *patch.mounts;
  // The record keeps the other side of the flag: a divider or tray that does
  // not stand full height stacks. Other products hold no such flag.
  if (patch.full_height) {
    const InsertKind kind = insert_kind(body.product->id());
    if (kind == InsertKind::Divider || kind == InsertKind::Tray) body.stacked = !*patch.full_height;
  }
  if (patch.fill_finish) {
    const std::optional<document::FillFinish> finish = document::parse_fill_finish(*patch.fill_finish);
    if (!finish)
      return fail(EditFailure::invalid("fill_finish " + *patch.fill_finish + " is not one of inherit, fill, outline"));
    body.fill_finish = *finish;
  }
  // The stocks go into the body before the design check, which is given that body and so sees the
  // new choice.
  assign_item_stocks(body, patch.stock, patch.stock_roles);
  Result<std::shared_ptr<const product::SettingsSchema>> schema = body.product->item_settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  // A given value the item already held passes its condition: the previous
  // values stand where the new item's defaults would.
  KOLVO_TRY_STATUS(check_param_conditions((*schema)->entries, body.params, previous, patch.params.get(),
                                          state.stocks.default_params));
  // This check answers the stock parameters that the decal check takes, which fixes the order of
  // the two.
  KOLVO_TRY(mark_base::Settings stock_params, check_item_against_design(state, body));
  KOLVO_TRY_STATUS(check_item_decals(body, stock_params));
  return PatchedItem{std::move(body), std::move(host)};
}

// The session's item of that id with the lock held.
EditResult<std::size_t> locked_find(const DesignState& state, std::string_view item_id) {
  return find_item(state.items, item_id);
}

}  // namespace

void renumber_layout_pieces(DesignState& state,
                            const std::function<std::optional<std::size_t>(std::size_t)>& renumber) {
  // Without a manual layout there are no hand placements to rename.
  if (!state.manual_layout) return;
  std::vector<document::PiecePose> poses;
  poses.reserve(state.manual_layout->size());
  for (document::PiecePose& pose : *state.manual_layout) {
    const std::optional<part::PieceName> name = part::parse_piece_id(pose.piece);
    if (name) {
      // The callback gets the place from before the edit and answers the one after it. Run it once
      // per change: a second run would shift the pieces again.
      const std::optional<std::size_t> place = renumber(name->item);
      if (!place) continue;
      pose.piece = part::format_piece_name(*place, name->part, name->copy);
    }
    poses.push_back(std::move(pose));
  }
  // The poses were moved out one by one, so the new list has to replace the old. If all were
  // dropped, the layout remains set, with an empty list.
  state.manual_layout = std::move(poses);
}

EditResult<> commit_item_edit(const std::shared_ptr<DesignSession>& session, std::size_t place,
                              design::JobItem body, std::optional<std::string> fits_in, bool placing_given,
                              std::span<const std::string> given_decal_ids) {
  DesignState& state = session->state;
  return apply_checked_edit(session, state, [&](DesignState& edited) -> EditResult<> {
    StoredItem& item = edited.items[place];
    // Compared before the body is replaced, while the item still holds its old parameters. Equal
    // parameters keep the recorded build failure.
    if (!params_equal(item.body.params, body.params)) edited.unbuildable_items.erase(item.id);
    // Order and placing are copied out because the body is moved into the item before the loop
    // needs them.
    const std::string order = body.order;
    const document::OrderPlacing placing = body.placing;
    if (Status replaced = replace_item_body(item, std::move(body), given_decal_ids); !replaced)
      return fail(invalid_from(replaced.error()));
    item.fits_in = std::move(fits_in);
    if (placing_given) {
      // The loop matches the item's new order, so a patch that gives both order and placing
      // changes the placing of the order being joined, not of the one being left.
      for (StoredItem& other : edited.items)
        if (other.body.order == order) other.body.placing = placing;
    }
    return {};
  });
}

EditResult<> edit_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id,
                       const ItemPatch& patch) {
  std::lock_guard lock(session->mutex);
  const DesignState& state = session->state;
  // The lock taken above covers the lookup, the checks and the commit, so the place still names
  // the same item when commit_item_edit, which takes no lock itself, writes to it.
  KOLVO_TRY(std::size_t place, locked_find(state, item_id));
  KOLVO_TRY(PatchedItem patched, patched_item(state, place, patch));
  return commit_item_edit(session, place, std::move(patched.body), std::move(patched.fits_in),
                          patch.placing.has_value(), patch.decal_ids);
}

EditResult<std::string> duplicate_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id) {
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  KOLVO_TRY(std::size_t place, locked_find(state, item_id));
  Result<StoredItem> copy = new_design_item(state.items[place].body);
  if (!copy) return fail(invalid_from(copy.error()));
  // new_design_item is given the body alone, so the fit has to be carried over separately.
  copy->fits_in = state.items[place].fits_in;
  const std::string source = state.items[place].id;
  // Kept apart because the edit moves the copy into the list, and the id is still needed for the
  // answer.
  const std::string id = copy->id;
  KOLVO_TRY_STATUS(apply_checked_edit(session, state, [&](DesignState& edited) -> EditResult<> {
    if (const auto flagged = edited.unbuildable_items.find(source); flagged != edited.unbuildable_items.end())
      record_unbuildable_item(edited.unbuildable_items, id, std::string(flagged->second));
    // Appending leaves the places of the existing items as they were, so the manual layout needs
    // no renumbering.
    edited.items.push_back(std::move(*copy));
    return {};
  }));
  return id;
}

EditResult<> remove_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id) {
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  KOLVO_TRY(std::size_t place, locked_find(state, item_id));
  return apply_checked_edit(session, state, [&](DesignState& edited) -> EditResult<> {
    // A copy, not a reference: the erase below destroys or overwrites the string, and the loop
    // after it still compares against it.
    const std::string removed = edited.items[place].id;
    edited.unbuildable_items.erase(removed);
    edited.items.erase(edited.items.begin() + static_cast<std::ptrdiff_t>(place));
    for (StoredItem& item : edited.items)
      if (item.fits_in == removed) item.fits_in.reset();
    // With four items and place 1 removed, 0 stays, 1 is gone, 2 becomes 1 and 3 becomes 2.
    renumber_layout_pieces(edited, [place](std::size_t q) -> std::optional<std::size_t> {
      if (q == place) return std::nullopt;
      return q > place ? q - 1 : q;
    });
    return {};
  });
}

EditResult<> move_design_item(const std::shared_ptr<DesignSession>& session, std::string_view item_id,
                              std::int32_t index) {
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  KOLVO_TRY(std::size_t from, locked_find(state, item_id));
  // The sign is tested before the cast to an unsigned type. The last valid index is the item count
  // less one, as the item leaves its old place before it is put back.
  if (index < 0 || static_cast<std::size_t>(index) >= state.items.size())
    return fail(EditFailure::invalid("index " + std::to_string(index) + " is outside the cut list of " +
                                     std::to_string(state.items.size()) + " items"));
  const std::size_t to = static_cast<std::size_t>(index);
  if (to == from) return {};
  return apply_checked_edit(session, state, [&](DesignState& edited) -> EditResult<> {
    StoredItem moved = std::move(edited.items[from]);
    edited.items.erase(edited.items.begin() + static_cast<std::ptrdiff_t>(from));
    // The index means the final place: the list is one shorter here, so the highest index inserts
    // at its end.
    edited.items.insert(edited.items.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    // Items between the two places shift by one towards the gap. Moving 1 to 3 in A B C D gives A
    // C D B: 1 becomes 3, 2 becomes 1, 3 becomes 2. Moving 3 to 1 gives A D B C: 3 becomes 1, 1
    // becomes 2, 2 becomes 3.
    renumber_layout_pieces(edited, [from, to](std::size_t q) -> std::optional<std::size_t> {
      if (q == from) return to;
      if (from < to && q > from && q <= to) return q - 1;
      if (to < from && q >= to && q < from) return q + 1;
      return q;
    });
    return {};
  });
}

}  // namespace kolvo::server
