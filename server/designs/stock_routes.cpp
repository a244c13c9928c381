/*
 * Serves the HTTP routes that add, edit, move and remove a design's stocks, and those that list,
 * save and remove the stocks of a library file. The design handlers take the request apart, find
 * the session and answer with the design as it then stands. Changes to the stock list run as a
 * DesignEdit from stock_set_edit: one step computes a whole new StockSet from the current state, a
 * second puts it in place. Those edits start from stock_record and end in checked_stock_set, which
 * tests changed parameters against the items. Library changes instead hold a StockLibraryTurn
 * around their work on the file.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "base/log.h"
#include "base/unicode.h"
#include "api_model/json_value_reader.h"
#include "api_model/schema_check.h"
#include "document/settings/settings_json.h"
#include "design/session_design.h"
#include "document/settings/settings_validation.h"
#include "document/settings/stock_settings.h"
#include "design/stock_edits.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/design_routes.h"
#include "server/designs/edits/settings_rebuild.h"
#include "server/designs/frame/frame.h"
#include "server/designs/rebuild/stock_jobs.h"
#include "server/designs/stock_routes.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/stock_library/stock_library.h"

namespace kolvo::server {

namespace {

using json = nlohmann::ordered_json;
using api_model::FieldNeed;
using api_model::JsonReader;

// A JSON object, or the reader's invalid-type sentence.
Result<json> read_object(JsonReader& in) {
  // The kind is peeked at before anything is read, so a text or a list is refused by the reader
  // itself instead of being parsed as a value and rejected later.
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Object) return in.invalid_type("a map");
  return api_model::read_json_value(in);
}

// An empty optional means the request gave no patch, which set_stock refuses; an empty object is a
// patch that changes no key.
struct PatchBody {
  std::optional<json> patch;
};

// The spec is a function-local static, built on the first request and shared by later ones, so it
// must stay constant. The patch is Defaulted rather than required here, and set_stock tests for
// its absence itself.
const api_model::JsonRecordSpec<PatchBody>& patch_spec() {
  static const api_model::JsonRecordSpec<PatchBody> fields{
      "PatchRequest", {api_model::json_field("patch", FieldNeed::Defaulted, &PatchBody::patch,
                                             api_model::optional_form(read_object))}};
  return fields;
}

// Both members are optional and independent: a name alone renames the stock, a patch alone changes
// its settings. Keeping the patch absent rather than empty matters, because edit_design_stock
// checks the stock against its items only when one was given.
struct EditStockBody {
  std::optional<std::string> name;
  std::optional<json> patch;
};

const api_model::JsonRecordSpec<EditStockBody>& edit_stock_spec() {
  static const api_model::JsonRecordSpec<EditStockBody> fields{
      "EditStockRequest",
      {api_model::json_field("name", FieldNeed::Defaulted, &EditStockBody::name,
                             api_model::optional_form(api_model::read_text)),
       api_model::json_field("patch", FieldNeed::Defaulted, &EditStockBody::patch,
                             api_model::optional_form(read_object))}};
  return fields;
}


// The record reader accepts any mix of these members. That copy and library exclude each other,
// and that neither may be blank, is enforced in add_design_stock.
const api_model::JsonRecordSpec<AddStockRequest>& add_stock_spec() {
  static const api_model::JsonRecordSpec<AddStockRequest> fields{
      "AddStockRequest",
      {api_model::json_field("name", FieldNeed::Defaulted, &AddStockRequest::name,
                             api_model::optional_form(api_model::read_text)),
       api_model::json_field("params", FieldNeed::Defaulted, &AddStockRequest::params,
                             api_model::optional_form(read_object)),
       api_model::json_field("copy", FieldNeed::Defaulted, &AddStockRequest::copy,
                             api_model::optional_form(api_model::read_text)),
       api_model::json_field("library", FieldNeed::Defaulted, &AddStockRequest::library,
                             api_model::optional_form(api_model::read_text))}};
  return fields;
}

// The settings to save come from a design stock, from params, or from both, with params laid on
// top.
struct SaveLibraryBody {
  std::optional<std::string> design;
  std::optional<std::string> stock;
  std::optional<json> params;
};

// No member is required by the spec, since which ones are needed depends on the others;
// save_library_stock tests the combinations.
const api_model::JsonRecordSpec<SaveLibraryBody>& save_library_spec() {
  static const api_model::JsonRecordSpec<SaveLibraryBody> fields{
      "SaveLibraryStockRequest",
      {api_model::json_field("design", FieldNeed::Defaulted, &SaveLibraryBody::design,
                             api_model::optional_form(api_model::read_text)),
       api_model::json_field("stock", FieldNeed::Defaulted, &SaveLibraryBody::stock,
                             api_model::optional_form(api_model::read_text)),
       api_model::json_field("params", FieldNeed::Defaulted, &SaveLibraryBody::params,
                             api_model::optional_form(read_object))}};
  return fields;
}

// Accepts the full unsigned 64-bit range. The real upper bound is the number of stocks, which is
// known only when the move runs against the design's state.
Result<std::uint64_t> read_place(JsonReader& in) { return in.read_unsigned(UINT64_MAX, "usize"); }

struct MoveStockBody {
  std::optional<std::uint64_t> to;
};

// The place is optional in the spec so that move_stock can answer its absence with the same
// missing-member sentence it uses for a blank body.
const api_model::JsonRecordSpec<MoveStockBody>& move_stock_spec() {
  static const api_model::JsonRecordSpec<MoveStockBody> fields{
      "MoveStockRequest",
      {api_model::json_field("to", FieldNeed::Defaulted, &MoveStockBody::to,
                             api_model::optional_form(read_place))}};
  return fields;
}

// A stock's settings with a request's laid over them: each member given
// replaces its key, a null one takes it away.
json laid_over(json settings, const json& given) {
  // Given {"a": 1, "b": 2} as settings and {"a": null, "c": 3} on top, the result is {"b": 2, "c":
  // 3}. The merge is one level deep: an object or list value replaces the old one whole. Erasing a
  // key that is not there does nothing.
  for (const auto& [key, value] : given.items()) {
    if (value.is_null()) {
      settings.erase(key);
    } else {
      settings[key] = value;
    }
  }
  return settings;
}

// For refusals a handler words itself; failures that arrive as an ApiError go straight to
// error_response.
service::Response refusal(std::string_view code, std::string message) {
  return error_response(api_error(code, std::move(message)));
}

// The design's stocks as a checked design record: the stock list, and the
// item bodies the stock-list edits look at.
EditResult<design::SessionDesign> stock_record(const DesignState& state) {
  // The record first holds only the front stock, which relies on the resolved list having at least
  // one. The full list is then applied through apply_stock_edits, so it passes the same check as a
  // list changed by a request. The front is copied before the list is moved from.
  KOLVO_TRY(std::vector<document::Stock> stocks, resolve_stock_list(state.stocks));
  design::SessionDesign record;
  record.stocks = {stocks.front()};
  record.items.reserve(state.items.size());
  // The items are copied into the record because later steps, such as the search for items using a
  // stock, look at the record and not at the DesignState.
  for (const StoredItem& item : state.items) record.items.push_back(item.body);
  Result<design::SessionDesign> checked = design::apply_stock_edits(record, std::move(stocks));
  if (!checked) return fail(invalid_from(checked.error()));
  return std::move(*checked);
}

// Returns a pointer into the caller's vector, or null when no id matches. The vector must outlive
// the pointer and must not be changed while it is in use.
const document::Stock* find_stock(const std::vector<document::Stock>& stocks, std::string_view id) {
  const auto found = std::find_if(stocks.begin(), stocks.end(), [&](const document::Stock& s) { return s.id == id; });
  return found == stocks.end() ? nullptr : &*found;
}

// The stock set of a new list, after checking the stock whose parameters
// change: the default when its parameters differ from the design's, and
// `changed` (a stock given new parameters) against the items cut from it.
EditResult<StockSet> checked_stock_set(const DesignState& state, const std::vector<document::Stock>& stocks,
                                       const document::Stock* changed, const SectionValuesReader& machine) {
  // Two tests may run, for two different stocks. The default's runs whenever its parameters differ
  // from the present ones, whether by a patch or because another stock became the default. If the
  // new default has equal parameters, it is skipped.
  KOLVO_TRY(StockSet set, build_stock_set(stocks));
  if (!(set.default_params == state.stocks.default_params))
    KOLVO_TRY_STATUS(check_stock_params(state, stocks, set.default_id, set.default_params, machine));
  // A changed stock that is also the default was already covered by the comparison above, so it is
  // not checked twice. Callers that give no existing stock new parameters pass null.
  if (changed != nullptr && changed->id != set.default_id) {
    Result<document::SettingsSchema> schema = document::settings_schema();
    if (!schema) return fail(invalid_from(schema.error()));
    // The changed parameters are put in schema order before the check, since they come straight
    // from the list and not from the built set.
    KOLVO_TRY_STATUS(
        check_stock_params(state, stocks, changed->id, order_params_by_schema(changed->params, *schema), machine));
  }
  return set;
}

// The edit that gives the design a checked stock set, computed under the lock.
DesignEdit stock_set_edit(std::string task, std::string invalid_code,
                          std::function<EditResult<StockSet>(const DesignState&)> make) {
  // The two steps are separate function objects, so the computed set passes between them through a
  // shared optional. Any copy of the edit points to the same slot, which makes a DesignEdit good
  // for one run at a time.
  auto made = std::make_shared<std::optional<StockSet>>();
  return DesignEdit{
      std::move(task), std::move(invalid_code),
      [made, make = std::move(make)](const DesignState& state) -> EditResult<> {
        // A failure returns here with the state untouched and the slot not filled by this run.
        KOLVO_TRY(StockSet set, make(state));
        *made = std::move(set);
        return {};
      },
      [made](DesignState& state) -> EditResult<> {
        // Dereferences the optional without testing it, so this step may run only after the first
        // has succeeded. It moves the set out, so a second run needs the first step again.
        state.stocks = std::move(**made);
        return {};
      }};
}

// Builds, for labels A and B on a default stock labelled X, "A, B are cut from X, the default
// stock; put them on another stock first". A single label switches to "is" and "it". The list must
// not be empty, or the sentence has no subject; the caller tests that.
std::string items_message(const std::vector<std::string>& labels, const document::Stock& stock, bool is_default) {
  std::string text;
  for (std::size_t i = 0; i < labels.size(); ++i) text += (i == 0 ? "" : ", ") + labels[i];
  const bool one = labels.size() == 1;
  text += one ? " is" : " are";
  text += " cut from " + document::stock_label(stock);
  if (is_default) text += ", the default stock";
  text += one ? "; put it" : "; put them";
  return text + " on another stock first";
}

// The stock form as the JSON schema it is served as, read once.
const json& stock_form(const document::SettingsSchema& schema) {
  // Only the first call uses its schema argument; later calls get the form parsed then, whatever
  // they pass. This holds as long as every caller passes the same stock schema.
  static const json form = json::parse(document::to_json_schema(schema));
  return form;
}

// Stock settings a request gives, against the stock form: each value of its
// entry's kind, bounds and length as the form's schema says (a numeric text is
// no number, `true` no text). A key the form does not name is refused: a stock
// holds its form's settings only (a design file holding others still opens
// with them). A null member removes its key.
Status check_given_stock_values(const document::SettingsSchema& schema, const json& given) {
  // A value that is not an object passes untested, so this check does not replace read_object,
  // which is what holds request bodies to an object.
  if (!given.is_object()) return {};
  // Unknown keys are refused first, so that the message names the key. The form check then sees
  // the raw JSON, where a text "5" and the number 5 are still distinct, and only after it are the
  // values converted for the schema's own check.
  const json& form = stock_form(schema);
  for (const auto& [key, value] : given.items())
    if (!form["properties"].contains(key)) return fail("a stock has no setting \"" + key + "\"");
  KOLVO_TRY_STATUS(api_model::check_form_values(given, form));
  const mark_base::Settings values = json_params_to_map(given);
  return document::check_given_settings(schema.entries, values);
}

// For callers that have no schema at hand; a schema that cannot be read comes back as the same
// kind of failure as a bad value.
Status check_given_stock_values(const json& given) {
  KOLVO_TRY(const document::SettingsSchema schema, document::settings_schema());
  return check_given_stock_values(schema, given);
}

}  // namespace

// Lays three layers over each other: the stock defaults, the current settings, then the patch.
// Only the patch is held to the form's keys, so a setting the form does not name, already present
// in current, does not by itself fail the first check. The merged result is validated as a whole,
// since a patch that is fine alone must also fit the settings it joins.
EditResult<mark_base::Settings> patch_stock_params(const json& current, const json& patch) {
  Result<document::SettingsSchema> schema = document::settings_schema();
  if (!schema) return fail(invalid_from(schema.error()));
  if (Status given = check_given_stock_values(*schema, patch); !given) return fail(invalid_from(given.error()));
  json merged = param_map_to_json(document::stock_default_settings());
  for (const json* layer : {&current, &patch}) {
    // Later layers win: with a default of 3, a current value of 5 and a patch of 7, the key ends
    // as 7. A null in the patch overwrites the default too, so the default does not come back at
    // this point.
    for (const auto& [key, value] : layer->items()) merged[key] = value;
  }
  mark_base::Settings params = json_params_to_map(merged);
  if (Status valid = document::validate_settings(schema->entries, params); !valid)
    return fail(invalid_from(valid.error()));
  return params;
}

// Changes settings through rebuild_session_with_settings instead of a stock-list edit. The patch
// is checked before the design is looked up, so a bad patch is refused even when the id names no
// design.
service::Response set_stock(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  // The error of a FrameResult is already a response and is returned as it is; an ApiError has to
  // go through error_response first.
  if (!compact) return std::move(compact.error());
  FrameResult<PatchBody> body = read_request_record(request, patch_spec(), BlankBody::Refused,
                                                        api_model::missing_member_sentence("patch"));
  if (!body) return std::move(body.error());
  if (!body->patch) return refusal("invalid_request", api_model::missing_member_sentence("patch"));
  if (Status given = check_given_stock_values(*body->patch); !given)
    return refusal("invalid_params", given.error().message);
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  if (EditResult<> done = rebuild_session_with_settings(*session, *body->patch); !done)
    return error_response(api_error_from_edit("invalid_params", done.error()));
  return design_response(**session, *compact, 200);
}

// Tests the edit twice: once on a copied list for an early answer, and once inside the edit on the
// state it will change. Only the second result is kept, so a stock removed in between is still
// reported as not found.
Result<void, ApiError> edit_design_stock(const std::shared_ptr<DesignSession>& session, const std::string& stock_id,
                                         const std::optional<std::string>& name, const std::optional<json>& patch) {
  // The early 400 on a copy of the list read now; the edit merges again under
  // its own lock, so a patch committed in between is not lost.
  const auto patched = [&](const std::vector<document::Stock>& stocks) -> EditResult<document::Stock> {
    // Shared by both passes. It patches a copy, so the list passed in stays unchanged, and without
    // a patch it amounts to a test that the stock exists.
    const document::Stock* stock = find_stock(stocks, stock_id);
    if (stock == nullptr) return fail(EditFailure::not_found("no stock " + stock_id));
    document::Stock edited = *stock;
    if (patch) {
      KOLVO_TRY(edited.params, patch_stock_params(param_map_to_json(stock->params), *patch));
    }
    return edited;
  };
  {
    // The lock covers only the resolving of the list. Merging and validating the patch happen
    // after the unlock, on the copy, so they do not hold up other users of the session.
    std::unique_lock lock(session->mutex);
    EditResult<std::vector<document::Stock>> stocks = resolve_stock_list(session->state.stocks);
    lock.unlock();
    // A list that could not be resolved is turned into the same result type, so one test below
    // answers both failures.
    EditResult<document::Stock> early = stocks ? patched(*stocks) : EditResult<document::Stock>(fail(stocks.error()));
    if (!early) return Unexpected<ApiError>{api_error_from_edit("invalid_params", early.error())};
  }
  const auto edit = [&](const DesignState& design) -> EditResult<StockSet> {
    KOLVO_TRY(design::SessionDesign record, stock_record(design));
    KOLVO_TRY(document::Stock stock, patched(record.stocks));
    // Parameters are handed on only when a patch was given. For a rename they stay empty, which
    // tells edit_stock to take no new settings and leaves changed null further down.
    std::optional<mark_base::Settings> params;
    if (patch) params = stock.params;
    Result<design::SessionDesign> edited = design::edit_stock(record, stock_id, name, std::move(params));
    if (!edited) return fail(invalid_from(edited.error()));
    // Looked up again in the edited list, because the check needs the stock as it will be stored.
    // The pointer reaches into edited, which lives until the check returns.
    const document::Stock* changed = patch ? find_stock(edited->stocks, stock_id) : nullptr;
    return checked_stock_set(design, edited->stocks, changed, session->readers.machine);
  };
  return apply_design_edit(session, stock_set_edit("setDesignStock", "invalid_params", edit));
}

// The lambda holds references to the arguments and the session, so the edit has to finish before
// this function returns. Refusals go from the most basic to the most specific: no such stock, the
// only stock, then a stock that items still use.
Result<void, ApiError> remove_design_stock(const std::shared_ptr<DesignSession>& session, const std::string& stock_id) {
  return apply_design_edit(
      session, stock_set_edit("removeStock", "invalid_request", [&](const DesignState& design) -> EditResult<StockSet> {
        KOLVO_TRY(design::SessionDesign record, stock_record(design));
        const auto found = std::find_if(record.stocks.begin(), record.stocks.end(),
                                        [&](const document::Stock& s) { return s.id == stock_id; });
        if (found == record.stocks.end()) return fail(EditFailure::not_found("no stock " + stock_id));
        // A design keeps at least one stock; without this test stock_record could later meet an
        // empty list, whose front it reads.
        if (record.stocks.size() == 1)
          return fail(EditFailure::invalid(document::stock_label(*found) + " is the design's only stock"));
        // Items are not moved to another stock on their own; the labels of those in the way go
        // into the message so the user can move them first.
        const std::vector<std::string> labels = design::items_using_stock(record, stock_id);
        if (!labels.empty())
          return fail(EditFailure::invalid(items_message(labels, *found, found == record.stocks.begin())));
        std::vector<document::Stock> remaining = record.stocks;
        // The iterator belongs to record.stocks and cannot be used on the copy, so it is turned
        // into an offset: a stock found at place 1 is erased at remaining.begin() + 1.
        remaining.erase(remaining.begin() + (found - record.stocks.begin()));
        Result<design::SessionDesign> checked = design::apply_stock_edits(record, remaining);
        if (!checked) return fail(invalid_from(checked.error()));
        // No stock got new parameters, but removing the first one can bring another default, which
        // is compared inside.
        return checked_stock_set(design, checked->stocks, nullptr, session->readers.machine);
      }));
}

// Used both for a plain new stock and for one taken from the library. An empty current layer means
// that settings missing from params come from the stock defaults.
Result<void, ApiError> append_new_stock(const std::shared_ptr<DesignSession>& session, const std::string& name,
                                        const json& params) {
  // Checked before the design's lock is taken.
  EditResult<mark_base::Settings> checked_params = patch_stock_params(json::object(), params);
  if (!checked_params) return Unexpected<ApiError>{api_error_from_edit("invalid_params", checked_params.error())};
  return apply_design_edit(
      session, stock_set_edit("addStock", "invalid_params", [&](const DesignState& design) -> EditResult<StockSet> {
        KOLVO_TRY(design::SessionDesign record, stock_record(design));
        std::vector<document::Stock> stocks = record.stocks;
        // The id is chosen inside the edit, from the list being changed, so that stocks added by
        // an earlier edit are taken into account. Choosing it outside could give two additions the
        // same id.
        Result<document::Stock> made = design::make_stock(design::next_stock_id(stocks), name, *checked_params);
        if (!made) return fail(invalid_from(made.error()));
        stocks.push_back(std::move(*made));
        Result<design::SessionDesign> checked = design::apply_stock_edits(record, stocks);
        if (!checked) return fail(invalid_from(checked.error()));
        return checked_stock_set(design, checked->stocks, nullptr, session->readers.machine);
      }));
}

// Picks one of three sources: a stock of this design, a library stock, or the defaults. The
// requested params are laid over whichever it is. Contradictory or blank sources are refused
// before any lock is taken or file is read.
Result<void, ApiError> add_design_stock(const std::shared_ptr<DesignSession>& session, const AddStockRequest& request,
                                        const std::string& library_path) {
  const auto refused = [](std::string message) {
    return Unexpected<ApiError>{api_error("invalid_request", std::move(message))};
  };
  if (request.copy && request.library)
    return refused("copy and library name two stocks to start from; give one of them");
  if (request.copy && unicode::trim_white_space(*request.copy).empty())
    return refused("copy is blank: give the id of the design stock to copy");
  if (request.library && unicode::trim_white_space(*request.library).empty())
    return refused("library is blank: give the name of the library stock to copy");
  const json over = request.params.value_or(json::object());
  if (request.copy) {
    const std::string& source_id = *request.copy;
    // The copy is read inside the edit, so it takes the source's settings as they are at that
    // moment and not as they were when the request came in.
    return apply_design_edit(
        session, stock_set_edit("addStock", "invalid_params", [&](const DesignState& design) -> EditResult<StockSet> {
          KOLVO_TRY(design::SessionDesign record, stock_record(design));
          std::vector<document::Stock> stocks = record.stocks;
          const auto source = std::find_if(stocks.begin(), stocks.end(),
                                           [&](const document::Stock& s) { return s.id == source_id; });
          // An unknown source is an invalid request here, unlike an unknown stock in a path, which
          // is not found.
          if (source == stocks.end()) return fail(EditFailure::invalid("no stock " + source_id));
          document::Stock made = *source;
          made.id = design::next_stock_id(stocks);
          // Without params the source's settings are copied as they stand and skip
          // patch_stock_params, so no defaults are filled in.
          if (request.params) {
            KOLVO_TRY(made.params, patch_stock_params(param_map_to_json(source->params), over));
          }
          // A source named "Oak" gives "Oak (copy)"; an unnamed one uses its display name, built
          // from its settings. This must be worked out before the insert below, which invalidates
          // source.
          const std::string base = source->name.empty() ? document::stock_display_name(source->params) : source->name;
          made = design::rename_stock(std::move(made), request.name.value_or(base + " (copy)"));
          // The copy goes directly after its source and never in front of it, so copying does not
          // change which stock is first.
          stocks.insert(source + 1, std::move(made));
          Result<design::SessionDesign> checked = design::apply_stock_edits(record, stocks);
          if (!checked) return fail(invalid_from(checked.error()));
          return checked_stock_set(design, checked->stocks, nullptr, session->readers.machine);
        }));
  }
  if (request.library) {
    // Only read, and before the design's lock is taken.
    Result<StockLibrary, ApiError> library = read_stock_library(library_path);
    if (!library) return Unexpected<ApiError>{std::move(library.error())};
    // The pointer reaches into library->stocks, so library has to stay alive until the name and
    // params have been read.
    const LibraryStock* kept = find_library_stock(library->stocks, *request.library);
    if (kept == nullptr) return Unexpected<ApiError>{api_error("not_found", "no library stock " + *request.library)};
    // A null in the request erases the library's value before append_new_stock merges, so the
    // stock default fills that key again. Library params that are not an object count as empty.
    json params = laid_over(kept->params.is_object() ? kept->params : json::object(), over);
    // The name falls back only when none was given; an empty text in the request is a given name
    // and is passed on.
    return append_new_stock(session, request.name.value_or(kept->name), params);
  }
  // With no source and no params this adds a stock with an empty name and the default settings.
  return append_new_stock(session, request.name.value_or(""), over);
}

// The query and body are read before the design is looked up, so a malformed request gets its own
// error even for an unknown design id.
service::Response set_design_stock(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<EditStockBody> body = read_request_record(request, edit_stock_spec());
  if (!body) return std::move(body.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  const std::string stock_id = path_param(request, "stock");
  if (Result<void, ApiError> edited = edit_design_stock(*session, stock_id, body->name, body->patch); !edited)
    return error_response(std::move(edited.error()));
  return design_response(**session, *compact, 200);
}

// Answers 200 with the design left after the removal, not an empty 204 as the library route does,
// so the client sees the remaining stocks.
service::Response remove_stock(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  if (Result<void, ApiError> removed = remove_design_stock(*session, path_param(request, "stock")); !removed)
    return error_response(std::move(removed.error()));
  return design_response(**session, *compact, 200);
}

// Changes only the order of the list. The order carries meaning, though: items_message is told
// that the first stock is the default, so a move to or from place 0 can change what items are cut
// from.
service::Response move_stock(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  const std::string stock_id = path_param(request, "stock");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<MoveStockBody> body = read_request_record(request, move_stock_spec(), BlankBody::Refused,
                                                            api_model::missing_member_sentence("to"));
  if (!body) return std::move(body.error());
  if (!body->to) return refusal("invalid_request", api_model::missing_member_sentence("to"));
  const std::uint64_t to = *body->to;
  // The reader of the design's machine settings, for the new default's
  // check; a design not found is answered by the edit's run.
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  // The reader is copied out because the edit's lambda refers to it while run_design_edit looks
  // the design up again by id. When the lookup here failed, an empty reader stands in and the
  // error is left for that second lookup.
  const SectionValuesReader machine = session ? (*session)->readers.machine : SectionValuesReader();
  // The lambda refers to locals of this function: to, stock_id and machine must stay alive until
  // run_design_edit returns.
  const DesignEdit edit = stock_set_edit(
      "moveStock", "invalid_request", [&](const DesignState& design) -> EditResult<StockSet> {
        KOLVO_TRY(design::SessionDesign record, stock_record(design));
        std::vector<document::Stock> stocks = record.stocks;
        const auto found = std::find_if(stocks.begin(), stocks.end(),
                                        [&](const document::Stock& s) { return s.id == stock_id; });
        if (found == stocks.end()) return fail(EditFailure::not_found("no stock " + stock_id));
        // The place is where the stock ends up, counted in the finished list. With 3 stocks, 0 to
        // 2 are valid and 3 is refused.
        if (to >= stocks.size())
          return fail(EditFailure::invalid("to = " + std::to_string(to) + " is past the design's " +
                                           std::to_string(stocks.size()) + " stocks: give a place from 0 to " +
                                           std::to_string(stocks.size() - 1)));
        // The stock is taken out first and then put back, so later places shift down by one.
        // Moving A in A, B, C to 2 leaves B, C, and inserting at 2, now the end, gives B, C, A.
        // The range test above keeps that position within the shortened list.
        document::Stock moved = std::move(*found);
        stocks.erase(found);
        stocks.insert(stocks.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
        Result<design::SessionDesign> checked = design::apply_stock_edits(record, stocks);
        if (!checked) return fail(invalid_from(checked.error()));
        // The new default is checked against every item it now carries.
        return checked_stock_set(design, checked->stocks, nullptr, machine);
      });
  return run_design_edit(state, id, *compact, 200, edit);
}

// The library path is worked out here and passed along, so add_design_stock needs no AppState.
// Success answers 201, unlike the other stock changes.
service::Response add_stock(const AppState& state, service::Request& request) {
  const std::string id = path_param(request, "id");
  FrameResult<bool> compact = extract_compact_query(request);
  if (!compact) return std::move(compact.error());
  FrameResult<AddStockRequest> body = read_request_record(request, add_stock_spec());
  if (!body) return std::move(body.error());
  Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, id);
  if (!session) return error_response(std::move(session.error()));
  if (Result<void, ApiError> added = add_design_stock(*session, *body, stock_library_path_for(state.library)); !added)
    return error_response(std::move(added.error()));
  return design_response(**session, *compact, 201);
}

// A library that is only partly readable still gives a list: unread parts go to the log and do not
// fail the request.
service::Response list_library_stocks(const AppState& state) {
  Result<StockLibrary, ApiError> library = read_stock_library(stock_library_path_for(state.library));
  if (!library) return error_response(std::move(library.error()));
  // What cannot be read is named in the open design's warnings; the list
  // holds the rest.
  for (const std::string& unread : library->unread) log::warn("kolvo_server::stock_library", "The stock library is read without " + unread);
  // Starts as an explicit array, so an empty library is served as [] and not as null.
  json list = json::array();
  for (const LibraryStock& stock : library->stocks) list.push_back(json{{"name", stock.name}, {"params", stock.params}});
  Result<std::string> text = api_model::json_value_text(list);
  if (!text) return error_response(failed_task_error(text.error().message));
  return service::Response::with_body(200, JsonAnswer::content_type, std::move(*text));
}

// Stores settings under the name in the path. All tests of the name, the body and the settings
// come before the library is opened, so a refused request leaves the file alone. The answer
// returns the params after merging, which may differ from those sent.
service::Response save_library_stock(const AppState& state, service::Request& request) {
  const std::string name = path_param(request, "name");
  if (unicode::trim_white_space(name).empty())
    return refusal("invalid_request", "the library stock's name is blank: name it in the path, /stock-library/{name}");
  // The name comes from the path, past the body's string cap: it is held to
  // the same cap as every other name a request gives.
  if (const std::size_t length = unicode::decode_utf8(name).size(); length > api_model::kRequestTextChars) {
    return refusal("invalid_request", "a library stock's name holds " + std::to_string(length) +
                                          " characters, more than the " + std::to_string(api_model::kRequestTextChars) +
                                          " a name may hold");
  }
  // A library stock's name is listed and chosen on one line.
  if (std::optional<std::string> refused = api_model::one_line_refusal("the library stock's name", name))
    return refusal("invalid_request", std::move(*refused));
  FrameResult<SaveLibraryBody> body = read_request_record(request, save_library_spec());
  if (!body) return std::move(body.error());
  // One whole source: a design stock names both its design and its stock.
  if (body->design && !body->stock)
    return refusal("invalid_request", "stock is missing: a design stock is named by design and stock together");
  if (body->stock && !body->design)
    return refusal("invalid_request", "design is missing: a design stock is named by design and stock together");
  // The two tests above leave design and stock either both given or both absent, so testing design
  // alone is enough here.
  if (!body->design && !body->params)
    return refusal("invalid_request", "the body names no settings to keep: give design and stock, or params");
  // Only the values the request gives are tested against the form; those read from a design stock
  // are taken as they are.
  if (body->params) {
    if (Status given = check_given_stock_values(*body->params); !given)
      return refusal("invalid_params", given.error().message);
  }
  json params = json::object();
  if (body->design && body->stock) {
    Result<std::shared_ptr<DesignSession>, ApiError> session = find_design(state, *body->design);
    if (!session) return error_response(std::move(session.error()));
    // Held just long enough to copy the list out. The search and the merge work on the copy, and
    // the session's lock is not held while the library file is read and written.
    std::unique_lock lock((*session)->mutex);
    EditResult<std::vector<document::Stock>> stocks = resolve_stock_list((*session)->state.stocks);
    lock.unlock();
    if (!stocks) return error_response(api_error_from_edit("invalid_request", stocks.error()));
    const document::Stock* stock = find_stock(*stocks, *body->stock);
    if (stock == nullptr) return refusal("not_found", "unknown stock: " + *body->stock);
    params = param_map_to_json(stock->params);
    // The params given are laid over the design stock's.
    if (body->params) params = laid_over(std::move(params), *body->params);
  } else {
    params = *body->params;
  }
  const std::string path = stock_library_path_for(state.library);
  {
    // The turn is taken before loading and kept until the save is done, so two requests taking
    // turns on this path cannot both start from the same old list and lose one of the changes. The
    // block ends it before the answer is built.
    StockLibraryTurn turn(path);
    Result<std::vector<LibraryStock>, ApiError> stocks = load_stock_library(path);
    if (!stocks) return error_response(std::move(stocks.error()));
    keep_library_stock(*stocks, name, params);
    if (Result<void, ApiError> saved = save_stock_library(path, *stocks, &turn); !saved)
      return error_response(std::move(saved.error()));
  }
  // Built from the local params, so the library need not be read again to answer.
  Result<std::string> text = api_model::json_value_text(json{{"name", name}, {"params", params}});
  if (!text) return error_response(failed_task_error(text.error().message));
  return service::Response::with_body(200, JsonAnswer::content_type, std::move(*text));
}

service::Response remove_library_stock(const AppState& state, service::Request& request) {
  const std::string path = stock_library_path_for(state.library);
  // Taken before the call and handed in by pointer, so the removal runs within this turn. The call
  // is to the overload that works on the path, not to this handler.
  StockLibraryTurn turn(path);
  if (Result<void, ApiError> removed = remove_library_stock(path, path_param(request, "name"), &turn); !removed)
    return error_response(std::move(removed.error()));
  return service::Response::empty(204);
}

// Each handler captures its own copy of the AppState, so the table may outlive the reference
// passed in. The set_stock handler is not among these routes.
RouteTable stocks_routes(const AppState& state) {
  RouteTable table;
  table.add("POST", "/designs/{id}/stocks", "addStock", BodyKind::record,
            [state](service::Request& request) { return add_stock(state, request); });
  table.add("PATCH", "/designs/{id}/stocks/{stock}", "setDesignStock", BodyKind::record,
            [state](service::Request& request) { return set_design_stock(state, request); });
  table.add("DELETE", "/designs/{id}/stocks/{stock}", "removeStock", BodyKind::none,
            [state](service::Request& request) { return remove_stock(state, request); });
  // A move has its own path and is a POST, since PATCH on the stock itself takes only a name and a
  // patch.
  table.add("POST", "/designs/{id}/stocks/{stock}/move", "moveStock", BodyKind::record,
            [state](service::Request& request) { return move_stock(state, request); });
  table.add("GET", "/stock-library", "listLibraryStocks", BodyKind::none,
            [state](service::Request&) { return list_library_stocks(state); });
  table.add("PUT", "/stock-library/{name}", "saveLibraryStock", BodyKind::record,
            [state](service::Request& request) { return save_library_stock(state, request); });
  table.add("DELETE", "/stock-library/{name}", "removeLibraryStock", BodyKind::none,
            [state](service::Request& request) { return remove_library_stock(state, request); });
  return table;
}

}  // namespace kolvo::server
