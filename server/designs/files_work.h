// The open design and its design file: the record a save writes (taken with
// the revision in one hold of the session's lock, so the file and the saved
// revision always describe one state), the save with its commit, the
// diagnostics copy, the open of a file as a new session (every step inside
// one rebuild hold, one real rebuild at the end) and the removal of a
// kept-aside item.
//
// Locks: the session's lock is taken for each step alone and never while a
// file is written, read or removed; the registry's lock only inside
// replace_current_design at the very end of a load. Everything here blocks
// its thread: the routes call it on the blocking pool.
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

namespace kolvo::server {

// JSON as a value tree of the extra values: integers that fit 64 signed bits
// stay integers, larger unsigned ones and floats become reals, objects keep
// their member order. Never fails.
document::ValueTree json_to_extra_value(const nlohmann::ordered_json& value);
// The reverse, for reading a stored block: a real that is not finite is null.
nlohmann::ordered_json extra_value_to_json(const document::ValueTree& value);

// The extra values of a file: one member, `cam`, the CAM settings as the
// design answer shows them. With the session's lock held by the caller.
document::OrderedMap<document::ValueTree> build_cam_block(const DesignState& state);

// The file record of the state, with the session's lock held by the caller:
// the resolved stock list, a copy of every item body, the manual layout (or
// none), what the file held that the engine does not use (kept-aside items,
// retained sets, unreadable parts, other extras) and `cam` replaced by the
// block. A stock list that does not resolve, or a record that breaks a rule of
// every design (an item cut from a stock the list lacks), fails Invalid with
// that sentence.
EditResult<design::SessionDesign> build_design_file_record(const DesignState& state,
                                                           document::OrderedMap<document::ValueTree> cam_block);

// The record and the revision it shows, in one hold of the session's lock.
struct DesignFileCopy {
  design::SessionDesign record;
  std::uint32_t revision = 0;
};
EditResult<DesignFileCopy> copy_design_file(DesignSession& session);

// Saves the design at `path` (used exactly as given) and records it: when no
// edit landed since the copy and no rebuild hold lives, the save is a new
// revision (announced as every commit is) and the design reads saved;
// otherwise the file is recorded with the copy's revision and the design reads
// unsaved. A failure to write answers 422 "not_saved" "failed to save design
// to {path}: {reason}" and changes nothing; a design closed meanwhile answers
// 404 "the design closed" (the file stays on disk).
Result<void, ApiError> write_design_file(const std::string& path, const design::Catalog& catalog,
                                         const std::shared_ptr<DesignSession>& session);

// A design-file failure as the routes answer it: Invalid is 422 with `code`
// and "{prefix}: {sentence}"; any other kind as api_error_from_edit with
// "invalid_request".
ApiError design_file_api_error(std::string_view prefix, std::string_view code, const EditFailure& failure);

// Tests only: runs between the copy of the record and the write, on the saving
// thread, with no lock held. Empty: nothing. Returns the pause it replaced,
// for the tests' scoped guard.
std::function<void()> set_save_pause_for_tests(std::function<void()> pause);

// The diagnostics copy: the design written into "report-{uuid}.kolvo" beside
// the library file (its folder created), read back, removed, and given as
// the file's last path component ("design.kolvo" for a design without a
// file) and the bytes in base 64. Nothing of the session changes.
struct DesignFileAnswer {
  std::string file_name;
  std::string kolvo_base64;
};
Result<DesignFileAnswer, ApiError> write_diagnostics_file(const std::string& library, const design::Catalog& catalog,
                                                          const std::shared_ptr<DesignSession>& session);

// The load's own steps, exposed for their tests.
//
// The CAM settings of a file's extra values: the stored `cam` block read and
// normalised ("invalid CAM settings: {reason}" when it does not read), or the
// normal form of a new design's settings when there is none.
EditResult<api_model::CamSettings> stored_cam_settings(const document::OrderedMap<document::ValueTree>& extras);
// The warning that enabled stored tabs shorter than 3 mm were raised; none
// otherwise (a size given as text, tabs not enabled, 3 mm or more).
std::optional<api_model::CamWarning> stored_tab_warning(const document::OrderedMap<document::ValueTree>& extras);
// The MACHINING value the default stock takes from the stored engrave machine
// (router engraving on a router-only stock makes it "router_laser"; a stock
// without a MACHINING text engraving by router becomes "router"); none: no
// change.
std::optional<std::string> machining_patch(const document::ParamSet& default_stock,
                                           const std::optional<std::string>& engrave_machine);

// The item's values as a restored item carries them: every setting's default,
// with the saved values over them, the maker profile's values filled in only
// where the save has no value or a blank text (a saved value equal to the
// default stays). Fails Invalid when the product cannot give its settings.
EditResult<mark_base::Settings> restored_item_params(const design::JobItem& item, const mark_base::Settings& maker);

// The stock values fitted to the item's stock. No product operation does more
// than the item's own build already checks, so the values pass unchanged.
EditResult<mark_base::Settings> fit_item_to_stock(const product::Product& product, mark_base::Settings params);

// Appends the file's items to the session's cut list in order, each as an
// addition: an item that does not check or build on trial is added flagged
// (its message kept as its build failure, left out of the cut); any other
// failure ends the restore. The items join without their hosts and are
// fitted, by the hosts' ids, once every item is in.
EditResult<> restore_items(const std::shared_ptr<DesignSession>& session, const std::vector<design::JobItem>& items,
                           const mark_base::Settings& maker);

// Opens the file as a new session and makes it the open design: read,
// checked and repaired, applied as edits inside one rebuild hold, rebuilt
// once, recorded as saved at `path`, then swapped in. A failure leaves the
// open design untouched; the private session is closed and its nests
// cancelled and joined (within `join_limit`) before the failure is returned:
// 422 "not_loadable" "failed to load design from {path}: {sentence}" for a
// failure with a sentence, the edit mapping for the rest.
Result<std::shared_ptr<DesignSession>, ApiError> open_session_from_file(
    DesignRegistry& registry, const std::string& path, const design::Catalog& catalog,
    std::chrono::milliseconds join_limit = std::chrono::seconds(30));

// Drops the kept-aside item at the place `index` (an unsigned decimal, an
// optional leading "+") with the notes of the open about it; later items and
// their notes move down one place. 404 "no kept-aside item {index}" for a text
// that is not such a number or names no item; otherwise an edit.
Result<void, ApiError> remove_kept_aside(const std::shared_ptr<DesignSession>& session, std::string_view index);

}  // namespace kolvo::server
