/*
 * Turns one cut-list line of a design answer into a DesignItemView, and turns placings and decals
 * back into JSON values and decal paths. Each record has a table of member names, targets and
 * readers; decode_design_item walks the item table, whose nested members go to the decoders
 * further down, and these go back to the smaller tables. Parameter maps are read by
 * read_param_map, which belongs to the design view, whose own table calls read_item_list here. All
 * of them share one pull reader, so each decoder must consume exactly its own value before it
 * returns.
 */
#include "client/design_item.h"

#include <cmath>
#include <utility>

#include "api_model/decal_writer.h"
#include "api_model/json_record.h"
#include "api_model/json_value_reader.h"
#include "client/design_view.h"
#include "client/reading.h"

namespace kolvo::client {

using api_model::json_field;
using api_model::JsonKind;
using api_model::JsonReader;
using api_model::JsonRecordSpec;
using api_model::read_boolean;
using api_model::read_f64;
using api_model::read_i32;
using api_model::read_text;
using reading::kDefaulted;
using reading::null_or;
using reading::nullable_list;

namespace {

// The order of the entries is part of the format, because a placing sent as an array is matched by
// position: ["fixed", 600, 400] gives width 600 and length 400. Swapping two entries would
// silently swap the two sizes.
const JsonRecordSpec<OrderPlacing>& placing_spec() {
  using R = OrderPlacing;
  static const JsonRecordSpec<R> fields{"OrderPlacing",
                                      {
                                          json_field("mode", kDefaulted, &R::mode, read_text),
                                          json_field("width", kDefaulted, &R::width, null_or(read_f64, 0.0)),
                                          json_field("length", kDefaulted, &R::length, null_or(read_f64, 0.0)),
                                      }};
  return fields;
}

const JsonRecordSpec<Readout>& readout_spec() {
  using R = Readout;
  static const JsonRecordSpec<R> fields{"Readout",
                                      {
                                          json_field("label", kDefaulted, &R::label, read_text),
                                          json_field("value", kDefaulted, &R::value, read_text),
                                      }};
  return fields;
}

// No number goes through null_or, so a null coordinate fails the read instead of becoming 0, which
// would be a real position on the part. A missing one still takes the struct's 0.
const JsonRecordSpec<Mount>& mount_spec() {
  using R = Mount;
  static const JsonRecordSpec<R> fields{"Mount",
                                      {
                                          json_field("part", kDefaulted, &R::part, read_text),
                                          json_field("x", kDefaulted, &R::x, read_f64),
                                          json_field("y", kDefaulted, &R::y, read_f64),
                                          json_field("diameter", kDefaulted, &R::diameter, read_f64),
                                          json_field("length", kDefaulted, &R::length, read_f64),
                                          json_field("angle", kDefaulted, &R::angle, read_f64),
                                          json_field("placement", kDefaulted, &R::placement, read_text),
                                          json_field("placement_margin", kDefaulted, &R::placement_margin, read_f64),
                                          json_field("anchor", kDefaulted, &R::anchor, read_text),
                                          json_field("offset_x", kDefaulted, &R::offset_x, read_f64),
                                          json_field("offset_y", kDefaulted, &R::offset_y, read_f64),
                                      }};
  return fields;
}

// Each entry's reader decides what null means: null_or supplies the default given beside it,
// optional_form leaves the member unset, and the list, map and placing decoders deal with null
// themselves. A bare reader such as read_text refuses it. Choose the reader for a new member with
// that in mind.
const JsonRecordSpec<DesignItemView>& item_spec() {
  using R = DesignItemView;
  static const JsonRecordSpec<R> fields{
      "DesignItemView",
      {
          json_field("id", kDefaulted, &R::id, api_model::read_id<ItemId>),
          json_field("product", kDefaulted, &R::product, read_text),
          json_field("quantity", kDefaulted, &R::quantity, null_or(read_i32, std::int32_t{0})),
          json_field("enabled", kDefaulted, &R::enabled, null_or(read_boolean, false)),
          json_field("order", kDefaulted, &R::order, read_text),
          json_field("placing", kDefaulted, &R::placing, decode_order_placing),
          json_field("params", kDefaulted, &R::params, read_param_map),
          json_field("readouts", kDefaulted, &R::readouts, decode_readout_list),
          json_field("decals", kDefaulted, &R::decals, decode_item_decals),
          json_field("mounts", kDefaulted, &R::mounts, decode_mount_list),
          json_field("warnings", kDefaulted, &R::warnings, decode_text_list),
          json_field("fits_in", kDefaulted, &R::fits_in, null_or(api_model::read_id<ItemId>, ItemId())),
          json_field("full_height", kDefaulted, &R::full_height, api_model::optional_form(read_boolean)),
          json_field("fill_finish", kDefaulted, &R::fill_finish, api_model::optional_form(read_text)),
          json_field("room", kDefaulted, &R::room, null_or(read_boolean, false)),
          json_field("insert", kDefaulted, &R::insert, null_or(read_boolean, false)),
          json_field("stock", kDefaulted, &R::stock, null_or(read_text, std::string())),
          json_field("stock_roles", kDefaulted, &R::stock_roles, decode_text_map),
      }};
  return fields;
}

// Both an item's own decals and a separate decal list pass through here, so an empty anchor
// reaches callers as "center" on either route. A failed read returns before anything is
// normalised.
Result<Decal> read_decal(JsonReader& in) {
  KOLVO_TRY(Decal decal, api_model::read_json_record(api_model::raw_decal_spec(), in));
  return api_model::normalize_decal(std::move(decal));
}

}  // namespace

Result<DesignItemView> decode_design_item(JsonReader& in) { return api_model::read_json_record(item_spec(), in); }

// Null is accepted for the list as a whole but not for an element: in [null] the element goes to
// decode_design_item, which refuses it.
Result<std::vector<DesignItemView>> read_item_list(JsonReader& in) { return nullable_list(decode_design_item)(in); }

// null_or has to wrap the record reader, since a record by itself refuses null. A null placing
// comes out as mode "auto" with both sizes 0.
Result<OrderPlacing> decode_order_placing(JsonReader& in) {
  return null_or(api_model::record_form(placing_spec()), OrderPlacing{})(in);
}

Result<std::vector<Readout>> decode_readout_list(JsonReader& in) {
  return nullable_list(api_model::record_form(readout_spec()))(in);
}

Result<std::vector<Mount>> decode_mount_list(JsonReader& in) {
  return nullable_list(api_model::record_form(mount_spec()))(in);
}

Result<std::vector<Decal>> decode_item_decals(JsonReader& in) { return decode_decal_list(in); }

Result<std::vector<std::string>> decode_text_list(JsonReader& in) { return nullable_list(read_text)(in); }

Result<std::map<std::string, std::string>> decode_text_map(JsonReader& in) {
  std::map<std::string, std::string> map;
  KOLVO_TRY(JsonKind kind, in.peek());
  // peek only reports the kind, so the null must still be consumed by read_null; otherwise the
  // enclosing record would go on reading from this value.
  if (kind == JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return map;
  }
  KOLVO_TRY_STATUS(in.begin_object());
  for (;;) {
    KOLVO_TRY(std::optional<std::string> key, in.next_key());
    // An empty key marks the end of the object and is the loop's only successful way out. {}
    // therefore gives an empty map, just as null does.
    if (!key) return map;
    KOLVO_TRY(std::string value, in.read_string());
    // For {"side": "a", "side": "b"} the map ends with "b"; emplace would have kept "a".
    map.insert_or_assign(std::move(*key), std::move(value));
  }
}

// ordered_json keeps members in the order they were added, so the sequence of these calls fixes
// the order in the written text.
nlohmann::ordered_json order_placing_value(const OrderPlacing& placing) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  api_model::value_field_str(value, "mode", placing.mode);
  api_model::value_field_f64(value, "width", placing.width);
  api_model::value_field_f64(value, "length", placing.length);
  return value;
}

