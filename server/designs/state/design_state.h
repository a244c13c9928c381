// The working state of the open design and the session that owns it. An edit
// changes the state in place under the session's mutex after a snapshot of its
// editable share, and writes the snapshot back when any step fails, so a
// failed edit leaves no trace; what the nest machinery keeps (nest slots,
// closed flag, revision, hold count, owed update, file data) is never rolled
// back.
//
// The snapshot is the editable share itself (DesignState derives from
// DesignSnapshot), so a field added to it is covered with no copier to keep
// up. Copies are deep except for the shared, immutable handles inside the
// records: products, settings read-key records, nested jobs, cancel tokens.
//
// Between edits (after every checked edit, committed or put back) these hold:
//   1. Item ids are non-empty and unique, and each item keeps one decal id per
//      decal of its body.
//   2. An item's `fits_in`, when set, is the id of another item of the cut
//      list (never its own id), and its body's `fits_in` is unset: the host's
//      place is the file's form, turned into the id at open and back at save,
//      so moving or removing items never renumbers a fit.
//   3. The nest slots are keyed by ids of the design's stocks (when no rebuild
//      is held back: a held operation rebuilds, and re-keys, only at its end).
//   4. Every piece of the manual layout is a piece name ("item/part#copy")
//      whose item is a place of the cut list.
//   5. Every unbuildable item's key is the id of an item of the cut list.
// `check_invariants` tests them; `apply_checked_edit` asserts it in builds
// with assertions on (the tests), so a route that breaks one fails its test.
#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api_model/cam_settings.h"
#include "base/cancellation.h"
#include "base/writer_first_mutex.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "document/settings/stock.h"
#include "design/store/beside_files.h"
#include "design/store/file_guard.h"
#include "design/store/kept_tables.h"
#include "design/store/repair_report.h"
#include "job/job_nest_records.h"
#include "job/stored_nest.h"
#include "nest/nest_engine.h"
#include "definition/ordered_map.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"
#include "server/designs/state/edit_failure.h"
#include "server/events/design_events.h"
#include "server/state/design_registry.h"
#include "server/state/nest_threads.h"

namespace kolvo::exporting {
class PieceGroupMemo;
}  // namespace kolvo::exporting

namespace kolvo::server {

// One cut-list item: its body and, beside it, one decal id per decal of the
// body (in decal order), the maker-QR text it was added with (empty and absent
// stay apart) and the id of the box it is fitted to.
struct StoredItem {
  std::string id;
  design::JobItem body;  // its `fits_in` stays unset: the host is named below
  std::vector<std::string> decal_ids;
  std::optional<std::string> maker_qr;
  std::optional<std::string> fits_in;  // the host item's id; none: fitted to nothing
};

// The default stock's parameters hold the schema's keys first, in the
// schema's order; the other stocks are in the design's order.
struct StockSet {
  std::string default_id = "stock-1";
  std::string default_name;
  document::ParamSet default_params;
  std::vector<document::Stock> others;
};

// Built parts, each with its quantity. The geometries are the job's own,
// shared read-only by the slot, the state and an edit's snapshot.
using PartList = std::vector<part::SharedCutListEntry>;
// A nest's result: shared, never changed once made.
using NestedJob = std::shared_ptr<const job::JobNest>;

// One stock's nest bookkeeping. A slot has landed when it has a current result
// or a failure; it is running when it has neither.
struct NestSlot {
  std::optional<EditFailure> failure;  // what a waiting reader is to get
  CancelToken token;                   // shared with the slot's running nest thread
  std::uint64_t generation = 0;        // raised by every rebuild of the slot and by closing
  NestedJob result;                    // the current generation's result; null while it runs
  bool closed = false;                 // no nest is started for a closed slot
  PartList parts;                      // this stock's job's parts of the last rebuild
  std::size_t pieces = 0;              // how many pieces that job cuts
  NestedJob last_good;                 // the newest good result of any generation
  // What last_good nests to in the sheet summary (part counts left at zero),
  // measured as it landed; null when it could not be measured.
  std::shared_ptr<const api_model::SheetSummary> last_good_summary;
  // The placement searches of this stock's nests, kept from nest to nest
  // (bounded in entries and bytes; shared with running, possibly overlapping
  // nest threads) and dropped with the slot.
  std::shared_ptr<nest::PlacementMemory> placements = nest::make_placement_memory();

