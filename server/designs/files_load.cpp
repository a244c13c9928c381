// Opening a design file as a new session (open_session_from_file in
// files_work.h). The session stays private until its last step, so only a
// fully built design replaces the open one.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings_reader.h"
#include "base/parallel_map.h"
#include "base/log.h"
#include "base/unicode.h"
#include "base/files/file_replace.h"
#include "design/repair/design_repair.h"
#include "design/store/open_design.h"
#include "job/stored_nest.h"
#include "document/settings/machining_settings.h"
#include "document/settings/stock_settings.h"
#include "mark/decal_art.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/edits/item_admission.h"
#include "server/designs/edits/settings_rebuild.h"
#include "server/designs/files_work.h"
#include "server/designs/frame/frame.h"
#include "server/designs/lookups/new_item.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/sessions/sessions.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

using document::ValueTree;
using json = nlohmann::ordered_json;

constexpr double kTabFloorMm = 3.0;

// A session never shared: closed, its nests cancelled and joined, when the
// load that made it gives up (by a failure or an exception); released to the
// registry otherwise.
class PrivateSession {
 public:
  PrivateSession(DesignRegistry& registry, std::shared_ptr<DesignSession> session, std::chrono::milliseconds limit)
      : registry_(registry), session_(std::move(session)), limit_(limit) {}
  ~PrivateSession() {
    if (session_ != nullptr) close();
  }
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

  const std::shared_ptr<DesignSession>& get() const { return session_; }
  std::shared_ptr<DesignSession> release() { return std::move(session_); }

 private:
  void close() {
    std::vector<CancelToken> tokens;
    {
      std::lock_guard lock(session_->mutex);
      for (const auto& [stock, slot] : session_->state.nest_slots) tokens.push_back(slot.token);
    }
    shut_down_design(*session_);
    if (Status joined = registry_.nest_threads()->join_started_with(tokens, limit_); !joined)
      log::warn("kolvo_server::design::registry", "design " + session_->id + ": " + joined.error().message);
    session_.reset();
  }

  DesignRegistry& registry_;
  std::shared_ptr<DesignSession> session_;
  std::chrono::milliseconds limit_;
};

const ValueTree::Map* map_of(const ValueTree* value) {
  return value == nullptr ? nullptr : std::get_if<ValueTree::Map>(&value->value);
}

std::optional<double> number_of(const ValueTree* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* integer = std::get_if<std::int64_t>(&value->value)) return static_cast<double>(*integer);
  if (const auto* real = std::get_if<double>(&value->value)) return *real;
  return std::nullopt;
}

mark_base::Settings read_maker_profile(const DesignSession& session) {
  if (!session.readers.maker) return {};
  Result<mark_base::Settings> read = session.readers.maker();
  if (read) return std::move(*read);
  // The items keep what they saved; only the blanks stay blank.
  log::warn("kolvo_server::design::registry", "the maker profile could not be read: " + read.error().message);
  return {};
}

// An item that does not check or build on trial joins the cut list anyway,
// flagged with its message, so the load loses nothing; the rebuild leaves it
// out of the cut until an edit makes it build. Answers the item's id.
EditResult<std::string> add_flagged_item(const std::shared_ptr<DesignSession>& session, design::JobItem item,
                                         const std::string& message) {
  Result<StoredItem> stored = new_design_item(std::move(item));
  if (!stored) return fail(EditFailure::invalid("could not retrieve random bytes for uuid: " + stored.error().message));
  std::string id = stored->id;
  std::lock_guard lock(session->mutex);
  KOLVO_TRY_STATUS(apply_checked_edit(session, session->state, [&](DesignState& state) -> EditResult<> {
    record_unbuildable_item(state.unbuildable_items, stored->id, message);
    state.items.push_back(std::move(*stored));
    return {};
  }));
  return id;
}

