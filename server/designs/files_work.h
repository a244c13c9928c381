// The open design and its file: the record a save writes, the save and its
// commit, the diagnostics copy, opening a file as a new session and removing
// a kept-aside item.
//
// Locks: the session's lock is taken for each step alone, never while a file
// is written, read or removed; the registry's only inside
// replace_current_design at the end of a load. Everything here blocks: the
// routes call it on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"
#include "design/catalog.h"
#include "document/design_document.h"
#include "design/session_design.h"
#include "mark_base/settings.h"
#include "server/designs/state/design_state.h"
#include "server/error/api_error.h"
#include "server/state/design_registry.h"
#include "service/router/http.h"

namespace kolvo::server {

// Integers that fit 64 signed bits stay integers, larger unsigned ones and
// floats become reals, objects keep their member order. Never fails.
document::ValueTree json_to_extra_value(const nlohmann::ordered_json& value);
// A real that is not finite becomes null.
nlohmann::ordered_json extra_value_to_json(const document::ValueTree& value);

// One member, `cam`: the CAM settings as the design answer shows them. The
// caller holds the session's lock.
document::OrderedMap<document::ValueTree> build_cam_block(const DesignState& state);

// The caller holds the session's lock. The resolved stock list, a copy of
// every item body, the manual layout (or none), what the file held that the
// engine does not use, `cam` replaced by the block, and the stocks' layouts
// the edits made as the block job::kStoredNestBlock. A stock list that does
// not resolve, or a record breaking a rule of every design (an item cut from
// a stock the list lacks), fails Invalid with that sentence.
EditResult<design::SessionDesign> build_design_file_record(const DesignState& state,
                                                           document::OrderedMap<document::ValueTree> cam_block);

// Taken in one hold of the session's lock, so file and saved revision
// describe one state.
struct DesignFileCopy {
  design::SessionDesign record;
  std::uint32_t revision = 0;
};
EditResult<DesignFileCopy> copy_design_file(DesignSession& session);

// How long a save or a copy of the design waits for the nests under way: one
// right after an edit then keeps the layout the edit's re-nest lands (one the
// edits made is nested afresh at open otherwise). A nest still running past
// it is most likely one from scratch, which the open gives again; the file
// then goes without it.
inline constexpr std::chrono::seconds kCopyAwaitsNests{5};

// `write`'s answer once no stock's nest is under way (nests_under_way), or
// `wait` after the call at the latest. While nests run the answer is
// deferred (service::DeferredAnswer), woken by the session's landings, so no
// blocking thread waits on a nest; `write` then runs on the blocking pool.
service::Response answer_once_nests_landed(std::shared_ptr<DesignSession> session,
                                           std::function<service::Response()> write,
                                           std::chrono::milliseconds wait = kCopyAwaitsNests);

// Saves at `path` (used exactly as given): when no edit landed since the copy
// and no rebuild hold lives, the save is a new revision (announced like any
// commit) and the design reads saved, unless it was already saved at that
// place with no edit since (the revision then stays); otherwise the file is recorded with the
// copy's revision and the design reads unsaved. A write failure answers 422
// "not_saved" "failed to save design to {path}: {reason}" and changes
// nothing; a design closed meanwhile answers 404 "the design closed" (the file
// stays on disk).
Result<void, ApiError> write_design_file(const std::string& path, const design::Catalog& catalog,
                                         const std::shared_ptr<DesignSession>& session);

// Invalid is 422 with `code` and "{prefix}: {sentence}"; any other kind as
// api_error_from_edit with "invalid_request".
ApiError design_file_api_error(std::string_view prefix, std::string_view code, const EditFailure& failure);

// Tests only: runs between the record's copy and the write, on the saving
// thread, no lock held; empty does nothing. Returns the pause it replaced.
std::function<void()> set_save_pause_for_tests(std::function<void()> pause);

// The design written into "report-{uuid}.kolvo" beside the library file (its
// folder created), read back and removed; the answer is the file's last path
// component ("design.kolvo" without a file) and its bytes in base 64. The
// session does not change.
struct DesignFileAnswer {
  std::string file_name;
  std::string kolvo_base64;
};
Result<DesignFileAnswer, ApiError> write_diagnostics_file(const std::string& library, const design::Catalog& catalog,
                                                          const std::shared_ptr<DesignSession>& session);

// The load's own steps, exposed for their tests.
//
// The stored `cam` block read and normalised (when it does not read,
// "invalid CAM settings: {reason}"), or a new design's normal settings.
EditResult<api_model::CamSettings> stored_cam_settings(const document::OrderedMap<document::ValueTree>& extras);
// Raised for enabled stored tabs shorter than 3 mm; none otherwise (size as
// text, tabs off, 3 mm or more).
std::optional<api_model::CamWarning> stored_tab_warning(const document::OrderedMap<document::ValueTree>& extras);
// From the stored engrave machine: router engraving on a router-only stock
// gives "router_laser"; a stock without a MACHINING text engraving by router
// gives "router"; none: no change.
std::optional<std::string> machining_patch(const document::ParamSet& default_stock,
                                           const std::optional<std::string>& engrave_machine);

// Every setting's default, the saved values over them, the maker profile's
// values only where the save has no value or blank text (a saved value equal
// to the default stays). Fails Invalid when the product cannot give its
// settings.
EditResult<mark_base::Settings> restored_item_params(const design::JobItem& item, const mark_base::Settings& maker);

// No product operation checks more than the item's own build does, so the
// values pass unchanged.
EditResult<mark_base::Settings> fit_item_to_stock(const product::Product& product, mark_base::Settings params);

// Appends the file's items in order, each as an addition: one that does not
// check or build on trial is added flagged (its message kept as its build
// failure, left out of the cut); any other failure ends the restore. Hosts
// are fitted, by id, once every item is in.
EditResult<> restore_items(const std::shared_ptr<DesignSession>& session, const std::vector<design::JobItem>& items,
                           const mark_base::Settings& maker);

// What a load, a new design or a close does when the open design holds
// changes no file has.
enum class UnsavedChanges : std::uint8_t {
  Refused,    // 409 unsaved_changes: nothing is read, the open design stays
  Discarded,  // the load replaces it, its changes dropped
};

// 409 "unsaved_changes" naming the open design when it holds edits since it
// was opened or last saved (a new design never edited holds none); none
// otherwise, or when no design is open. Every route that replaces or ends the
// open design asks it unless its request says to discard them.
std::optional<ApiError> unsaved_changes_refusal(const DesignRegistry& registry);

// Makes the file the open design: read, checked and repaired, applied as
// edits inside one rebuild hold, rebuilt once, recorded as saved at `path`,
// swapped in. A failure leaves the open design untouched; the private session
// is closed and its nests cancelled and joined (within `join_limit`) first:
// 422 "not_loadable" "failed to load design from {path}: {sentence}" for a
// failure with a sentence, the edit mapping for the rest. With `unsaved`
// Refused, an open design with unsaved changes is refused before the file is
// read and again just before the swap (an edit landed during the load).
Result<std::shared_ptr<DesignSession>, ApiError> open_session_from_file(
    DesignRegistry& registry, const std::string& path, const design::Catalog& catalog,
    UnsavedChanges unsaved = UnsavedChanges::Discarded, std::chrono::milliseconds join_limit = std::chrono::seconds(30));

// `index` is an unsigned decimal, optionally with a leading "+". Drops the
// item and the open's notes about it; later items and notes move down one.
// 404 "no kept-aside item {index}" for a text that is not such a number or
// names no item; otherwise an edit.
Result<void, ApiError> remove_kept_aside(const std::shared_ptr<DesignSession>& session, std::string_view index);

}  // namespace kolvo::server
