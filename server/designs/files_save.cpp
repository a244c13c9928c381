// Writing the open design out: the record, the save with its commit, the
// diagnostics copy, and the removal of a kept-aside item (which changes what
// the next save writes).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings_writer.h"
#include "base/log.h"
#include "base/unicode.h"
#include "base/uuid.h"
#include "base/files/file_replace.h"
#include "design/store/save_design.h"
#include "job/stored_nest.h"
#include "base/base64.h"
#include "server/designs/files_work.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/renders/view_frame.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

using document::ValueTree;
using json = nlohmann::ordered_json;

// Held in function-local statics, the lock and the pause are built at first use, so a caller
// running during static initialisation still finds them ready.
std::mutex& save_pause_lock() {
  static std::mutex lock;
  return lock;
}
std::function<void()>& save_pause() {
  static std::function<void()> pause;
  return pause;
}

// The pause is copied under the lock but called outside it, so it may block for long, or call
// set_save_pause_for_tests itself, without a deadlock.
void run_save_pause() {
  std::function<void()> pause;
  {
    std::lock_guard guard(save_pause_lock());
    pause = save_pause();
  }
  if (pause) pause();
}

// The design's own file as last read or written, wherever the save goes: the
// store compares it only when the target is that file (by its place or its
// inode), and writes what it held that this version does not read into any
// target.
design::store::ReplaceGuard own_file_guard(DesignSession& session) {
  // Takes the session's lock itself, unlike build_cam_block and build_design_file_record, which
  // expect their caller to hold it.
  std::lock_guard lock(session.mutex);
  const DesignState& state = session.state;
  design::store::ReplaceGuard guard;
  guard.kept = state.file_kept;
  // A design with no file, or none whose identity is known, has nothing to compare the target
  // with; the guard then carries only the kept content.
  if (!state.file_path || !state.file_identity) return guard;
  guard.expected = state.file_identity;
  guard.location = state.file_location;
  guard.set_aside = state.file_set_aside;
  return guard;
}

}  // namespace

ApiError design_file_api_error(std::string_view prefix, std::string_view code, const EditFailure& failure) {
  if (failure.is_refusal())
    return api_error(code, std::string(prefix) + ": " + failure.message);
  return api_error_from_edit("invalid_request", failure);
}

ValueTree json_to_extra_value(const json& value) {
  switch (value.type()) {
    case json::value_t::boolean: return ValueTree::boolean(value.get<bool>());
    case json::value_t::number_integer: return ValueTree::integer(value.get<std::int64_t>());
    case json::value_t::number_unsigned: {
      const std::uint64_t number = value.get<std::uint64_t>();
      // The bound is tested before the cast: 9223372036854775807 stays an integer, while
      // 9223372036854775808 would turn negative in a signed type and so becomes a real, which may
      // round it.
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return ValueTree::integer(static_cast<std::int64_t>(number));
      return ValueTree::real(static_cast<double>(number));
    }
    case json::value_t::number_float: return ValueTree::real(value.get<double>());
    case json::value_t::string: return ValueTree::text(value.get<std::string>());
    case json::value_t::array: {
      ValueTree::List list;
      list.reserve(value.size());
      for (const json& element : value) list.push_back(json_to_extra_value(element));
      return ValueTree::list(std::move(list));
    }
    case json::value_t::object: {
      ValueTree::Map map;
      for (const auto& [key, member] : value.items()) map.insert_or_assign(key, json_to_extra_value(member));
      return ValueTree::map(std::move(map));
    }
    // Null, binary and discarded values have no case of their own and end as a default-built
    // value, which is how the conversion never fails.
    default: return ValueTree{};
  }
}

json extra_value_to_json(const ValueTree& value) {
  // Each alternative needs its own exact overload, because bool, int64 and double convert into one
  // another: without the bool one, a flag could come out as a number.
  struct Visit {
    json operator()(const ValueTree::Map& map) const {
      // Started as an object rather than a default json, so that an empty map comes out as {} and
      // not null; the list below does the same for [].
      json object = json::object();
      for (const auto& [key, member] : map) object[key] = extra_value_to_json(member);
      return object;
    }
    json operator()(const ValueTree::List& list) const {
      json array = json::array();
      for (const ValueTree& element : list) array.push_back(extra_value_to_json(element));
      return array;
    }
    json operator()(std::int64_t number) const { return number; }
    json operator()(double number) const { return std::isfinite(number) ? json(number) : json(nullptr); }
    json operator()(const std::string& text) const { return text; }
    json operator()(bool flag) const { return flag; }
    json operator()(ValueTree::Null) const { return nullptr; }
  };
  return std::visit(Visit{}, value.value);
}

