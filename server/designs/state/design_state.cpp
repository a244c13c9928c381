/*
 * Copies, compares and checks the state of a design, and wakes waiters when something lands. The
 * snapshot is the base part of DesignState, so taking one and putting it back go through that base
 * and leave alone what DesignState adds. Comparison is by content, field by field;
 * check_invariants runs five numbered rules over items, hosts, nest slots, layout and unbuildable
 * items, and reports the first one broken. LandingSignal stands apart: a counter and a list of
 * callbacks under its own lock.
 */
#include "server/designs/state/design_state.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <set>
#include <string_view>
#include <utility>

#include "part/piece_name.h"

namespace kolvo::server {

// Copies the base part alone, on purpose; members that DesignState itself declares are not in the
// result.
DesignSnapshot clone_design_state(const DesignState& state) { return static_cast<const DesignSnapshot&>(state); }

namespace {

bool same_settings(const mark_base::Settings& a, const mark_base::Settings& b) { return a.values() == b.values(); }

bool same_stock(const document::Stock& a, const document::Stock& b) {
  return a.id == b.id && a.name == b.name && same_settings(a.params, b.params);
}

// Compares field by field, with the settings by their values. A field added to JobItem must be
// added here too, or a change to it will pass as no change.
bool same_job_item(const design::JobItem& a, const design::JobItem& b) {
  return a.product == b.product && same_settings(a.params, b.params) && a.retained == b.retained &&
         a.decals == b.decals && a.kept_decals == b.kept_decals && a.kept_decal_places == b.kept_decal_places &&
         a.mounts == b.mounts && a.kept_mounts == b.kept_mounts && a.order == b.order && a.placing == b.placing &&
         a.fits_in == b.fits_in && a.stacked == b.stacked && a.fill_finish == b.fill_finish && a.stock == b.stock &&
         a.stock_roles == b.stock_roles && a.quantity == b.quantity && a.enabled == b.enabled;
}

// The four-iterator std::equal makes lists of different lengths unequal and never reads past the
// shorter one. Order counts: the same elements in another order differ.
template <class T, class Same>
bool same_lists(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

bool same_stored_item(const StoredItem& a, const StoredItem& b) {
  return a.id == b.id && same_job_item(a.body, b.body) && a.decal_ids == b.decal_ids && a.maker_qr == b.maker_qr &&
         a.fits_in == b.fits_in;
}

bool same_stock_set(const StockSet& a, const StockSet& b) {
  return a.default_id == b.default_id && a.default_name == b.default_name && a.default_params == b.default_params &&
         same_lists(a.others, b.others, same_stock);
}

bool same_file(const design::SessionDesign& a, const design::SessionDesign& b) {
  return same_lists(a.stocks, b.stocks, same_stock) && a.retained_stock == b.retained_stock &&
         a.retained_stocks == b.retained_stocks && same_lists(a.items, b.items, same_job_item) &&
         a.kept_aside == b.kept_aside && a.layout == b.layout && a.extras == b.extras && a.unreadable == b.unreadable;
}

}  // namespace

// Just the members named here count as content, so a new snapshot member has to be added for its
// changes to be noticed.
bool same_design_content(const DesignSnapshot& a, const DesignSnapshot& b) {
  return a.cam == b.cam && same_stock_set(a.stocks, b.stocks) && same_lists(a.items, b.items, same_stored_item) &&
         same_file(a.file, b.file) && a.notes == b.notes && a.warnings == b.warnings &&
         a.manual_layout == b.manual_layout && a.unbuildable_items == b.unbuildable_items &&
         a.isolate_unbuildable == b.isolate_unbuildable;
}

void assign_design_state(DesignSnapshot snapshot, DesignState& state) {
  // Assigns through the base reference, so members declared by DesignState itself keep their
  // present values.
  static_cast<DesignSnapshot&>(state) = std::move(snapshot);
}

// The cast itself moves nothing; the by-value parameter owns the snapshot, which is destroyed with
// it.
void drop_design_state(DesignSnapshot snapshot) { static_cast<void>(std::move(snapshot)); }

// An unbuildable item is disabled in the copy, not left out, so places still match the cut list.
// Of items a, b, c with b unbuildable, three bodies come back and c is still at place 2. The
// stored items are unchanged.
std::vector<design::JobItem> clone_items_for_rebuild(const std::map<std::string, std::string>& unbuildable,
                                                     const std::vector<StoredItem>& items) {
  std::vector<design::JobItem> bodies;
  bodies.reserve(items.size());
  for (const StoredItem& item : items) {
    bodies.push_back(item.body);
    if (unbuildable.contains(item.id)) bodies.back().enabled = false;
  }
  return bodies;
}

namespace {

std::optional<std::string> broken_item_ids(const std::vector<StoredItem>& items) {
  // Holds views into the items' own ids, which stay valid because the list is not changed during
  // the check.
  std::set<std::string_view, std::less<>> seen;
  for (std::size_t place = 0; place < items.size(); ++place) {
    const StoredItem& item = items[place];
    if (item.id.empty()) return "1: the item at place " + std::to_string(place) + " has no id";
    if (!seen.insert(item.id).second) return "1: item id " + item.id + " is used twice";
    // Ids and decals are two parallel lists, so their sizes must agree for each decal to have its
    // id.
    if (item.decal_ids.size() != item.body.decals.size())
      return "1: item " + item.id + " keeps " + std::to_string(item.decal_ids.size()) + " decal ids for " +
             std::to_string(item.body.decals.size()) + " decals";
  }
  return std::nullopt;
}

std::optional<std::string> broken_fits_in(const std::vector<StoredItem>& items) {
  // All ids are gathered first, so an item may fit in a host that comes later in the list.
  std::set<std::string_view, std::less<>> ids;
  for (const StoredItem& item : items) ids.insert(item.id);
  for (const StoredItem& item : items) {
    // A stored item names its host by id, outside the body. A place kept in the body would go
    // stale when items move, so it must be empty here.
    if (item.body.fits_in)
      return "2: item " + item.id + " keeps a host place (" + std::to_string(*item.body.fits_in) + ") in its body";
    if (!item.fits_in) continue;
    if (*item.fits_in == item.id) return "2: item " + item.id + " fits in itself";
    if (!ids.contains(*item.fits_in)) return "2: item " + item.id + " fits in " + *item.fits_in + ", no item of the cut list";
  }
  return std::nullopt;
}

bool is_stock_id(const StockSet& stocks, std::string_view id) {
  if (id == stocks.default_id) return true;
  for (const document::Stock& stock : stocks.others)
    if (stock.id == id) return true;
  return false;
}

std::optional<std::string> broken_slot_keys(const DesignState& state) {
  // While a hold lives, edits do not rebuild, so the slots may lag behind the stocks; the rule is
  // checked again once the last hold is gone.
  if (state.rebuild_hold > 0) return std::nullopt;
  for (const auto& [id, slot] : state.nest_slots)
    if (!is_stock_id(state.stocks, id)) return "3: a nest slot is keyed by " + id + ", no stock of the design";
  return std::nullopt;
}

std::optional<std::string> broken_layout_pieces(const DesignState& state) {
  if (!state.manual_layout) return std::nullopt;
  for (const document::PiecePose& pose : *state.manual_layout) {
    const std::optional<part::PieceName> name = part::parse_piece_id(pose.piece);
    if (!name) return "4: layout piece " + pose.piece + " is no piece name";
    // The item in a piece name is a place counted from 0: with three items 0 to 2 pass and 3 is
    // broken.
    if (name->item >= state.items.size())
      return "4: layout piece " + pose.piece + " names no item of a cut list of " +
             std::to_string(state.items.size());
  }
  return std::nullopt;
}

std::optional<std::string> broken_unbuildable_keys(const DesignState& state) {
  if (state.unbuildable_items.empty()) return std::nullopt;
  std::set<std::string_view, std::less<>> ids;
  for (const StoredItem& item : state.items) ids.insert(item.id);
  for (const auto& [id, message] : state.unbuildable_items)
    if (!ids.contains(id)) return "5: unbuildable item " + id + " is no item of the cut list";
  return std::nullopt;
}

}  // namespace

// Rule 1 runs first because the later rules look items up by id and need those ids present and
// unique.
std::optional<std::string> check_invariants(const DesignState& state) {
  if (auto broken = broken_item_ids(state.items)) return broken;
  if (auto broken = broken_fits_in(state.items)) return broken;
  if (auto broken = broken_slot_keys(state)) return broken;
  if (auto broken = broken_layout_pieces(state)) return broken;
  return broken_unbuildable_keys(state);
}

void assert_invariants(const DesignState& state) {
#ifndef NDEBUG
  // Checked in debug builds alone. The broken rule is printed before the assert, whose own fixed
  // text does not say which one it was.
  if (const std::optional<std::string> broken = check_invariants(state)) {
    std::fprintf(stderr, "design state invariant %s\n", broken->c_str());
    assert(false && "design state invariant broken");
  }
#else
  static_cast<void>(state);
#endif
}

void record_unbuildable_item(std::map<std::string, std::string>& unbuildable, const std::string& item_id,
                             const std::string& message) {
  // A later message for the same item replaces the earlier one, so each id has one entry.
  unbuildable.insert_or_assign(item_id, message);
}

std::uint64_t LandingSignal::count() const {
  std::lock_guard guard(lock_);
  return count_;
}

// `seen` is a count the caller read earlier. If it read 4 and a landing has since made it 5,
// `wake` runs at once; queueing it would miss that landing and wait for another.
void LandingSignal::on_next(std::uint64_t seen, std::function<void()> wake) {
  {
    std::lock_guard guard(lock_);
    if (seen == count_) {
      waiting_.push_back(std::move(wake));
      return;
    }
  }
  // Called after the lock is released, so `wake` may itself call count() or on_next().
  wake();
}

void LandingSignal::notify() {
  std::vector<std::function<void()>> woken;
  {
    std::lock_guard guard(lock_);
    ++count_;
    // The swap empties the list under the lock, so each callback runs once. One registered while
    // these run waits for the next landing.
    woken.swap(waiting_);
  }
  for (std::function<void()>& wake : woken) wake();
}

}  // namespace kolvo::server
