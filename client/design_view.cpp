/*
 * Reads a design answer into a DesignView, along with the smaller records that come inside or
 * beside it. decode_design_answer hands the body and read_design_view to decode_answer; the design
 * table then calls the list and map readers, and the item list goes to the item decoder, which
 * comes back to read_param_map for each item's parameters. The tables are function-local statics
 * built on first use, so the two source files can refer to each other without depending on the
 * order in which their statics are initialised.
 */
#include "client/design_view.h"

#include <utility>

#include "api_model/json_record.h"
#include "api_model/json_value_reader.h"
#include "client/cam_member.h"
#include "client/decode.h"
#include "client/reading.h"

namespace kolvo::client {

using api_model::json_field;
using api_model::JsonKind;
using api_model::JsonReader;
using api_model::JsonRecordSpec;
using api_model::read_boolean;
using api_model::read_i32;
using api_model::read_text;
using reading::kDefaulted;
using reading::null_or;
using reading::nullable_list;

namespace {

const JsonRecordSpec<StockView>& stock_spec() {
  using R = StockView;
  static const JsonRecordSpec<R> fields{
      "StockView",
      {
          json_field("id", kDefaulted, &R::id, api_model::read_id<StockId>),
          json_field("name", kDefaulted, &R::name, read_text),
          json_field("given_name", kDefaulted, &R::given_name, null_or(read_text, std::string())),
          json_field("params", kDefaulted, &R::params, read_param_map),
      }};
  return fields;
}

const JsonRecordSpec<KeptAsideItem>& kept_aside_spec() {
  using R = KeptAsideItem;
  // Both whole-number members share this reader, so a null index cannot be told apart from an
  // index of 0 afterwards.
  const auto integer = null_or(read_i32, std::int32_t{0});
  static const JsonRecordSpec<R> fields{"KeptAsideItem",
                                      {
                                          json_field("index", kDefaulted, &R::index, integer),
                                          json_field("product", kDefaulted, &R::product, read_text),
                                          json_field("quantity", kDefaulted, &R::quantity, integer),
                                          json_field("reason", kDefaulted, &R::reason, read_text),
                                      }};
  return fields;
}

const JsonRecordSpec<ComponentSummary>& component_spec() {
  using R = ComponentSummary;
  static const JsonRecordSpec<R> fields{"ComponentSummary", {json_field("name", kDefaulted, &R::name, read_text)}};
  return fields;
}

// The base64 text is taken as it comes: malformed content still reads successfully here and shows
// only when the caller decodes it.
const JsonRecordSpec<DesignFileView>& design_file_spec() {
  using R = DesignFileView;
  static const JsonRecordSpec<R> fields{"DesignFileView",
                                      {
                                          json_field("file_name", kDefaulted, &R::file_name, read_text),
                                          json_field("kolvo_base64", kDefaulted, &R::kolvo_base64, read_text),
                                      }};
  return fields;
}

// An answer may list these nine members as an array, so their order must match the sender's.
// "saved" has a bare reader: a missing member leaves it false, but a null fails the whole design.
// For "file", null and missing both give none.
const JsonRecordSpec<DesignView>& design_spec() {
  using R = DesignView;
  static const JsonRecordSpec<R> fields{
      "DesignView",
      {
          json_field("id", kDefaulted, &R::id, read_text),
          json_field("revision", kDefaulted, &R::revision, null_or(read_i32, std::int32_t{0})),
          json_field("stock", kDefaulted, &R::stock, read_param_map),
          json_field("stocks", kDefaulted, &R::stocks, read_stock_list),
          json_field("items", kDefaulted, &R::items, read_item_list),
          json_field("cam", kDefaulted, &R::cam, read_cam_member),
          json_field("kept_aside", kDefaulted, &R::kept_aside, read_kept_aside_list),
          json_field("file", kDefaulted, &R::file, api_model::optional_form(read_text)),
          json_field("saved", kDefaulted, &R::saved, read_boolean),
      }};
  return fields;
}

}  // namespace

Result<ParamMap> read_param_map(JsonReader& in) {
  KOLVO_TRY(JsonKind kind, in.peek());
  // The null has to be consumed even though its result is fixed, or the next member would be read
  // from the wrong place.
  if (kind == JsonKind::Null) {
    KOLVO_TRY_STATUS(in.read_null());
    return ParamMap::object();
  }
  // read_json_value reads whatever kind comes next, so this test is what upholds the rule that a
  // ParamMap is an object.
  if (kind != JsonKind::Object) return in.invalid_type("a map");
  // With KeepFirstPlace, {"a": 1, "b": 2, "a": 3} becomes a = 3 followed by b = 2.
  return api_model::read_json_value(in, api_model::RepeatedKeys::KeepFirstPlace);
}

Result<StockView> read_stock_view(JsonReader& in) { return api_model::read_json_record(stock_spec(), in); }
Result<KeptAsideItem> read_kept_aside_item(JsonReader& in) {
  return api_model::read_json_record(kept_aside_spec(), in);
}
Result<ComponentSummary> read_component_summary(JsonReader& in) {
  return api_model::read_json_record(component_spec(), in);
}
Result<DesignFileView> read_design_file_view(JsonReader& in) {
  return api_model::read_json_record(design_file_spec(), in);
}

Result<std::vector<StockView>> read_stock_list(JsonReader& in) { return nullable_list(read_stock_view)(in); }
Result<std::vector<KeptAsideItem>> read_kept_aside_list(JsonReader& in) {
  return nullable_list(read_kept_aside_item)(in);
}

Result<DesignView> read_design_view(JsonReader& in) { return api_model::read_json_record(design_spec(), in); }

// `path` serves only the failure sentence. An undecodable answer with HTTP status 200 shows that
// 200 in the message, while the error's own status is 0.
ClientResult<DesignView> decode_design_answer(std::string_view path, const Answer& answer) {
  return decode_answer(path, answer, read_design_view);
}

}  // namespace kolvo::client
