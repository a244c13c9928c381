#include "server/designs/frame/frame.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "design/item_check.h"
#include "document/settings/settings_validation.h"
#include "document/settings/stock_settings.h"
#include "mark/decal_art.h"
#include "mark/memo_cache.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/rebuild/rebuild.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/state/item_body.h"
#include "server/designs/stocks/design_stocks.h"

namespace kolvo::server {

namespace {

constexpr std::string_view kQueryRefusal = "Failed to deserialize query string: ";

// A request the frame cannot read answers the error body every other
// refusal has, its sentence the message.
service::Response plain_refusal(std::string text) {
  JsonAnswer answer = api_error_answer(api_error("invalid_request", std::move(text)));
  return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
}

// One pair's key or value of a URL-encoded query: "+" is a space, escapes
// decoded; none when an escape is malformed.
std::optional<std::string> form_decode(std::string_view text) {
  std::string spaced(text);
  for (char& c : spaced)
    if (c == '+') c = ' ';
  return service::percent_decode(spaced);
}

// Where UTF-8 first breaks: the length of the longest valid prefix, found by
// whole sequences (a lead byte and its continuation bytes), in one pass.
std::size_t valid_utf8_prefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size() || !unicode::is_valid_utf8(text.substr(at, length))) return at;
    at += length;
  }
  return at;
}

// A decal's kind and payload, as the art memos key what it draws: views into
// the state that holds the decal.
struct DrawnDecal {
  std::string_view kind;
  std::string_view payload;
  friend bool operator==(const DrawnDecal&, const DrawnDecal&) = default;
};

// Hashed from the kind, the length and the ends of the payload, so that an
// edit does not read every megabyte of every decal to hash it; payloads that
// share those are told apart by comparing them whole.
struct DrawnDecalHash {
  std::size_t operator()(const DrawnDecal& decal) const {
    constexpr std::size_t kEnd = 64;
    const std::string_view text = decal.payload;
    std::size_t seed = mark::hash_combine(std::hash<std::string_view>{}(decal.kind), text.size());
    seed = mark::hash_combine(seed, std::hash<std::string_view>{}(text.substr(0, kEnd)));
    if (text.size() > kEnd) seed = mark::hash_combine(seed, std::hash<std::string_view>{}(text.substr(text.size() - kEnd)));
    return seed;
  }
};

using DrawnDecals = std::unordered_set<DrawnDecal, DrawnDecalHash>;

DrawnDecals drawn_decals(const std::vector<StoredItem>& items) {
  DrawnDecals drawn;
  for (const StoredItem& item : items) {
    for (const document::Decal& decal : item.body.decals) drawn.insert({decal.kind, decal.payload});
  }
  return drawn;
}

// After an edit: the decoded art of every decal that went (its item or the
// decal removed, its payload replaced) is let go unless a decal the design
// still holds draws the same. The server holds one open design, so these are
// all the decals that could look it up again (a design replaced or closed
// lets its art go whole); letting go costs only a decode should the payload
// come back (an undo, a paste). Never fails the edit: a release that cannot
// be made (no memory for the sets) leaves the art to the memos' byte bounds.
void release_art_of_gone_decals(const DesignSnapshot& before, const DesignState& after) noexcept {
  try {
    DrawnDecals gone = drawn_decals(before.items);
    if (gone.empty()) return;
    for (const DrawnDecal& kept : drawn_decals(after.items)) gone.erase(kept);
    for (const DrawnDecal& decal : gone) mark::release_decal_art_of(decal.kind, decal.payload);
  } catch (...) {
  }
}

}  // namespace

service::Response error_response(ApiError error) {
  JsonAnswer answer = api_error_answer(std::move(error));
  return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
}

Result<std::shared_ptr<DesignSession>, ApiError> find_design(const AppState& state, std::string_view id) {
  std::shared_ptr<DesignSession> session = state.registry ? state.registry->find(id) : nullptr;
  if (session == nullptr) return Unexpected<ApiError>{api_error("not_found", "unknown design: " + std::string(id))};
  return session;
}

std::string path_param(const service::Request& request, std::string_view name) {
  const auto found = request.captures.find(name);
  return found == request.captures.end() ? std::string() : found->second;
}