document::OrderedMap<ValueTree> build_cam_block(const DesignState& state) {
  document::OrderedMap<ValueTree> block;
  block.insert_or_assign("cam", json_to_extra_value(cam_settings_to_value(effective_cam_settings(state))));
  return block;
}

EditResult<design::SessionDesign> build_design_file_record(const DesignState& state,
                                                           document::OrderedMap<ValueTree> cam_block) {
  // Resolved first, so a stock list that fails ends the build before any item is copied.
  KOLVO_TRY(std::vector<document::Stock> stocks, resolve_stock_list(state.stocks));
  design::SessionDesign record;
  record.stocks = std::move(stocks);
  record.items.reserve(state.items.size());
  // The file names a host by its place in the cut list.
  std::map<std::string_view, std::size_t> places;
  // The keys are views into the items' own ids, valid only while the state stays unchanged under
  // the caller's lock. emplace keeps the first place if an id appears twice. The map is filled
  // before the items are copied, so a host may also stand later in the list than the item fitted
  // in it.
  for (std::size_t place = 0; place < state.items.size(); ++place) places.emplace(state.items[place].id, place);
  for (const StoredItem& item : state.items) {
    record.items.push_back(item.body);
    if (!item.fits_in) continue;
    const auto host = places.find(*item.fits_in);
    // With ids a, b, c and c fitted in a, c's record gets fits_in 0. An id that names no item
    // leaves fits_in as the copied body had it.
    if (host != places.end()) record.items.back().fits_in = host->second;
  }
  if (state.manual_layout) record.layout = *state.manual_layout;
  record.retained_stock = state.file.retained_stock;
  record.retained_stocks = state.file.retained_stocks;
  record.kept_aside = state.file.kept_aside;
  record.unreadable = state.file.unreadable;
  // Other programs' extra values go back as they came; ours is replaced.
  record.extras = state.file.extras;
  // Must come after the extras are copied in: the other way round, the `cam` block read from the
  // file would overwrite the current settings.
  for (auto& [key, value] : cam_block) record.extras.insert_or_assign(key, std::move(value));
  // The layouts a nest from scratch would not give again. A stock whose nest
  // still runs (past the wait of answer_once_nests_landed) gives its last one, whose key
  // no longer holds where the edit changed its pieces; the open then nests it
  // afresh.
  std::map<std::string, job::StoredNest> kept_layouts;
  for (const auto& [stock, slot] : state.nest_slots) {
    // The finished result goes first; last_good stands in while there is none. A stock with
    // neither stores no layout.
    const NestedJob& nested = slot.result != nullptr ? slot.result : slot.last_good;
    if (nested == nullptr) continue;
    if (std::optional<job::StoredNest> kept = job::stored_nest_of(*nested))
      kept_layouts.insert_or_assign(stock, std::move(*kept));
  }
  if (!kept_layouts.empty())
    record.extras.insert_or_assign(std::string(job::kStoredNestBlock), job::stored_nests_value(kept_layouts));
  // Checked last, on the complete record, so that both the save and the diagnostics copy stop here
  // before a file is written.
  if (Status valid = design::check_session_design(record); !valid) return fail(invalid_from(valid.error()));
  return record;
}

EditResult<DesignFileCopy> copy_design_file(DesignSession& session) {
  std::lock_guard lock(session.mutex);
  const DesignState& state = session.state;
  KOLVO_TRY(design::SessionDesign record, build_design_file_record(state, build_cam_block(state)));
  return DesignFileCopy{std::move(record), state.revision};
}

namespace {

// One waiting write, shared by all its retries. The deadline is a fixed point in time, so looking
// again does not lengthen the wait, and the shared pointer keeps the session alive meanwhile.
struct PendingWrite {
  std::shared_ptr<DesignSession> session;
  std::function<service::Response()> write;
  std::chrono::steady_clock::time_point deadline;
};

// One look at the nests: it either runs the write now or registers itself to be called again at
// the next landing. The session's lock is released before the write runs, since the write takes
// that lock itself.
service::Response try_write(const std::shared_ptr<PendingWrite>& pending) {
  // At least this often a waiting write looks again (a stop closes the nest
  // threads without a landing).
  constexpr std::chrono::seconds kRecheck{1};
  DesignSession& session = *pending->session;
  std::uint64_t seen = 0;
  bool waiting = false;
  {
    std::lock_guard lock(session.mutex);
    // Read before the slots: a landing after it raises the count, so the
    // wait registered with it misses nothing.
    seen = session.landing.count();
    waiting = nests_under_way(session);
  }
  const auto now = std::chrono::steady_clock::now();
  // Past the deadline the write runs even with a nest still going; a wait of zero therefore writes
  // at once.
  if (!waiting || now >= pending->deadline) return pending->write();
  // Woken by a landing past `seen`, or by the time limit, whichever comes first. With a 5 second
  // wait and no landing, a look at 4.6 s sets the next for 5.0 s, not 5.6 s.
  return answer_at_next_landing(pending->session, seen, std::min(pending->deadline, now + kRecheck),
                                [pending] { return try_write(pending); });
}

}  // namespace

