/*
 * Builds request paths that carry the client's stock and reads a stock-library record from JSON
 * through one table of its members.
 */
#include "client/calls_stock.h"

#include "api_model/json_record.h"
#include "client/design_view.h"

namespace kolvo::client {

std::string stock_scoped_path(const Client& client, std::string_view design_id, std::string_view rest) {
  std::string path = "/designs/" + encode_path_segment(design_id) + std::string(rest);
  if (!client.stock()) return path;
  path += path.find('?') == std::string::npos ? '?' : '&';
  path += "stock=";
  path += encode_path_segment(client.stock()->text());
  return path;
}

namespace {

const api_model::JsonRecordSpec<LibraryStock>& library_stock_spec() {
  using api_model::FieldNeed;
  using api_model::json_field;
  // Row order matters: the array form is read by position, so ["Oak",{}] gives the name first and
  // the params second. The table is built on the first call and then shared.
  static const api_model::JsonRecordSpec<LibraryStock> fields{
      "LibraryStock",
      {json_field("name", FieldNeed::Defaulted, &LibraryStock::name, api_model::read_text),
       json_field("params", FieldNeed::Defaulted, &LibraryStock::params, read_param_map)}};
  return fields;
}

}  // namespace

Result<LibraryStock> decode_library_stock(api_model::JsonReader& in) {
  return api_model::read_json_record(library_stock_spec(), in);
}

}  // namespace kolvo::client