namespace {

// Hands each pair of the URL-encoded query, decoded, to `visit` in order until
// it refuses; a malformed escape refuses the whole query.
std::optional<FrameRefusal> for_each_query_pair(
    std::string_view query, const std::function<std::optional<FrameRefusal>(std::string&, std::string&)>& visit) {
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    std::optional<std::string> key = form_decode(pair.substr(0, eq));
    std::optional<std::string> value =
        form_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key || !value) return plain_refusal(std::string(kQueryRefusal) + "invalid percent-encoding");
    if (std::optional<FrameRefusal> refused = visit(*key, *value)) return refused;
  }
  return std::nullopt;
}

FrameRefusal duplicate_field(std::string_view key) {
  return plain_refusal(std::string(kQueryRefusal) + "duplicate field `" + std::string(key) + "`");
}

}  // namespace

FrameResult<std::optional<std::string>> extract_query_text(const service::Request& request, std::string_view key) {
  std::optional<std::string> found;
  std::optional<FrameRefusal> refused =
      for_each_query_pair(request.query, [&](std::string& name, std::string& value) -> std::optional<FrameRefusal> {
        if (name != key) return std::nullopt;
        if (found) return duplicate_field(key);
        found = std::move(value);
        return std::nullopt;
      });
  if (refused) return Unexpected<FrameRefusal>{std::move(*refused)};
  return found;
}

FrameResult<bool> extract_boolean_query(const service::Request& request, std::string_view name) {
  std::optional<bool> given;
  std::optional<FrameRefusal> refused =
      for_each_query_pair(request.query, [&](std::string& key, std::string& value) -> std::optional<FrameRefusal> {
        if (key != name) return std::nullopt;
        if (given) return duplicate_field(name);
        if (value != "true" && value != "false")
          return plain_refusal(std::string(kQueryRefusal) + std::string(name) + " = '" + value +
                               "' is not `true` or `false`");
        given = value == "true";
        return std::nullopt;
      });
  if (refused) return Unexpected<FrameRefusal>{std::move(*refused)};
  return given.value_or(false);
}

FrameResult<bool> extract_compact_query(const service::Request& request) {
  return extract_boolean_query(request, "compact");
}

bool is_blank_body(std::string_view body) {
  if (!unicode::is_valid_utf8(body)) return false;
  for (char32_t c : unicode::decode_utf8(body))
    if (!unicode::is_white_space(c)) return false;
  return true;
}

FrameResult<std::string_view> read_body_string(const service::Request& request) {
  const std::string_view body = request.body;
  if (unicode::is_valid_utf8(body)) return body;
  const std::size_t at = valid_utf8_prefix(body);
  return Unexpected<FrameRefusal>{plain_refusal("Request body didn't contain valid UTF-8: invalid utf-8 sequence from index " +
                                                std::to_string(at))};
}

std::optional<ApiError> refuse_control_characters(std::string_view label, std::string_view path) {
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) continue;
    constexpr char kHex[] = "0123456789ABCDEF";
    const std::string code = {'0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
    return api_error("invalid_request",
                     std::string(label) + " holds the control character U+" + code + "; a path is plain text");
  }
  return std::nullopt;
}

ApiError api_error_from_edit(std::string_view invalid_code, const EditFailure& failure) {
  if (failure.cause == EditFailure::Cause::ServerStopping) return api_error("server_stopping", failure.message);
  switch (failure.kind) {
    case EditFailure::Kind::NotFound: return api_error("not_found", failure.message);
    case EditFailure::Kind::Invalid: return api_error(invalid_code, failure.message);
    case EditFailure::Kind::DesignClosed: return api_error("not_found", failure.text());
    case EditFailure::Kind::LayoutIncomplete: return api_error("layout_incomplete", failure.text());
    case EditFailure::Kind::InvalidPlacement: return api_error("invalid_placement", failure.message);
  }
  return api_error("internal", "internal server error");
}

namespace {

const StoredItem* item_before(const DesignSnapshot& before, const std::string& id) {
  for (const StoredItem& old : before.items)
    if (old.id == id) return &old;
  return nullptr;
}

// Only what an edit changed is checked: values a design file gave an item the
// edit left alone (a decal's text its renderer reads leniently) keep the item
// editable.
Status check_changed_item(const StoredItem* old, const StoredItem& item) {
  const bool same_values = old != nullptr && old->body.product == item.body.product &&
                           params_equal(old->body.params, item.body.params);
  if (!same_values) KOLVO_TRY_STATUS(design::check_item_values(item.body));
  for (const document::Decal& decal : item.body.decals) {
    if (old != nullptr && std::find(old->body.decals.begin(), old->body.decals.end(), decal) != old->body.decals.end())
      continue;
    KOLVO_TRY_STATUS(design::check_decal_fields(decal));
  }
  return ok();
}

}  // namespace

