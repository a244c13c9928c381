/*
 * Builds the answer for a whole design and serialises it. design_response takes the session's
 * shared lock, copies the state into a DesignView, releases the lock, and only then turns the view
 * into JSON text. Items are viewed in parallel, and what a product says of its settings comes from
 * a process-wide memo where it can be reused. The text is made directly by write_design, or for
 * the compact answer through design_to_value, whose long strings are shortened before writing. The
 * two must keep the same members in the same order.
 */
#include "server/designs/answers/design_view.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "api_model/cam_settings_writer.h"
#include "base/float_text.h"
#include "base/log.h"
#include "base/memo_bounds.h"
#include "base/parallel_map.h"
#include "base/saturate.h"
#include "base/unicode.h"
#include "design/item_check.h"
#include "document/settings/settings_validation.h"
#include "document/settings/stock_settings.h"
#include "job/board_fit.h"
#include "job/piece_cache.h"
#include "job/product_memo.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/relations/item_relations.h"
#include "server/designs/stocks/design_stocks.h"
#include "server/error/api_error.h"

namespace kolvo::server {

using nlohmann::ordered_json;
namespace aj = api_model;

namespace {

constexpr std::string_view kErrorLogTarget = "kolvo_server::error";

// A count or revision too large for the answer's 32-bit field stays at the top of the range
// instead of wrapping to a negative number: 3000000000 becomes 2147483647.
std::int32_t saturated_i32(std::uint64_t value) { return saturating_narrow<std::int32_t>(value); }

// The item's parameters: the keys its product's item form lists first, in
// the form's order, then the rest in key order (all of them so when the
// product has no form).
ordered_json item_params_json(const design::JobItem& body) {
  if (body.product != nullptr) {
    Result<std::shared_ptr<const product::SettingsSchema>> schema = body.product->item_settings_schema();
    // A form that cannot be had, or a product that gives none, is not an error here; the
    // parameters fall through to plain key order and are still all sent.
    if (schema && *schema != nullptr) return param_set_to_json(order_params_by_schema(body.params, **schema));
  }
  return param_map_to_json(body.params);
}

// One item's entry of item_stock_params, by the same rule.
mark_base::Settings item_stock_map(const DesignState& state, const StoredItem& item) {
  // A stock name that the design's list no longer resolves is treated like no name at all: the
  // item is worked out on the default stock.
  if (item.body.stock) {
    if (std::optional<document::ParamSet> named = stock_params_by_name(state.stocks, *item.body.stock))
      return params_to_map(*named);
  }
  return params_to_map(state.stocks.default_params);
}

// The ids of the items something is fitted into, found once per answer: asked
// of every item in turn, a search of all items would square their number.
using HostIds = std::unordered_set<std::string_view>;

// The set holds views into the items' own fits_in strings, so it must not outlive the state or be
// used after the items change. Several items fitted into one box leave a single entry.
HostIds host_ids(const DesignState& state) {
  HostIds hosts;
  for (const StoredItem& item : state.items)
    if (item.fits_in) hosts.insert(*item.fits_in);
  return hosts;
}

// The warning of a box whose stacked trays stand taller than its room.
std::optional<std::string> room_warning(const DesignState& state, std::size_t position, const mark_base::Settings& stock,
                                        const HostIds& hosts) {
  // Leaves before the costlier questions for an item that nothing is fitted into.
  if (!hosts.contains(state.items[position].id)) return std::nullopt;
  // A box whose room cannot be worked out gets no warning, since there is no height to compare
  // with.
  EditResult<BoxRoom> room = box_room(state.items[position], stock);
  if (!room) return std::nullopt;
  const double stack = stack_height(state.items, state.items[position].id);
  // A seat, when the box has one, limits the stack instead of the full height, and the wording of
  // the message follows the same choice. With a seat at 55 and trays standing 62, the text says 62
  // mm tall, more than the 55 mm under its lid.
  const double available = room->seat ? *room->seat : room->height;
  if (available >= stack) return std::nullopt;  // a NaN room warns too
  const char* place = room->seat ? "under its lid" : "inside it";
  return "the trays fitted to it stand " + format_fixed(stack, 0) + " mm tall, more than the " +
         format_fixed(available, 0) + " mm " + place + "; make them lower or the box taller";
}

// What an item's product says of its settings in the answer: the same for
// every answer until the item, its stock or its product changes, so kept per
// product and settings (job/product_memo.h) instead of asked of the product
// on every read.
struct ProductFacts {
  std::vector<Readout> readouts;
  std::vector<std::string> warnings;
  bool room = false;
};

// The size handed to the memo with a kept entry: the struct, each row or warning object and the
// characters in them. A new field of ProductFacts that owns memory has to be added here, or the
// memo will count its entries too small.
std::size_t facts_bytes(const ProductFacts& facts) {
  std::size_t bytes = sizeof(ProductFacts);
  for (const Readout& row : facts.readouts) bytes += sizeof(row) + row.label.size() + row.value.size();
  for (const std::string& warning : facts.warnings) bytes += sizeof(warning) + warning.size();
  return bytes;
}

// One memo serves all designs and threads. It is allocated on first use, which the language runs
// once even if several item threads arrive together, and it is never destroyed, so a thread still
// reading at exit does not find it gone.
job::ProductMemo<ProductFacts>& facts_memo() {
  static auto* memo = new job::ProductMemo<ProductFacts>(kItemMemoEntries, std::size_t{16} << 20);  // read up to exit
  return *memo;
}

// Needs a product that is not null. Looks in the memo first and otherwise asks the product for
// readouts, warnings, board fit and inside size, each on its own: a question that fails leaves its
// part empty and the others still count.
ProductFacts product_facts(const std::shared_ptr<const product::Product>& product, const mark_base::Settings& stock,
                           const design::JobItem& body) {
  const mark_base::Settings merged = mark_base::merge_settings(stock, body.params);
  // The facts are kept by the merged values; the board's warnings read the
  // stock's own, which an item's parameter of a stock key's name (a pegboard's
  // BORDER_LEFT) hides from them.
  const bool shadows_stock = std::any_of(body.params.values().begin(), body.params.values().end(), [&](const auto& entry) {
    // Only a differing value shadows. With a stock BORDER_LEFT of 10, an item parameter of 10 is
    // harmless, but 12 is not: stocks with 10 and 15 would then both merge to 12 and share one
    // memo entry, although their board warnings can differ.
    const auto own = stock.values().find(entry.first);
    return own != stock.values().end() && !(own->second == entry.second);
  });
  // Guards both the lookup and the store below; settings that carry a read_keys pointer pass by
  // the memo as well and are worked out on each call.
  const bool keepable = merged.read_keys() == nullptr && !shadows_stock;
  if (keepable) {
    // The order is part of the key because it goes into the settings that the warnings are asked
    // with, while the merged values do not contain it.
    if (std::optional<ProductFacts> kept = facts_memo().find(product, merged.values(), body.order)) return *kept;
  }
  ProductFacts facts;
  if (auto rows = product->readouts(merged)) {
    facts.readouts.reserve(rows->size());
    for (product::ReadoutRow& row : *rows) facts.readouts.push_back({std::move(row.label), std::move(row.text)});
  }
  // The same store the nest's job warnings read.
  const mark_base::Settings ordered = design::order_settings(stock, body.params, body.order);
  Result<std::vector<std::string>> warnings = job::kept_product_warnings(product, ordered);
  if (warnings) facts.warnings = std::move(*warnings);
  // And what a board of the item's own says of its pieces (its marks and
  // pins), each once: the board is the stock's alone, the item's parameters
  // shadowing none of its keys.
  if (auto pieces = job::shared_product_pieces(product, ordered)) {
    // Built with empty item parameters on purpose: passing body.params here would let a shadowing
    // key change the board that the pieces are checked against.
    const mark_base::Settings board = design::order_settings(stock, {}, body.order);
    if (auto fits = job::own_board_fit_warnings(*pieces, board)) {
      // The search covers the product's warnings and those just appended, so order is kept and
      // repeats fall away: A, B followed by B, C, C gives A, B, C.
      for (std::string& text : *fits)
        if (std::find(facts.warnings.begin(), facts.warnings.end(), text) == facts.warnings.end())
          facts.warnings.push_back(std::move(text));
    }
  }
  Result<std::optional<product::InsideSize>> inside = product->inside_size(merged);
  // A failed question and a product without an inside both read as no room.
  facts.room = inside && inside->has_value();
  if (keepable) facts_memo().keep(product, merged.values(), body.order, facts, facts_bytes(facts));
  return facts;
}

// Runs on several threads at once for one state, so it may only read the state and the host set.
// The thread that started the work holds the lock for it; taking the session's mutex in here would
// be wrong.
DesignItem item_view(const DesignState& state, std::size_t position, const HostIds& hosts) {
  const StoredItem& item = state.items[position];
  const design::JobItem& body = item.body;
  const mark_base::Settings stock = item_stock_map(state, item);
  const product::Product* product = body.product.get();

  DesignItem view;
  view.id = item.id;
  view.product = std::string(design::item_product_id(body));
  view.quantity = saturated_i32(body.quantity);
  view.enabled = body.enabled;
  view.order = body.order;
  view.placing = body.placing;
  // Only a fixed placing has a size of its own. Other modes are sent with zeros, so a width left
  // over from an earlier choice does not reach the client.
  if (view.placing.mode != document::OrderPlacing::Mode::Fixed) view.placing.width = view.placing.length = 0.0;
  view.params = item_params_json(body);

  // For an item that cannot be built, the stored reason stands in for the product's readouts and
  // warnings.
  const auto unbuildable = state.unbuildable_items.find(item.id);
  if (unbuildable != state.unbuildable_items.end()) {
    view.warnings.push_back(unbuildable->second);
  }
  std::optional<ProductFacts> facts;
  // Asked even for an unbuildable item, because the room flag further down is still taken from the
  // facts. An item without a product has no facts, and so no readouts and no room.
  if (product != nullptr) facts = product_facts(body.product, stock, body);
  if (unbuildable == state.unbuildable_items.end() && facts) {
    view.readouts = facts->readouts;
    // This assignment replaces the whole list, so warnings from elsewhere can be added only after
    // it.
    view.warnings = facts->warnings;
    if (std::optional<std::string> warning = room_warning(state, position, stock, hosts)) view.warnings.push_back(*warning);
  }
  // The note the item was added with ("Added without the maker profile's QR code: ...") comes first.
  if (item.maker_qr) view.warnings.insert(view.warnings.begin(), *item.maker_qr);

  view.decals = decal_records(body.decals, item.decal_ids);
  view.mounts.reserve(body.mounts.size());
  for (const document::Mount& mount : body.mounts) view.mounts.push_back(mount_record(mount));
  if (item.fits_in) view.fits_in = *item.fits_in;

  // Decided from the product id alone, so an insert is still recognised when its product is not
  // loaded.
  const InsertKind kind = insert_kind(view.product);
  // Set for dividers and trays only; a stacked one gets an explicit false, and other items leave
  // the member out of the answer.
  if (kind == InsertKind::Divider || kind == InsertKind::Tray) view.full_height = !body.stacked;
  view.insert = kind != InsertKind::None;
  switch (body.fill_finish) {
    case document::FillFinish::Inherit: break;
    case document::FillFinish::Fill: view.fill_finish = "fill"; break;
    case document::FillFinish::Outline: view.fill_finish = "outline"; break;
  }
  if (facts) view.room = facts->room;
  // An item on the default stock has an empty name here, which the writer leaves out; the client
  // sees no stock member instead of the default's values.
  view.stock = body.stock.value_or("");
  view.stock_roles = body.stock_roles;
  return view;
}

// If the list cannot be resolved, the answer carries an empty stocks array and the rest of the
// design is still sent.
std::vector<StockView> stock_views(const StockSet& set) {
  EditResult<std::vector<document::Stock>> list = resolve_stock_list(set);
  if (!list) return {};
  // Fetched once for all stocks. Without it each stock's parameters are sent in key order instead
  // of the form's order.
  Result<document::SettingsSchema> schema = document::settings_schema();
  std::vector<StockView> views;
  views.reserve(list->size());
  for (const document::Stock& stock : *list) {
    StockView view;
    view.id = stock.id;
    view.given_name = stock.name;
    // The shown name falls back to one made from the parameters, while given_name stays empty, so
    // a client can tell a name the user chose from a derived one.
    view.name = stock.name.empty() ? document::stock_display_name(stock.params) : stock.name;
    view.params = schema ? param_set_to_json(order_params_by_schema(stock.params, *schema))
                         : param_map_to_json(stock.params);
    views.push_back(std::move(view));
  }
  return views;
}

// Joins each kept-aside item with the repair notes that carry its position. The positions must
// therefore still match the file's list; removing an entry without renumbering the notes would
// attach reasons to the wrong items.
std::vector<KeptAsideEntry> kept_aside_entries(const DesignState& state) {
  std::vector<KeptAsideEntry> entries;
  entries.reserve(state.file.kept_aside.size());
  for (std::size_t at = 0; at < state.file.kept_aside.size(); ++at) {
    const design::KeptAsideItem& kept = state.file.kept_aside[at];
    KeptAsideEntry entry;
    entry.index = saturated_i32(at);
    entry.product = kept.product;
    entry.quantity = saturated_i32(kept.quantity);
    for (const design::store::RepairIssue& note : state.notes) {
      if (note.kept_aside != at) continue;
      // Several notes about one item become one reason in note order, such as "first; second",
      // with no separator in front.
      if (!entry.reason.empty()) entry.reason += "; ";
      entry.reason += note.message;
    }
    if (entry.reason.empty()) entry.reason = "kept aside as saved";
    entries.push_back(std::move(entry));
  }
  return entries;
}

service::Response internal_error_response() {
  JsonAnswer answer = api_error_answer(ApiError{500, "internal", "internal server error"});
  return service::Response::with_body(answer.status, JsonAnswer::content_type, std::move(answer.body));
}

}  // namespace

// Asks the product directly and does not go through the memo; a product that fails to answer
// yields no warnings, the same as one that has none.
std::vector<std::string> product_item_warnings(const product::Product& product, const mark_base::Settings& stock,
                                               const mark_base::Settings& params, const std::string& order) {
  Result<std::vector<std::string>> warnings = product.warnings(design::order_settings(stock, params, order));
  return warnings ? std::move(*warnings) : std::vector<std::string>{};
}

// Takes no lock itself: the caller must keep the state from changing until this returns, including
// while the item threads run.
DesignView design_view_of(const std::string& id, const DesignState& state) {
  DesignView view;
  view.id = id;
  view.revision = saturated_i32(state.revision);
  view.stock = param_set_to_json(state.stocks.default_params);
  view.stocks = stock_views(state.stocks);
  const HostIds hosts = host_ids(state);
  // Side by side: after a stock edit every item's readouts, warnings and own
  // board are worked out again, and one after another they took most of the
  // answer's time. Each item reads the locked state only.
  std::vector<std::size_t> positions(state.items.size());
  // The parallel map hands out the elements of a span, so the positions themselves are the
  // elements; item_view needs the position and not just the item.
  for (std::size_t at = 0; at < positions.size(); ++at) positions[at] = at;
  Result<std::vector<DesignItem>> items = parallel_map(
      std::span<const std::size_t>(positions), [&](std::size_t at) { return item_view(state, at, hosts); });
  if (items) {
    view.items = std::move(*items);
  } else {
    // A thread threw: once more on this thread, so the failure leaves the
    // view as it always did.
    view.items.reserve(state.items.size());
    for (std::size_t at = 0; at < state.items.size(); ++at) view.items.push_back(item_view(state, at, hosts));
  }
  view.cam = effective_cam_settings(state);
  view.kept_aside = kept_aside_entries(state);
  // A path that is not valid UTF-8 has its bad bytes replaced, since it goes out as JSON text. The
  // result is for showing and may not open the file.
  if (state.file_path) view.file = unicode::lossy_utf8(*state.file_path);
  // Compares the full revisions, not the saturated one in the view. A design saved at revision 4
  // and now at 5 is unsaved, and one that has no file is unsaved even if the two numbers agree.
  view.saved = state.file_path.has_value() && state.saved_revision == state.revision;
  return view;
}

// Shared, so several answers can be built at once while edits wait. The calling thread must not
// already hold this mutex, as a shared_mutex cannot be locked again by its owner. The lock is
// released once the view has been built.
DesignView build_design_view(DesignSession& session) {
  std::shared_lock lock(session.mutex);
  return design_view_of(session.id, session.state);
}

// Each nested array or object must be ended before the design's next member begins, because they
// all write into one sink. The first failure returns at once and the text so far is dropped, so a
// caller gets a complete document or an error.
Result<std::string> write_design(const DesignView& view) {
  aj::JsonSink sink(128);
  aj::ObjectWriter design(sink);
  KOLVO_TRY_STATUS(aj::json_field_str(design, "id", view.id));
  KOLVO_TRY_STATUS(aj::json_field_i32(design, "revision", view.revision));
  KOLVO_TRY_STATUS(aj::json_write_map(design, "stock", view.stock));
  {
    KOLVO_TRY(aj::ArrayWriter stocks, aj::json_begin_array(design, "stocks"));
    for (const StockView& stock : view.stocks) {
      KOLVO_TRY(aj::ObjectWriter entry, aj::json_begin_object(stocks));
      KOLVO_TRY_STATUS(aj::json_field_str(entry, "id", stock.id));
      KOLVO_TRY_STATUS(aj::json_field_str(entry, "name", stock.name));
      KOLVO_TRY_STATUS(aj::json_field_str(entry, "given_name", stock.given_name));
      KOLVO_TRY_STATUS(aj::json_write_map(entry, "params", stock.params));
      KOLVO_TRY_STATUS(aj::json_end_object(entry));
    }
    KOLVO_TRY_STATUS(aj::json_end_array(stocks));
  }
  KOLVO_TRY_STATUS(write_design_items(design, view.items));
  KOLVO_TRY_STATUS(write_cam_settings(design, view.cam));
  KOLVO_TRY_STATUS(write_kept_aside(design, view.kept_aside));
  if (view.file) KOLVO_TRY_STATUS(aj::json_field_str(design, "file", *view.file));
  KOLVO_TRY_STATUS(aj::json_field_bool(design, "saved", view.saved));
  KOLVO_TRY_STATUS(aj::json_end_object(design));
  return std::move(sink).take();
}

ordered_json design_to_value(const DesignView& view) {
  ordered_json design = ordered_json::object();
  // The eight members are id, revision, stock, stocks, items, cam, kept_aside and saved; file
  // makes nine. ordered_json keeps members in a vector, so the right count spares it moving them
  // while they are added.
  design.get_ref<ordered_json::object_t&>().reserve(view.file ? 9 : 8);
  aj::value_field_str(design, "id", view.id);
  aj::value_field_i32(design, "revision", view.revision);
  aj::value_field_value(design, "stock", view.stock);
  // This reference points into the design's own member storage. The stocks are filled completely
  // before another member is added, which could otherwise move them.
  ordered_json& stocks = aj::value_field_array(design, "stocks", view.stocks.size());
  for (const StockView& stock : view.stocks) {
    ordered_json& entry = aj::value_push_object(stocks, 4);
    aj::value_field_str(entry, "id", stock.id);
    aj::value_field_str(entry, "name", stock.name);
    aj::value_field_str(entry, "given_name", stock.given_name);
    aj::value_field_value(entry, "params", stock.params);
  }
  design_items_to_value(design, view.items);
  aj::value_field_value(design, "cam", cam_settings_to_value(view.cam));
  kept_aside_to_value(design, view.kept_aside);
  if (view.file) aj::value_field_opt_string(design, "file", view.file);
  aj::value_field_bool(design, "saved", view.saved);
  return design;
}

// The given status is used only when the text was written; both kinds of failure answer 500
// instead.
service::Response design_view_response(const DesignView& view, bool compact, std::uint16_t status) {
  // A placeholder, since a Result must hold something; each path below either replaces it or
  // returns.
  Result<std::string> text = fail("not written");
  if (!compact) {
    text = write_design(view);
  } else {
    ordered_json value;
    try {
      value = design_to_value(view);
    } catch (const std::exception& refused) {  // the value builder refused a member
      log::error(kErrorLogTarget, std::string("internal server error: ") + refused.what());
      // The cause goes to the log only, and the client gets the general JSON error.
      return internal_error_response();
    }
    // Changes the value in place, so it has to run before the value is written. This step is why
    // the compact answer is built as a value first, and the view itself keeps its full strings.
    aj::shorten_long_strings(value);
    aj::JsonSink sink(128);
    Status written = aj::json_write_value(sink, value);
    text = written ? std::move(sink).take() : Result<std::string>(fail(written.error()));
  }
  // A writer that fails is answered in plain text with its own message, unlike the JSON error used
  // when building the value throws.
  if (!text) return service::Response::with_body(500, "text/plain; charset=utf-8", text.error().message);
  return service::Response::with_body(status, JsonAnswer::content_type, std::move(*text));
}

// The view is complete before writing starts, so a slow serialisation does not hold up edits to
// the session.
service::Response design_response(DesignSession& session, bool compact, std::uint16_t status) {
  return design_view_response(build_design_view(session), compact, status);
}

}  // namespace kolvo::server