service::Response answer_once_nests_landed(std::shared_ptr<DesignSession> session,
                                           std::function<service::Response()> write, std::chrono::milliseconds wait) {
  // The first look happens in this call, so with no nest under way the write's answer is returned
  // directly.
  return try_write(std::make_shared<PendingWrite>(
      PendingWrite{std::move(session), std::move(write), std::chrono::steady_clock::now() + wait}));
}

std::function<void()> set_save_pause_for_tests(std::function<void()> pause) {
  std::lock_guard guard(save_pause_lock());
  // Swapping under the lock lets a test put the old pause back later. A save that has already
  // copied the old pause still runs it.
  return std::exchange(save_pause(), std::move(pause));
}

// Works in three steps: copy the record under the lock, write it with the lock free, then take the
// lock again to record the outcome. Edits may land during the write, and r0, the copied revision,
// is how the last step notices them.
Result<void, ApiError> write_design_file(const std::string& path, const design::Catalog& catalog,
                                         const std::shared_ptr<DesignSession>& session) {
  const std::string prefix = "failed to save design to " + files::shown_path(path);
  std::uint32_t r0 = 0;
  design::store::FileIdentity written_identity;
  {
    EditResult<DesignFileCopy> copy = copy_design_file(*session);
    if (!copy) return Unexpected<ApiError>{design_file_api_error(prefix, "not_saved", copy.error())};
    r0 = copy->revision;
    run_save_pause();
    // The guard is built here, after the pause, so it holds the file's identity as known just
    // before the write, not as it was when the record was copied.
    Status written = design::store::save_design_file(path, copy->record, catalog, own_file_guard(*session),
                                                     &written_identity);
    // The store's two special refusals get codes of their own and must be tested before the
    // general case, which would report them as "not_saved".
    if (!written && written.error().code == design::store::SAVE_FILE_CHANGED)
      return Unexpected<ApiError>{api_error("file_changed", prefix + ": " + written.error().message)};
    if (!written && written.error().code == design::store::SAVE_READ_ONLY)
      return Unexpected<ApiError>{api_error("read_only_file", prefix + ": " + written.error().message)};
    if (!written)
      return Unexpected<ApiError>{design_file_api_error(prefix, "not_saved", invalid_from(written.error()))};
  }

  // Read before the lock: where the file now stands, by its folder's device,
  // inode and name, however the path is spelt.
  const design::store::FileLocation location =
      design::store::file_location(path).value_or(design::store::FileLocation{});
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  // Saved again where it was last saved, with no edit since: nothing the
  // followers hold changed, so no new revision.
  const bool saved_there = state.saved_revision == state.revision && state.file_path &&
                           location.folder_inode != 0 && location == state.file_location;
  if (state.revision == r0 && state.rebuild_hold == 0 && !saved_there) {
    if (state.closed) return Unexpected<ApiError>{api_error_from_edit("invalid_request", EditFailure::design_closed())};
    if (EditResult<> committed = commit_rebuild(*session, state); !committed)
      return Unexpected<ApiError>{api_error_from_edit("invalid_request", committed.error())};
    // Read after the commit, which moves the revision on: if 7 becomes 8, saved_revision must be
    // 8. Set before the commit, it would stay 7 and the design would read unsaved.
    state.saved_revision = state.revision;
  } else if (!saved_there) {
    // If revision 7 was copied and an edit made it 8 during the write, the file holds 7; recording
    // 7 against 8 shows the design as unsaved.
    state.saved_revision = r0;
  }
  // Recorded in every case, even when the revision stays, because the write gave the file a new
  // identity. The next save's guard compares against it and would otherwise take our own write for
  // someone else's change.
  state.file_path = path;
  state.file_identity = written_identity;
  state.file_set_aside = {};
  state.file_location = location;
  return {};
}