Result<std::vector<Decal>> decode_decal_list(JsonReader& in) { return nullable_list(read_decal)(in); }

nlohmann::ordered_json decal_value(const Decal& decal) { return api_model::decal_to_value(decal); }

ClientResult<nlohmann::ordered_json> decal_object(const Decal& decal) {
  nlohmann::ordered_json value = decal_value(decal);
  // Callers that receive a value may add members to it without testing its kind again. If the
  // unexpected value cannot be written as text either, the writer's own error message stands in
  // its place.
  if (!value.is_object()) {
    Result<std::string> text = api_model::json_value_text(value);
    return client_failure(ClientError::transport("not an object: " + (text ? *text : text.error().message)));
  }
  return value;
}

Status write_quarter_turns(api_model::ObjectWriter& object, std::int32_t quarter_turns) {
  return api_model::json_field_i32(object, "quarter_turns", quarter_turns);
}

// Only the decal id is encoded here, since item_path encodes the other two and appends "/decals"
// as it is. A decal id of "a/b" ends as "/decals/a%2Fb", still one segment; with no id the path
// names the item's whole decal collection.
std::string decal_path(std::string_view design_id, const ItemId& item_id, std::optional<std::string_view> decal_id) {
  std::string path = item_path(design_id, item_id, "/decals");
  if (decal_id) path += "/" + encode_path_segment(*decal_id);
  return path;
}

}  // namespace kolvo::client