  bool landed() const { return result != nullptr || failure.has_value(); }
};

// What an edit's snapshot holds and its rollback restores.
struct DesignSnapshot {
  api_model::CamSettings cam;
  StockSet stocks;
  std::vector<StoredItem> items;  // the cut list in order
  PartList parts;                 // every stock's parts of the last rebuild, stock by stock
  // What the file holds beyond the cut list, written back on save: retained
  // stock sets, kept-aside items, extras, unreadable parts of a legacy save.
  // Its stocks, items and layout stay empty (the live ones are beside it).
  design::SessionDesign file;
  design::store::RepairReport notes;           // the notes of the open, in their order
  std::vector<api_model::CamWarning> warnings;  // kept since the open, in the order added
  std::optional<std::vector<document::PiecePose>> manual_layout;  // none: automatic layout
  std::map<std::string, std::string> unbuildable_items;       // item id to its build failure
  bool isolate_unbuildable = false;  // the next rebuild finds which items fail to build
};

struct DesignState : DesignSnapshot {
  definition::OrderedMap<NestSlot> nest_slots;  // by stock id, in the last rebuild's stock order
  bool closed = false;                       // set once; a closed design takes no edit
  std::uint32_t revision = 0;                // raised once per committed edit
  std::uint32_t rebuild_hold = 0;            // multi-step operations under way: no rebuild, no commit
  bool commit_owed = false;                  // an edit under a hold changed the design: the next commit is owed
  bool nest_pending = false;                 // a design-updated is owed once every slot has landed
  std::vector<CancelToken> fill_tokens;      // the palette fills and previews under way; cancelled at close
  std::optional<std::string> file_path;      // the file last opened or saved
  std::uint32_t saved_revision = 0;          // the revision at that open or save
  // The file at `file_path` as last opened or saved, and where it is: a save
  // over it, by any path that names it, refuses a file that differs
  // (another program's save).
  std::optional<design::store::FileIdentity> file_identity;
  design::store::FileLocation file_location;
  // What the opened file held that this version does not read, which every
  // save writes back.
  std::shared_ptr<const design::store::KeptFileParts> file_kept;
  // What the open found beside that file and set aside unplayed.
  design::store::BesideSetAside file_set_aside;
  // The automatic layouts the opened file kept, by stock id: a stock's nests
  // are given its record, and take it where it holds, until one given it
  // lands a layout.
  std::map<std::string, std::shared_ptr<const job::StoredNest>> stored_nests;
};

DesignSnapshot clone_design_state(const DesignState& state);
// Whether two snapshots hold the same design: every member but the built
// parts, which are made from the rest. Exact (a number is the same double, a
// list the same order), so a change it misses cannot exist; an edit whose
// result compares the same changed nothing, and keeps the revision. A member
// added to DesignSnapshot is added here too.
bool same_design_content(const DesignSnapshot& a, const DesignSnapshot& b);
// Drops what it replaces; the nest slots, flags, counters and file data stay.
void assign_design_state(DesignSnapshot snapshot, DesignState& state);
void drop_design_state(DesignSnapshot snapshot);

// Each body copied (the product shared), disabled when its item's id is a
// key of `unbuildable`; in cut-list order.
std::vector<design::JobItem> clone_items_for_rebuild(const std::map<std::string, std::string>& unbuildable,
                                                     const std::vector<StoredItem>& items);

// The first numbered fact above that `state` breaks, as a sentence naming it
// and the offending id or place; none when all hold. Linear in items, stocks,
// slots and layout pieces, plus sets of the item ids.
std::optional<std::string> check_invariants(const DesignState& state);
// Stops the program with that sentence: a bug in the edit just applied, not a
// user's mistake. Does nothing where NDEBUG is set.
void assert_invariants(const DesignState& state);

// Replaces a message kept before.
void record_unbuildable_item(std::map<std::string, std::string>& unbuildable, const std::string& item_id,
                             const std::string& message);

// Wakes a waiter that holds no thread (an asynchronous view awaiting a nest):
// a count of landings, and callbacks each run once, at the first landing after
// the count given. A waiter reads the count under the session's mutex, finds
// nothing landed, and registers with it, so no landing in between is missed.
// Callbacks run on the landing thread, possibly with the session's mutex held:
// they only post the wake-up on, never take that mutex.
class LandingSignal {
 public:
  std::uint64_t count() const;
  // Runs `wake` at the next landing, or at once if one came after `seen`.
  void on_next(std::uint64_t seen, std::function<void()> wake);
  // Raises the count and runs every registered callback once.
  void notify();

 private:
  mutable std::mutex lock_;
  std::uint64_t count_ = 0;                     // guarded by lock_
  std::vector<std::function<void()>> waiting_;  // guarded by lock_
};

// The open design: shared by the registry, the routes at work on it and its
// nest threads (weakly). The id, event sink, section readers, nest threads and
// setup values are fixed at opening and read without the lock; the state only
// under `mutex`: exclusive for whatever changes it, shared for readers only
// (a waiting edit goes before later readers). `nest_landed` is notified after
// the mutex is released, when a nest lands or fails and when the design
// closes; a waiter re-checks the state under the mutex after every wake.
class DesignSession {
 public:
  DesignSession(std::string session_id, std::shared_ptr<DesignEvents> sink, SectionReaders sections,
                std::weak_ptr<NestThreads> threads, document::ParamSet setup_values, DesignState initial)
      : id(std::move(session_id)),
        events(std::move(sink)),
        readers(std::move(sections)),
        nests(std::move(threads)),
        setup(std::move(setup_values)),
        state(std::move(initial)) {}
  DesignSession(const DesignSession&) = delete;
  DesignSession& operator=(const DesignSession&) = delete;

  const std::string id;  // compared byte for byte
  const std::shared_ptr<DesignEvents> events;
  const SectionReaders readers;    // maker profile and machine values for rebuilds
  const std::weak_ptr<NestThreads> nests;  // the server's nest threads (the registry owns them)
  const document::ParamSet setup;    // the setup overlay the design was opened with
  WriterFirstMutex mutex;
  std::condition_variable_any nest_landed;
  LandingSignal landing;  // the same wake-ups as nest_landed, for waiters without a thread
  DesignState state;      // guarded by mutex
  // The sheet view's piece groups of its last document, made by the first sheet
  // asked for; own lock, as renders hold only a reader's share of `mutex`.
  std::mutex sheet_groups_lock;
  std::shared_ptr<exporting::PieceGroupMemo> sheet_groups;  // guarded by sheet_groups_lock

  // Wakes every waiter, blocked or not: a nest landed, failed or cannot start,
  // or the design closed.
  void announce_landing() {
    nest_landed.notify_all();
    landing.notify();
  }
};

}  // namespace kolvo::server