Result<DesignFileAnswer, ApiError> write_diagnostics_file(const std::string& library, const design::Catalog& catalog,
                                                          const std::shared_ptr<DesignSession>& session) {
  Result<std::string> uuid = new_uuid_text();
  if (!uuid) return Unexpected<ApiError>{failed_task_error("could not retrieve random bytes for uuid: " + uuid.error().message)};
  const std::filesystem::path folder = std::filesystem::path(library).parent_path();
  // The fresh uuid keeps two copies made at the same time from writing to and removing each
  // other's file.
  const std::filesystem::path temporary = folder / ("report-" + *uuid + ".kolvo");

  // Gathering every failure into one result lets the removal below run on all paths; a direct
  // return from the function would leave the temporary file behind.
  Result<std::string, ApiError> bytes = [&]() -> Result<std::string, ApiError> {
    std::error_code error;
    // A library path without a folder part, such as "library.db", has an empty parent. There is
    // nothing to create then, and the temporary file goes into the working directory.
    if (!folder.empty()) {
      std::filesystem::create_directories(folder, error);
      if (error) return Unexpected<ApiError>{failed_task_error("cannot create " + folder.string() + ": " + error.message())};
    }
    EditResult<DesignFileCopy> copy = copy_design_file(*session);
    if (!copy) return Unexpected<ApiError>{api_error_from_edit("design_not_written", copy.error())};
    // The copy (the window's recovery copy among others) keeps what the
    // design's file held that this version does not read, as a save does.
    design::store::ReplaceGuard kept;
    // Only the kept content is taken over. The expected identity and location describe the
    // design's own file, and this target is a new one.
    kept.kept = own_file_guard(*session).kept;
    if (Status written = design::store::save_design_file(temporary.string(), copy->record, catalog, kept); !written)
      return Unexpected<ApiError>{api_error_from_edit("design_not_written", invalid_from(written.error()))};
    std::ifstream in(temporary, std::ios::binary);
    if (!in) return Unexpected<ApiError>{failed_task_error("cannot read " + temporary.string())};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Unexpected<ApiError>{failed_task_error("cannot read " + temporary.string())};
    return std::move(text).str();
  }();

  std::error_code removal;
  // remove gives false without an error when the file is not there, for instance after a write
  // that failed early. Either way it is only logged and the answer does not change.
  if (!std::filesystem::remove(temporary, removal) || removal) {
    log::warn("kolvo_server::designs::diagnostics",
              "cannot remove " + temporary.string() + ": " +
                  (removal ? removal.message() : std::string("No such file or directory")));
  }
  if (!bytes) return Unexpected<ApiError>{std::move(bytes.error())};

  DesignFileAnswer answer;
  {
    std::lock_guard lock(session->mutex);
    const std::optional<std::string>& file = session->state.file_path;
    const std::string name = file ? std::filesystem::path(*file).filename().string() : std::string();
    // File names on some systems are arbitrary bytes, while the JSON answer needs valid UTF-8. The
    // fallback name also covers a path with no last component, such as one ending in a slash.
    answer.file_name = name.empty() ? "design.kolvo" : unicode::lossy_utf8(name);
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
  answer.kolvo_base64 = kolvo::base64_encode(std::span<const std::uint8_t>(data, bytes->size()));
  return answer;
}

namespace {

// "+7", "007" and "7" are 7; anything else, or past 64 bits, is none.
std::optional<std::uint64_t> read_kept_aside_index(std::string_view text) {
  // Only one plus is dropped: "+" alone is then empty and gives none, and "++7" fails on its
  // second plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap silently. At 1844674407370955161
    // a next digit of 5 still passes and gives the 64-bit maximum, while 6 lowers the limit to
    // 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

Result<void, ApiError> remove_kept_aside(const std::shared_ptr<DesignSession>& session, std::string_view index) {
  const ApiError missing = api_error("not_found", "no kept-aside item " + std::string(index));
  const std::optional<std::uint64_t> place = read_kept_aside_index(index);
  if (!place) return Unexpected<ApiError>{missing};
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  // Compared under the lock, as the list may have changed since the request was sent, and before
  // the narrowing below: 4294967296 cast first would become 0 and name the first item.
  if (*place >= state.file.kept_aside.size()) return Unexpected<ApiError>{missing};
  const auto at = static_cast<std::uint32_t>(*place);
  EditResult<> edited = apply_checked_edit(session, state, [at](DesignState& design) -> EditResult<> {
    design.file.kept_aside.erase(design.file.kept_aside.begin() + at);
    // Notes on the removed item go before the others are renumbered. Removing item 1 drops its
    // notes and moves those of item 2 to 1; renumbered first, they would be dropped as well. Notes
    // tied to no item match neither step.
    std::erase_if(design.notes, [at](const design::store::RepairIssue& note) { return note.kept_aside == at; });
    for (design::store::RepairIssue& note : design.notes)
      if (note.kept_aside && *note.kept_aside > at) --*note.kept_aside;
    return {};
  });
  if (!edited) return Unexpected<ApiError>{api_error_from_edit("invalid_request", edited.error())};
  return {};
}

}  // namespace kolvo::server