// Steps of the load after the session opened, all inside one rebuild hold
// but the last rebuild.
EditResult<> apply_design_file(const std::shared_ptr<DesignSession>& session, design::SessionDesign record,
                               design::store::RepairReport notes) {
  KOLVO_TRY(api_model::CamSettings cam, stored_cam_settings(record.extras));
  const std::optional<api_model::CamWarning> tab_warning = stored_tab_warning(record.extras);
  const bool has_cam = record.extras.contains("cam");
  {
    RebuildHold hold(session);

    const json first_stock = record.stocks.empty() ? json::object() : param_map_to_json(record.stocks.front().params);
    KOLVO_TRY_STATUS(rebuild_session_with_settings(session, first_stock));

    KOLVO_TRY(StockSet stocks, build_stock_set(record.stocks));
    // A further stock is filled so its answer and form show what it is cut on:
    // a board size it was saved without becomes the one its nest uses (the
    // machining fallback, not the form's default), so its file's job does not
    // change; any other missing setting takes the stock form's default, as its
    // readers do.
    for (document::Stock& other : stocks.others) {
      mark_base::Settings kept = other.params;
      if (!kept.values().contains("SHEET_W")) kept.set("SHEET_W", document::sheet_width_setting(other.params));
      if (!kept.values().contains("SHEET_L")) kept.set("SHEET_L", document::sheet_length_setting(other.params));
      other.params = document::with_stock_defaults(kept);
    }
    {
      // The default stock's parameters are the merge just made.
      std::lock_guard lock(session->mutex);
      StockSet& held = session->state.stocks;
      held.default_id = std::move(stocks.default_id);
      held.default_name = std::move(stocks.default_name);
      held.others = std::move(stocks.others);
    }

    const mark_base::Settings maker = read_maker_profile(*session);
    {
      std::lock_guard lock(session->mutex);
      session->state.isolate_unbuildable = true;
    }
    KOLVO_TRY_STATUS(restore_items(session, record.items, maker));

    {
      std::lock_guard lock(session->mutex);
      DesignState& state = session->state;
      state.manual_layout = record.layout.empty() ? std::nullopt : std::optional(std::move(record.layout));
      design::SessionDesign kept;
      kept.retained_stock = std::move(record.retained_stock);
      kept.retained_stocks = std::move(record.retained_stocks);
      kept.kept_aside = std::move(record.kept_aside);
      // The layouts the file kept are this version's own block, made anew
      // at every save; the rest goes back as it came.
      for (auto& [stock, nest] : job::read_stored_nests(record.extras.find(job::kStoredNestBlock)))
        state.stored_nests.insert_or_assign(stock, std::make_shared<const job::StoredNest>(std::move(nest)));
      record.extras.erase(job::kStoredNestBlock);
      kept.extras = std::move(record.extras);
      kept.unreadable = std::move(record.unreadable);
      state.file = std::move(kept);
      state.notes = std::move(notes);
    }

    if (has_cam) {
      document::ParamSet stock;
      {
        std::lock_guard lock(session->mutex);
        stock = session->state.stocks.default_params;
      }
      if (std::optional<std::string> machining = machining_patch(stock, cam.engrave_machine)) {
        json patch = json::object();
        patch["MACHINING"] = *machining;
        KOLVO_TRY_STATUS(rebuild_session_with_settings(session, patch));
      }
    }

    {
      std::lock_guard lock(session->mutex);
      session->state.cam = std::move(cam);
      if (tab_warning) session->state.warnings.push_back(*tab_warning);
    }
  }  // the hold ends: the one real rebuild follows

  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  KOLVO_TRY_STATUS(rebuild_and_start_nest(session, state));
  return commit_rebuild(*session, state);
}

}  // namespace

EditResult<api_model::CamSettings> stored_cam_settings(const document::OrderedMap<ValueTree>& extras) {
  const ValueTree* stored = extras.find("cam");
  if (stored == nullptr) return api_model::normalize_cam_settings(new_design_cam_settings());
  Result<api_model::RawCamSettings> raw = api_model::read_cam_settings(extra_value_to_json(*stored));
  if (!raw) return fail(EditFailure::invalid("invalid CAM settings: " + raw.error().message));
  Result<api_model::CamSettings> cam = api_model::CamSettings::from_raw(*raw);
  if (!cam) return fail(EditFailure::invalid("invalid CAM settings: " + cam.error().message));
  return std::move(*cam);
}

