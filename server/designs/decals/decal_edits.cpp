/*
 * Builds the edits that add, change or remove one decal of an item. The edit's check copies the
 * item's two lists, runs the change on the copy and judges the result; its apply then moves the
 * checked lists into the item. Both halves share one heap value, so apply has nothing to store
 * until check has succeeded. The change functions work on the copied lists alone and keep each
 * decal and its id at the same place.
 */
#include "server/designs/decals/decal_edits.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/merge_patch.h"
#include "base/unicode.h"
#include "server/designs/answers/design_item.h"
#include "server/designs/decals/decal_request.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/lookups/lookups.h"

namespace kolvo::server {

namespace {

using nlohmann::ordered_json;

std::optional<std::size_t> decal_place(const ItemDecals& list, std::string_view decal_id) {
  const auto found = std::find(list.ids.begin(), list.ids.end(), decal_id);
  if (found == list.ids.end()) return std::nullopt;
  return static_cast<std::size_t>(found - list.ids.begin());
}

EditFailure unknown_decal(std::string_view decal_id) {
  return EditFailure::not_found("unknown decal: " + std::string(decal_id));
}

}  // namespace

EditResult<ItemDecals> item_decal_snapshot(std::span<const StoredItem> items, std::size_t index,
                                           std::string_view item_id) {
  if (index >= items.size()) {
    // Searching an empty list cannot succeed, so this yields find_item's own failure for the id
    // and the wording stays in one place.
    EditResult<std::size_t> unknown = find_item({}, item_id);
    return fail(unknown.error());
  }
  const StoredItem& item = items[index];
  return ItemDecals{item.body.decals, item.decal_ids};
}

DesignEdit item_decals_edit(std::string task, std::string item_id, DecalListChange change) {
  // What the check settles and the store puts in place, under the same lock.
  struct Settled {
    std::size_t index = 0;
    ItemDecals list;
  };
  // Shared by the two lambdas below; it stays empty until a check has passed every step.
  auto settled = std::make_shared<std::optional<Settled>>();
  DesignEdit edit;
  edit.task = std::move(task);
  edit.check = [settled, item_id, change = std::move(change)](const DesignState& state) -> EditResult<> {
    KOLVO_TRY(const std::size_t index, find_item(state.items, item_id));
    KOLVO_TRY(ItemDecals list, item_decal_snapshot(state.items, index, item_id));
    KOLVO_TRY_STATUS(change(list));
    // The design is const here, so the new list is tried on a copy of the item's body. The ids are
    // left out because they are not part of that body.
    design::JobItem candidate = state.items[index].body;
    candidate.decals = list.decals;
    KOLVO_TRY(const mark_base::Settings params, check_item_against_design(state, candidate));
    KOLVO_TRY_STATUS(check_item_decals(candidate, params));
    *settled = Settled{index, std::move(list)};
    return {};
  };
  edit.apply = [settled](DesignState& state) -> EditResult<> {
    // Covers an apply with no settled check before it, and an index that no longer lies in the
    // list.
    if (!*settled || (*settled)->index >= state.items.size()) return fail(EditFailure::not_found("unknown item"));
    StoredItem& item = state.items[(*settled)->index];
    // Moves the lists out of the shared value, so one check serves one apply.
    item.body.decals = std::move((*settled)->list.decals);
    item.decal_ids = std::move((*settled)->list.ids);
    return {};
  };
  return edit;
}

DecalListChange add_decal_change(document::Decal decal, std::optional<std::string> requested, std::string fresh_id) {
  return [decal = std::move(decal), requested = std::move(requested),
          fresh_id = std::move(fresh_id)](ItemDecals& list) -> EditResult<> {
    const bool chosen = requested && !unicode::trim_white_space(*requested).empty();
    // A requested id is stored untrimmed: " a " keeps its spaces, while "  " counts as blank and
    // gives way to fresh_id.
    const std::string id = chosen ? *requested : fresh_id;
    if (decal_place(list, id)) return fail(EditFailure::invalid("decal id already in use on the item: " + id));
    list.decals.push_back(decal);
    list.ids.push_back(id);
    return {};
  };
}

DecalListChange set_decal_change(std::string decal_id, ordered_json patch) {
  return [decal_id = std::move(decal_id), patch = std::move(patch)](ItemDecals& list) -> EditResult<> {
    const std::optional<std::size_t> place = decal_place(list, decal_id);
    if (!place) return fail(unknown_decal(decal_id));
    // A reference into the list, so the kept fields below must be read before the slot is
    // overwritten at the end.
    const document::Decal& old = list.decals[*place];
    const ordered_json current = decal_to_value(decal_record(old, decal_id));
    // The patch goes over the decal's full answer form: {"x":12} changes x and leaves the other
    // members as they were. A patched id has no effect, as list.ids is not touched.
    const ordered_json merged = api_model::apply_merge_patch(&current, patch);
    KOLVO_TRY(const api_model::RawDecal record, decal_record_from_json(merged));
    KOLVO_TRY(document::Decal changed, decal_from_record(record));
    // What the API's record does not carry stays as it was.
    changed.line_spacing = old.line_spacing;
    changed.pitch = old.pitch;
    changed.text_align = old.text_align;
    list.decals[*place] = std::move(changed);
    return {};
  };
}

DecalListChange remove_decal_change(std::string decal_id) {
  return [decal_id = std::move(decal_id)](ItemDecals& list) -> EditResult<> {
    const std::optional<std::size_t> place = decal_place(list, decal_id);
    if (!place) return fail(unknown_decal(decal_id));
    // Both erases use the same place: removing place 1 of ids a, b, c leaves a, c, still beside
    // their own decals.
    list.decals.erase(list.decals.begin() + static_cast<std::ptrdiff_t>(*place));
    list.ids.erase(list.ids.begin() + static_cast<std::ptrdiff_t>(*place));
    return {};
  };
}

}  // namespace kolvo::server
