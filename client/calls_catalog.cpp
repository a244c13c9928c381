/*
 * Fetches the catalog lists and sets which packs are enabled. Each record type has a field table,
 * built on first use and then shared by all calls; the list calls send a GET and decode an array
 * through such a table. Products nest two further lists, whose decoders are also open to other
 * callers. The pack update writes its own body but reads its answer with the same table as the
 * pack list.
 */
#include "client/calls_catalog.h"

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "client/decode.h"
#include "client/design_view.h"
#include "client/reading.h"

namespace kolvo::client {

namespace {

using api_model::FieldNeed;
using api_model::json_field;
using api_model::JsonRecordSpec;
using api_model::read_text;

// The function-local static makes the returned reference valid for the rest of the program; the
// tables below work the same way.
const JsonRecordSpec<CategoryView>& category_spec() {
  static const JsonRecordSpec<CategoryView> fields{
      "CategoryView",
      {json_field("id", FieldNeed::Defaulted, &CategoryView::id, read_text),
       json_field("label", FieldNeed::Defaulted, &CategoryView::label, read_text),
       json_field("parent", FieldNeed::Defaulted, &CategoryView::parent, api_model::optional_form(read_text))}};
  return fields;
}

// Both "when" and "params" accept null, the first as none and the second as the empty object,
// while a null id or label fails the record.
const JsonRecordSpec<SizePresetView>& size_preset_spec() {
  static const JsonRecordSpec<SizePresetView> fields{
      "SizePresetView",
      {json_field("id", FieldNeed::Defaulted, &SizePresetView::id, read_text),
       json_field("label", FieldNeed::Defaulted, &SizePresetView::label, read_text),
       json_field("when", FieldNeed::Defaulted, &SizePresetView::when, api_model::optional_form(read_text)),
       json_field("params", FieldNeed::Defaulted, &SizePresetView::params, read_param_map)}};
  return fields;
}

const JsonRecordSpec<StockRoleView>& stock_role_spec() {
  static const JsonRecordSpec<StockRoleView> fields{
      "StockRoleView",
      {json_field("id", FieldNeed::Defaulted, &StockRoleView::id, read_text),
       json_field("label", FieldNeed::Defaulted, &StockRoleView::label, read_text)}};
  return fields;
}

// The two list fields use the decoders defined further down, which take null as an empty list; the
// five texts have no such allowance.
const JsonRecordSpec<ProductSummary>& product_spec() {
  static const JsonRecordSpec<ProductSummary> fields{
      "ProductSummary",
      {json_field("id", FieldNeed::Defaulted, &ProductSummary::id, read_text),
       json_field("title", FieldNeed::Defaulted, &ProductSummary::title, read_text),
       json_field("category", FieldNeed::Defaulted, &ProductSummary::category, read_text),
       json_field("category_label", FieldNeed::Defaulted, &ProductSummary::category_label, read_text),
       json_field("description", FieldNeed::Defaulted, &ProductSummary::description, read_text),
       json_field("size_presets", FieldNeed::Defaulted, &ProductSummary::size_presets, decode_size_presets),
       json_field("stock_roles", FieldNeed::Defaulted, &ProductSummary::stock_roles, decode_stock_roles)}};
  return fields;
}

const JsonRecordSpec<PackView>& pack_spec() {
  static const JsonRecordSpec<PackView> fields{
      "PackView",
      {json_field("id", FieldNeed::Defaulted, &PackView::id, read_text),
       json_field("title", FieldNeed::Defaulted, &PackView::title, read_text),
       json_field("version", FieldNeed::Defaulted, &PackView::version, read_text),
       json_field("enabled", FieldNeed::Defaulted, &PackView::enabled, reading::null_or(api_model::read_boolean, false))}};
  // The null_or form is what lets a null "enabled" read as false instead of failing the whole
  // list.
  return fields;
}

// GET `path`, its body read as one array of records.
template <class R>
ClientResult<std::vector<R>> get_list(const Client& client, std::string_view path, const JsonRecordSpec<R>& fields) {
  ClientResult<Answer> answer = client.request("GET", path);
  if (!answer) return client_failure(std::move(answer).error());
  // list_form wants a real array, so a null answer fails here, unlike a null list inside a
  // product.
  return decode_answer(path, *answer, api_model::list_form(api_model::record_form(fields)));
}

}  // namespace

Result<std::vector<SizePresetView>> decode_size_presets(api_model::JsonReader& in) {
  // The first call builds the reader for a nullable list of records, and the second pair of
  // brackets runs it on the input.
  return reading::nullable_list(api_model::record_form(size_preset_spec()))(in);
}

Result<std::vector<StockRoleView>> decode_stock_roles(api_model::JsonReader& in) {
  return reading::nullable_list(api_model::record_form(stock_role_spec()))(in);
}

ClientResult<std::vector<CategoryView>> categories(const Client& client) {
  return get_list(client, "/categories", category_spec());
}

ClientResult<std::vector<ProductSummary>> products(const Client& client) {
  return get_list(client, "/products", product_spec());
}

ClientResult<std::string> product_text(const Client& client, std::string_view product) {
  // The product id is encoded as one path segment, so callers pass it raw.
  return client.get_text("/products/" + encode_path_segment(product));
}

ClientResult<std::vector<PackView>> packs(const Client& client) { return get_list(client, "/packs", pack_spec()); }

// The ids are sent as the full new choice, not as a change to the old one: "a" and "b" give
// {"enabled":["a","b"]}, and no ids give {"enabled":[]}.
ClientResult<std::vector<PackView>> set_enabled_packs(const Client& client, const std::vector<std::string>& ids) {
  api_model::JsonSink sink;
  {
    // The results of the single writes are dropped, so an error in one of them can surface only
    // through the take() below. That check must stay ahead of the request.
    api_model::ObjectWriter body(sink);
    (void)api_model::json_field_string_list(body, "enabled", ids);
    (void)api_model::json_end_object(body);
  }
  Result<std::string> text = std::move(sink).take();
  if (!text) return client_failure(ClientError::transport("request body not encoded: " + text.error().message));
  static constexpr std::string_view kPath = "/packs";
  ClientResult<Answer> answer = client.request("PUT", kPath, std::move(*text));
  if (!answer) return client_failure(std::move(answer).error());
  // The answer has the shape of a GET of the same path, so callers can replace their pack list
  // with it.
  return decode_answer(kPath, *answer, api_model::list_form(api_model::record_form(pack_spec())));
}

}  // namespace kolvo::client