std::optional<api_model::CamWarning> stored_tab_warning(const document::OrderedMap<ValueTree>& extras) {
  const ValueTree::Map* cam = map_of(extras.find("cam"));
  const ValueTree::Map* tabs = cam ? map_of(cam->find("tabs")) : nullptr;
  if (tabs == nullptr) return std::nullopt;
  const ValueTree* enabled = tabs->find("enabled");
  const bool* on = enabled ? std::get_if<bool>(&enabled->value) : nullptr;
  const std::optional<double> size = number_of(tabs->find("size"));
  if (on == nullptr || !*on || !size || !(*size < kTabFloorMm)) return std::nullopt;
  return api_model::CamWarning{"tab_size_raised",
                               "The holding tabs were " + api_model::format_mm_short(*size) + " mm long; raised to " +
                                   api_model::format_mm_short(kTabFloorMm) +
                                   " mm, the shortest that holds a part when the sheet lifts.",
                               std::nullopt};
}

std::optional<std::string> machining_patch(const document::ParamSet& default_stock,
                                           const std::optional<std::string>& engrave_machine) {
  const document::ParamValue* machining = default_stock.find("MACHINING");
  const std::string* text = machining ? machining->text_if() : nullptr;
  const bool engraves_by_router = engrave_machine && *engrave_machine == "router";
  if (text != nullptr) {
    if (*text == "router" && !engraves_by_router) return "router_laser";
    return std::nullopt;
  }
  if (engraves_by_router) return "router";
  return std::nullopt;
}

EditResult<mark_base::Settings> restored_item_params(const design::JobItem& item, const mark_base::Settings& maker) {
  if (item.product == nullptr) return fail(EditFailure::invalid("the item has no product"));
  Result<std::shared_ptr<const product::SettingsSchema>> schema = item.product->item_settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  const auto& entries = (*schema)->entries;

  // Only the fields the save left out or blank take the profile's value; a
  // saved value equal to the product's default is the maker's own choice.
  mark_base::Settings saved = item.params;
  mark_base::Settings unfilled;
  for (const auto& [key, value] : maker.values()) {
    const mark_base::SettingValue* current = saved.find(key);
    const std::string* text = current ? current->text_if() : nullptr;
    if (current == nullptr || (text != nullptr && unicode::trim_white_space(*text).empty())) unfilled.set(key, value);
  }
  fill_maker_fields(saved, entries, unfilled);

  mark_base::Settings values = document::default_settings(entries);
  for (const auto& [key, value] : saved.values()) values.set(key, value);
  return values;
}

EditResult<mark_base::Settings> fit_item_to_stock(const product::Product& /*product*/, mark_base::Settings params) {
  return params;
}

namespace {

// The items added one edit each, in order: the slow way, taken only when the
// edit of them all together is refused, so that each refused item is flagged
// on its own as an edit of it alone would flag it.
EditResult<std::vector<std::string>> add_items_one_by_one(const std::shared_ptr<DesignSession>& session,
                                                          std::vector<design::JobItem> items) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (design::JobItem& item : items) {
    EditResult<std::string> added = add_item_and_rebuild(session, item);
    if (!added && added.error().kind != EditFailure::Kind::Invalid) return fail(std::move(added.error()));
    if (!added) {
      KOLVO_TRY(std::string id, add_flagged_item(session, std::move(item), added.error().message));
      ids.push_back(std::move(id));
    } else {
      ids.push_back(std::move(*added));
    }
  }
  return ids;
}