EditResult<> check_edited_values(const DesignSnapshot& before, const DesignState& after) {
  for (const StoredItem& item : after.items) {
    if (after.unbuildable_items.contains(item.id)) continue;
    if (Status valid = check_changed_item(item_before(before, item.id), item); !valid)
      return fail(invalid_from(valid.error()));
  }
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  Status valid = document::check_given_settings(schema->entries, params_to_map(after.stocks.default_params));
  for (std::size_t at = 0; valid && at < after.stocks.others.size(); ++at)
    valid = document::check_given_settings(schema->entries, after.stocks.others[at].params);
  if (!valid) return fail(invalid_from(valid.error()));
  return {};
}

EditResult<> apply_checked_edit(const std::shared_ptr<DesignSession>& session, DesignState& state,
                                const std::function<EditResult<>(DesignState&)>& apply, UnchangedEdit unchanged) {
  if (state.closed) return fail(EditFailure::design_closed());
  // The built parts are read by no edit and replaced whole by the rebuild,
  // so the snapshot takes them over rather than a deep copy of every piece
  // (its engraving and fills included, the most of a snapshot's cost); they
  // go back wherever the edit does not replace them: a rollback, or an edit
  // under a hold, which does not rebuild.
  PartList parts = std::exchange(state.parts, {});
  std::optional<DesignSnapshot> snapshot = clone_design_state(state);
  snapshot->parts = std::move(parts);
  try {
    EditResult<> changed = apply ? apply(state) : EditResult<>{};
    // A design already built whose content the edit left as it was: nothing
    // to build or announce, and followers keep the revision they have.
    const bool built = !state.nest_slots.empty();
    if (changed && unchanged == UnchangedEdit::Kept && built && !state.commit_owed &&
        same_design_content(*snapshot, state)) {
      state.parts = std::move(snapshot->parts);
      return {};
    }
    if (changed) changed = check_edited_values(*snapshot, state);
    if (changed) {
      const std::vector<mark_base::Settings> stocks = item_stock_params(state);
      changed = resolve_item_relations(state.items, stocks);
    }
    const bool rebuilds = state.rebuild_hold == 0;
    if (changed) changed = rebuild_and_start_nest(session, state, true);
    if (!changed) {
      assign_design_state(std::move(*snapshot), state);
      assert_invariants(state);
      return changed;
    }
    if (!rebuilds) state.parts = std::move(snapshot->parts);
    const DesignSnapshot before = std::move(*snapshot);
    snapshot.reset();
    // A design closed under the edit stays closed: nothing to put back.
    EditResult<> committed = commit_rebuild(*session, state);
    assert_invariants(state);
    release_art_of_gone_decals(before, state);
    return committed;
  } catch (...) {
    if (snapshot) assign_design_state(std::move(*snapshot), state);
    throw;
  }
}

Result<void, ApiError> apply_design_edit(const std::shared_ptr<DesignSession>& session, const DesignEdit& edit) {
  std::lock_guard lock(session->mutex);
  DesignState& state = session->state;
  const auto refuse = [&](const EditFailure& failure) -> Result<void, ApiError> {
    return Unexpected<ApiError>{api_error_from_edit(edit.invalid_code, failure)};
  };
  try {
    if (edit.check) {
      if (EditResult<> checked = edit.check(state); !checked) return refuse(checked.error());
    }
    if (EditResult<> edited = apply_checked_edit(session, state, edit.apply); !edited) return refuse(edited.error());
    return {};
  } catch (...) {
    // The snapshot, if one was taken, is back in place.
    return Unexpected<ApiError>{failed_task_error(panicked_task_description(edit.task, std::current_exception()))};
  }
}

service::Response run_design_edit(const AppState& state, std::string_view design_id, bool compact,
                                  std::uint16_t status, const DesignEdit& edit) {
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, design_id);
  if (!session) return error_response(std::move(session.error()));
  if (Result<void, ApiError> edited = apply_design_edit(*session, edit); !edited)
    return error_response(std::move(edited.error()));
  return design_response(**session, compact, status);
}

}  // namespace kolvo::server
