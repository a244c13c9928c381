/*
 * Reads the JSON bodies of the add, set and move item requests into plain records. Each record has
 * a table that ties a key to a struct member and to the function that reads its value, and the
 * routes hand that table to the record reader. Nested objects and lists are read by small
 * functions here that the tables name. The tables are function-local statics, built on the first
 * call and shared from then on, so callers may keep the references.
 */
#include "server/designs/items/item_requests.h"

#include <utility>

#include "api_model/json_value_reader.h"

namespace kolvo::server {

namespace {

using api_model::FieldNeed;
using api_model::json_field;
using api_model::JsonReader;
using api_model::optional_form;

// An object of text values, held by key; a key given twice keeps the later
// value. A null value is a type error.
Result<TextMap> read_text_map(JsonReader& in) {
  KOLVO_TRY_STATUS(in.begin_object());
  TextMap map;
  for (;;) {
    KOLVO_TRY(std::optional<std::string> key, in.next_key());
    // A missing key marks the end of the object, so an empty object answers an empty map, not a
    // failure.
    if (!key) return map;
    KOLVO_TRY(std::string value, in.read_string());
    // insert_or_assign lets the later value win; emplace would keep the first.
    map.insert_or_assign(std::move(*key), std::move(value));
  }
}

Result<nlohmann::ordered_json> read_object(JsonReader& in) {
  // Peeking leaves the value unread, so read_json_value can still take the object from its start.
  // Arrays, texts and numbers are refused before that.
  KOLVO_TRY(api_model::JsonKind kind, in.peek());
  if (kind != api_model::JsonKind::Object) return in.invalid_type("a map");
  return api_model::read_json_value(in);
}

Result<api_model::RawDecal> read_decal(JsonReader& in) {
  // Normalizing is part of reading, so the decals of the add and set requests reach the routes in
  // the same form.
  KOLVO_TRY(api_model::RawDecal decal, api_model::read_json_record(api_model::raw_decal_spec(), in));
  return api_model::normalize_decal(std::move(decal));
}

// A number member that takes null as 0.
template <class R>
api_model::JsonFieldSpec<R> zero_or_number(std::string_view key, double R::*member) {
  // The lambda keeps the member pointer by value, as it outlives this call inside the static
  // table. An absent key leaves the member's own default.
  return api_model::JsonFieldSpec<R>{key, FieldNeed::Defaulted, [member](JsonReader& in, R& record) -> Status {
                                       KOLVO_TRY(std::optional<double> value,
                                                 optional_form(api_model::read_f64)(in));
                                       // A fixed placing sent with width null therefore arrives
                                       // with width 0, and check_placing refuses it there as not
                                       // over 0.
                                       record.*member = value.value_or(0.0);
                                       return ok();
                                     }};
}

// The mode has no optional form, unlike the two sizes. When its key is absent it stays at the
// struct's "auto".
const api_model::JsonRecordSpec<OrderPlacingRequest>& placing_spec() {
  static const api_model::JsonRecordSpec<OrderPlacingRequest> fields{
      "OrderPlacing",
      {json_field("mode", FieldNeed::Defaulted, &OrderPlacingRequest::mode, api_model::read_text),
       zero_or_number("width", &OrderPlacingRequest::width), zero_or_number("length", &OrderPlacingRequest::length)}};
  return fields;
}

const api_model::JsonRecordSpec<MountRequest>& mount_spec() {
  using M = MountRequest;
  // Shortens the many number rows below. It uses read_f64 without the optional form, so these
  // numbers differ from the placing's sizes in how they treat null.
  const auto number = [](std::string_view key, double M::*member) {
    return json_field(key, FieldNeed::Defaulted, member, api_model::read_f64);
  };
  static const api_model::JsonRecordSpec<MountRequest> fields{
      "Mount",
      {json_field("part", FieldNeed::Defaulted, &M::part, api_model::read_text), number("x", &M::x),
       number("y", &M::y), number("diameter", &M::diameter), number("length", &M::length),
       number("angle", &M::angle), json_field("placement", FieldNeed::Defaulted, &M::placement, api_model::read_text),
       number("placement_margin", &M::placement_margin),
       json_field("anchor", FieldNeed::Defaulted, &M::anchor, api_model::read_text),
       number("offset_x", &M::offset_x), number("offset_y", &M::offset_y)}};
  return fields;
}

// These two give the nested tables the shape of a value reader, so that optional_form and
// list_form can wrap them in the set request's table.
Result<OrderPlacingRequest> read_placing(JsonReader& in) { return api_model::read_json_record(placing_spec(), in); }
Result<MountRequest> read_mount(JsonReader& in) { return api_model::read_json_record(mount_spec(), in); }

}  // namespace

const api_model::JsonRecordSpec<AddItemRequest>& add_item_request_spec() {
  using A = AddItemRequest;
  // The optional forms let the route tell a missing member from a given one: it refuses a missing
  // product and takes a missing quantity as 1.
  static const api_model::JsonRecordSpec<AddItemRequest> fields{
      "AddItemRequest",
      {json_field("product", FieldNeed::Defaulted, &A::product, optional_form(api_model::read_text)),
       json_field("quantity", FieldNeed::Defaulted, &A::quantity, optional_form(api_model::read_i32)),
       json_field("decals", FieldNeed::Defaulted, &A::decals, optional_form(api_model::list_form(read_decal))),
       json_field("order", FieldNeed::Defaulted, &A::order, optional_form(api_model::read_text)),
       json_field("stock", FieldNeed::Defaulted, &A::stock, optional_form(api_model::read_text)),
       json_field("stock_roles", FieldNeed::Defaulted, &A::stock_roles, optional_form(read_text_map))}};
  return fields;
}

const api_model::JsonRecordSpec<SetItemRequest>& set_item_request_spec() {
  using S = SetItemRequest;
  // Null reads as absent, so it leaves a property as it is and cannot clear it. Clearing takes a
  // blank text or an empty list: "fits_in": "" unfits the item, while "fits_in": null keeps its
  // host.
  static const api_model::JsonRecordSpec<SetItemRequest> fields{
      "SetItemRequest",
      {json_field("params", FieldNeed::Defaulted, &S::params, optional_form(read_object)),
       json_field("param_files", FieldNeed::Defaulted, &S::param_files, optional_form(read_text_map)),
       json_field("quantity", FieldNeed::Defaulted, &S::quantity, optional_form(api_model::read_i32)),
       json_field("decals", FieldNeed::Defaulted, &S::decals, optional_form(api_model::list_form(read_decal))),
       json_field("enabled", FieldNeed::Defaulted, &S::enabled, optional_form(api_model::read_boolean)),
       json_field("order", FieldNeed::Defaulted, &S::order, optional_form(api_model::read_text)),
       json_field("placing", FieldNeed::Defaulted, &S::placing, optional_form(read_placing)),
       json_field("mounts", FieldNeed::Defaulted, &S::mounts, optional_form(api_model::list_form(read_mount))),
       json_field("fits_in", FieldNeed::Defaulted, &S::fits_in, optional_form(api_model::read_text)),
       json_field("full_height", FieldNeed::Defaulted, &S::full_height, optional_form(api_model::read_boolean)),
       json_field("fill_finish", FieldNeed::Defaulted, &S::fill_finish, optional_form(api_model::read_text)),
       json_field("stock", FieldNeed::Defaulted, &S::stock, optional_form(api_model::read_text)),
       json_field("stock_roles", FieldNeed::Defaulted, &S::stock_roles, optional_form(read_text_map))}};
  return fields;
}

const api_model::JsonRecordSpec<MoveItemRequest>& move_item_request_spec() {
  // The index stays optional so that the route can refuse a body without one; a default of 0 would
  // move the item to the front.
  static const api_model::JsonRecordSpec<MoveItemRequest> fields{
      "MoveItemRequest", {json_field("index", FieldNeed::Defaulted, &MoveItemRequest::index,
                                     optional_form(api_model::read_i32))}};
  return fields;
}

}  // namespace kolvo::server