// Every item checked on its own (its trial build and its decals), then all of
// them added in one edit: an edit copies and checks the whole design, so one
// edit per item would make the open of n items cost n² of that. The checks only read
// the design, so they run side by side on the program's workers, under the one
// lock the caller's thread holds; their outcomes are read in item order, so
// the first refusal is the one a check of the items in turn would meet. Each
// check's pieces stay in the piece store, where the rebuild finds them.
EditResult<std::vector<std::string>> add_items_together(const std::shared_ptr<DesignSession>& session,
                                                        std::vector<design::JobItem> items) {
  struct Joining {
    StoredItem stored;
    std::optional<std::string> flagged;  // the message of an item that does not check
  };
  // A stopped open is abandoned whole by its caller: the rest is not tried.
  const auto stopping_failure = [] { return EditFailure::server_stopping(); };
  if (current_token_cancelled()) return fail(stopping_failure());
  std::vector<EditResult<>> checks;
  {
    std::lock_guard lock(session->mutex);
    const DesignState& state = session->state;
    Result<std::vector<EditResult<>>> ran =
        parallel_map(std::span<design::JobItem>(items), [&](design::JobItem& item) -> EditResult<> {
          if (current_token_cancelled()) return fail(stopping_failure());
          EditResult<mark_base::Settings> checked = check_item_against_design(state, item);
          if (!checked) return fail(checked.error());
          return check_item_decals(item, *checked);
        });
    // A check that threw: the caller's slow path checks the items in turn.
    if (!ran) return fail(EditFailure::invalid(ran.error().message));
    checks = std::move(*ran);
  }
  std::vector<Joining> joining;
  joining.reserve(items.size());
  for (std::size_t at = 0; at < items.size(); ++at) {
    if (current_token_cancelled()) return fail(stopping_failure());
    std::optional<std::string> flagged;
    if (const EditResult<>& first = checks[at]; !first) {
      if (first.error().kind != EditFailure::Kind::Invalid) return fail(first.error());
      flagged = first.error().message;
    }
    Result<StoredItem> stored = new_design_item(std::move(items[at]));
    if (!stored) return fail(EditFailure::invalid("could not retrieve random bytes for uuid: " + stored.error().message));
    joining.push_back({std::move(*stored), std::move(flagged)});
  }
  std::vector<std::string> ids;
  ids.reserve(joining.size());
  for (const Joining& each : joining) ids.push_back(each.stored.id);
  std::lock_guard lock(session->mutex);
  KOLVO_TRY_STATUS(apply_checked_edit(session, session->state, [&](DesignState& state) -> EditResult<> {
    state.items.reserve(state.items.size() + joining.size());
    for (Joining& each : joining) {
      if (each.flagged) record_unbuildable_item(state.unbuildable_items, each.stored.id, *each.flagged);
      state.items.push_back(std::move(each.stored));
    }
    return {};
  }));
  return ids;
}

}  // namespace

EditResult<> restore_items(const std::shared_ptr<DesignSession>& session, const std::vector<design::JobItem>& items,
                           const mark_base::Settings& maker) {
  // The file names a host by its place among the file's items; the session
  // names it by id, which exists only once the host is in. So every item
  // joins without its host, and the fits are made in one edit at the end.
  std::vector<design::JobItem> restored;
  restored.reserve(items.size());
  for (const design::JobItem& saved : items) {
    KOLVO_TRY(mark_base::Settings params, restored_item_params(saved, maker));
    KOLVO_TRY(mark_base::Settings fitted, fit_item_to_stock(*saved.product, std::move(params)));
    design::JobItem item = saved;
    item.params = std::move(fitted);
    item.fits_in.reset();
    restored.push_back(std::move(item));
  }
  EditResult<std::vector<std::string>> together = add_items_together(session, restored);
  if (!together && (together.error().kind != EditFailure::Kind::Invalid || current_token_cancelled())) {
    return fail(std::move(together.error()));
  }
  if (!together) together = add_items_one_by_one(session, std::move(restored));
  if (!together) return fail(std::move(together.error()));
  const std::vector<std::string>& ids = *together;
  std::map<std::string, std::string> fits;  // item id to host id
  for (std::size_t at = 0; at < items.size(); ++at) {
    const std::optional<std::size_t> host = items[at].fits_in;
    if (host && *host < ids.size() && *host != at) fits.emplace(ids[at], ids[*host]);
  }
  if (fits.empty()) return {};
  std::lock_guard lock(session->mutex);
  return apply_checked_edit(session, session->state, [&](DesignState& state) -> EditResult<> {
    for (StoredItem& item : state.items) {
      if (const auto fit = fits.find(item.id); fit != fits.end()) item.fits_in = fit->second;
    }
    return {};
  });
}

namespace {

Result<std::shared_ptr<DesignSession>, ApiError> open_session_under_stop(DesignRegistry& registry,
                                                                         const std::string& path,
                                                                         const design::Catalog& catalog,
                                                                         UnsavedChanges unsaved,
                                                                         std::chrono::milliseconds join_limit);

}  // namespace

std::optional<ApiError> unsaved_changes_refusal(const DesignRegistry& registry) {
  const std::shared_ptr<DesignSession> open = registry.current();
  if (open == nullptr) return std::nullopt;
  std::optional<std::string> file;
  // Reads share the lock, so a view or the nest's landing answering beside
  // this is no reason to refuse; an edit holds it alone. The wait for one is
  // bounded: an edit still under way after it is a change not saved either.
  std::shared_lock lock(open->mutex, std::defer_lock);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until)
      return api_error("unsaved_changes", "the open design is being changed and its changes are not saved: save it "
                                          "first, or send the request again with discard_unsaved true to drop them");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  {
    const DesignState& state = open->state;
    if (state.closed || state.revision == state.saved_revision) return std::nullopt;
    file = state.file_path;
  }
  lock.unlock();
  const std::string named =
      file ? std::filesystem::path(*file).filename().string() : std::string("(a new design, never saved)");
  return api_error("unsaved_changes", "the open design " + unicode::lossy_utf8(named) +
                                          " has changes that are not saved: save it first, or send the request again "
                                          "with discard_unsaved true to drop them");
}

