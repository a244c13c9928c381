/*
 * Fetches what a design's sheets look like and how well its parts fit: placements, sizing and
 * warnings as records, the sheet as SVG text, and an item's render as the raw answer. The record
 * calls share get_decoded, which pairs a path with the form that reads its JSON. Placements, sheet
 * and sizing take a stock-scoped path, while warnings and renders name only the design or item.
 * Affines and sizing reports are read over explicit zero values, so a member missing from the
 * answer does not pick up the struct's own default.
 */
#include "client/calls_sheet.h"

#include "api_model/json_record.h"
#include "client/calls_stock.h"
#include "client/decode.h"
#include "client/reading.h"

namespace kolvo::client {

namespace {

using api_model::json_field;
using api_model::JsonReader;
using api_model::JsonRecordSpec;
using api_model::read_f64;
using api_model::read_i32;
using api_model::read_text;
using api_model::record_form;
using reading::kDefaulted;
using reading::null_or;

const JsonRecordSpec<SvgMatrix>& affine_spec() {
  using R = SvgMatrix;
  static const JsonRecordSpec<R> fields{"Affine",
                                      {json_field("a", kDefaulted, &R::a, null_or(read_f64, 0.0)),
                                       json_field("b", kDefaulted, &R::b, null_or(read_f64, 0.0)),
                                       json_field("c", kDefaulted, &R::c, null_or(read_f64, 0.0)),
                                       json_field("d", kDefaulted, &R::d, null_or(read_f64, 0.0)),
                                       json_field("e", kDefaulted, &R::e, null_or(read_f64, 0.0)),
                                       json_field("f", kDefaulted, &R::f, null_or(read_f64, 0.0))}};
  return fields;
}

// An affine whose missing members read 0, not the identity's.
Result<SvgMatrix> read_affine(JsonReader& in) { return api_model::read_json_record(affine_spec(), in, kZeroAffine); }

const JsonRecordSpec<PartPlacement>& part_placement_spec() {
  using R = PartPlacement;
  // An affine sent as null reads as all zeros, the same as one sent as {}. With {"a":1,"d":1} the
  // other four members read 0.
  static const JsonRecordSpec<R> fields{
      "PartPlacement",
      {json_field("name", kDefaulted, &R::name, read_text), json_field("scope", kDefaulted, &R::scope, read_text),
       json_field("index", kDefaulted, &R::index, null_or(read_i32, 0)),
       json_field("local_width", kDefaulted, &R::local_width, null_or(read_f64, 0.0)),
       json_field("local_height", kDefaulted, &R::local_height, null_or(read_f64, 0.0)),
       json_field("affine", kDefaulted, &R::affine, null_or(read_affine, kZeroAffine))}};
  return fields;
}

const JsonRecordSpec<SizingReport>& sizing_spec() {
  using R = SizingReport;
  // board_use needs no wrapper for null because read_number_list already turns it into an empty
  // list. back_boards holds integers, so an entry of 1.5 fails the report.
  static const JsonRecordSpec<R> fields{
      "SizingReport",
      {json_field("parts", kDefaulted, &R::parts, null_or(read_i32, 0)),
       json_field("pieces", kDefaulted, &R::pieces, null_or(read_i32, 0)),
       json_field("fits", kDefaulted, &R::fits, null_or(api_model::read_boolean, false)),
       json_field("unplaced", kDefaulted, &R::unplaced, null_or(read_i32, 0)),
       json_field("back_boards", kDefaulted, &R::back_boards, reading::nullable_list(read_i32)),
       json_field("board_use", kDefaulted, &R::board_use, read_number_list)}};
  return fields;
}

const JsonRecordSpec<CamWarning>& warning_spec() {
  using R = CamWarning;
  // Only `pack` may be null; a null code or message fails the whole list of warnings.
  static const JsonRecordSpec<R> fields{
      "CamWarning",
      {json_field("code", kDefaulted, &R::code, read_text), json_field("message", kDefaulted, &R::message, read_text),
       json_field("pack", kDefaulted, &R::pack, api_model::optional_form(read_text))}};
  return fields;
}

// A report whose absent members read their zero: `fits` false, unlike the
// server's starting value.
SizingReport zero_report() {
  SizingReport report;
  // Without this reset, an answer that leaves out `fits` would keep the struct's starting value
  // and could claim a fit the server never reported.
  report.fits = false;
  return report;
}

// The result type follows from the form, so a list form and a plain function such as
// decode_sizing_report both work here. A failed request returns before the form is run.
template <class Form>
ClientResult<api_model::FormValue<Form>> get_decoded(const Client& client, const std::string& path, Form form) {
  ClientResult<Answer> answer = client.request("GET", path);
  if (!answer) return client_failure(std::move(answer).error());
  return decode_answer(path, *answer, form);
}

}  // namespace

// Null gives an empty list, but a null element still fails: [0.5, null] is refused, not read as
// 0.5 and 0.
Result<std::vector<double>> read_number_list(JsonReader& in) {
  return reading::nullable_list(read_f64)(in);
}

Result<SizingReport> decode_sizing_report(JsonReader& in) {
  // The zero report is the starting value, and members found in the text overwrite it.
  return api_model::read_json_record(sizing_spec(), in, zero_report());
}

ClientResult<std::vector<PartPlacement>> placements(const Client& client, std::string_view design_id) {
  // The outer list uses list_form, not nullable_list, so a null in place of the whole array is not
  // turned into an empty list.
  return get_decoded(client, stock_scoped_path(client, design_id, "/placements"),
                     api_model::list_form(record_form(part_placement_spec())));
}

ClientResult<std::string> sheet_svg(const Client& client, std::string_view design_id) {
  return client.get_text(stock_scoped_path(client, design_id, "/sheet"));
}

ClientResult<SizingReport> sizing(const Client& client, std::string_view design_id) {
  return get_decoded(client, stock_scoped_path(client, design_id, "/sizing"), decode_sizing_report);
}

ClientResult<std::vector<CamWarning>> design_warnings(const Client& client, std::string_view design_id) {
  // Built without stock_scoped_path, so a client bound to one stock still asks for the warnings of
  // the whole design.
  return get_decoded(client, "/designs/" + encode_path_segment(design_id) + "/warnings",
                     api_model::list_form(record_form(warning_spec())));
}

ClientResult<Answer> render_item(const Client& client, std::string_view design_id, const ItemId& item_id) {
  // The size is fixed in the query. The answer is handed over undecoded, so the caller has to
  // interpret its body.
  return client.request("GET", item_path(design_id, item_id, "/render?size=800"));
}

}  // namespace kolvo::client