Result<std::shared_ptr<DesignSession>, ApiError> open_session_from_file(DesignRegistry& registry,
                                                                        const std::string& path,
                                                                        const design::Catalog& catalog,
                                                                        UnsavedChanges unsaved,
                                                                        std::chrono::milliseconds join_limit) {
  if (unsaved == UnsavedChanges::Refused) {
    if (std::optional<ApiError> refused = unsaved_changes_refusal(registry)) return Unexpected<ApiError>{std::move(*refused)};
  }
  // The open, the repair and the first build draw every decal on this pool
  // thread: under the server's stop token, a stop ends them at their next
  // check point instead of waiting for the whole load.
  const CancelToken stop = registry.nest_threads()->stop_token();
  return run_with_token(&stop, [&] { return open_session_under_stop(registry, path, catalog, unsaved, join_limit); });
}

namespace {

// The load is abandoned once the server stops: nothing of it is kept.
bool stopping() { return current_token_cancelled(); }

Result<std::shared_ptr<DesignSession>, ApiError> open_session_under_stop(DesignRegistry& registry,
                                                                         const std::string& path,
                                                                         const design::Catalog& catalog,
                                                                         UnsavedChanges unsaved,
                                                                         std::chrono::milliseconds join_limit) {
  const std::uint64_t drawn_since = mark::decal_art_clock();
  const std::string prefix = "failed to load design from " + files::shown_path(path);
  const auto refused = [&](const EditFailure& failure) {
    return Unexpected<ApiError>{design_file_api_error(prefix, "not_loadable", failure)};
  };
  const auto stopped = [&] { return refused(EditFailure::server_stopping()); };
  design::store::RepairReport notes;
  // One budget for the whole open: what the file holds and the decals it draws.
  design::store::IncludeChain chain;
  chain.budget = std::make_shared<design::store::IncludeBudget>();
  design::store::OpenedFile opened_file;
  Result<document::Design> read = design::store::open_design_file(path, catalog, notes, chain, &opened_file);
  if (stopping()) return stopped();
  if (!read) return refused(invalid_from(read.error()));
  Result<design::SessionDesign> repaired =
      design::repair::repair_loaded_design(std::move(*read), catalog, notes, chain.budget.get());
  if (stopping()) return stopped();
  if (!repaired) return refused(invalid_from(repaired.error()));

  Result<std::shared_ptr<DesignSession>, ApiError> opened = open_design_session(registry, document::ParamSet{});
  if (!opened) return Unexpected<ApiError>{std::move(opened.error())};
  PrivateSession session(registry, std::move(*opened), join_limit);

  EditResult<> applied = apply_design_file(session.get(), std::move(*repaired), std::move(notes));
  if (stopping()) return stopped();  // the private session closes first
  if (!applied) return refused(applied.error());
  {
    std::lock_guard lock(session.get()->mutex);
    DesignState& state = session.get()->state;
    state.file_path = path;
    state.file_identity = opened_file.identity;
    state.file_location = design::store::file_location(path).value_or(design::store::FileLocation{});
    state.file_kept = opened_file.kept;
    state.file_set_aside = opened_file.set_aside;
    // A design recovered from a journal differs from the file, which is
    // unchanged: it stays unsaved until the user saves it.
    state.saved_revision = opened_file.recovered ? state.revision - 1 : state.revision;
  }
  // An edit of the open design that landed while the file was read: still
  // its user's, and kept.
  if (unsaved == UnsavedChanges::Refused) {
    if (std::optional<ApiError> refused = unsaved_changes_refusal(registry)) return Unexpected<ApiError>{std::move(*refused)};
  }
  std::shared_ptr<DesignSession> loaded = session.release();
  replace_current_design(registry, loaded, drawn_since);
  return loaded;
}

}  // namespace

}  // namespace kolvo::server
