/*
 * Reads the layout of a stock's boards from JSON and posts changes to it. post_for_layout is the
 * shared round trip: it encodes the body, posts it and decodes the answer, stopping at the first
 * failure. set_layout_mode builds its own body and path and hands both over, while
 * layout_place_body only builds a body and leaves the sending to its caller. The tables nest, so
 * one bad board, placement or piece fails the whole layout.
 */
#include "client/calls_layout.h"

#include "api_model/json_record.h"
#include "api_model/json_text.h"
#include "client/body.h"
#include "client/calls_stock.h"
#include "client/decode.h"
#include "client/reading.h"

namespace kolvo::client {

namespace {

using api_model::json_field;
using api_model::JsonRecordSpec;
using api_model::read_f64;
using api_model::read_i32;
using api_model::read_text;
using api_model::record_form;
using reading::kDefaulted;
using reading::null_or;
using reading::nullable_list;

const JsonRecordSpec<LayoutBoard>& board_spec() {
  using R = LayoutBoard;
  static const JsonRecordSpec<R> fields{"LayoutBoard",
                                      {json_field("index", kDefaulted, &R::index, null_or(read_i32, 0)),
                                       json_field("width", kDefaulted, &R::width, null_or(read_f64, 0.0)),
                                       json_field("length", kDefaulted, &R::length, null_or(read_f64, 0.0))}};
  return fields;
}

// Ids and texts have no null_or, so a null there fails the answer. A null `valid` reads false, so
// a piece counts as valid only when the server says so.
const JsonRecordSpec<LayoutPlacement>& placement_spec() {
  using R = LayoutPlacement;
  // The angle is read as any 32-bit integer: 45 is accepted as sent, while 90.5 fails instead of
  // being rounded.
  static const JsonRecordSpec<R> fields{
      "LayoutPlacement",
      {json_field("piece_id", kDefaulted, &R::piece_id, api_model::read_id<PieceKey>),
       json_field("item_id", kDefaulted, &R::item_id, api_model::read_id<ItemId>),
       json_field("part", kDefaulted, &R::part, read_text), json_field("scope", kDefaulted, &R::scope, read_text),
       json_field("board", kDefaulted, &R::board, null_or(read_i32, 0)),
       json_field("x", kDefaulted, &R::x, null_or(read_f64, 0.0)),
       json_field("y", kDefaulted, &R::y, null_or(read_f64, 0.0)),
       json_field("rotation_deg", kDefaulted, &R::rotation_deg, null_or(read_i32, 0)),
       json_field("valid", kDefaulted, &R::valid, null_or(api_model::read_boolean, false)),
       json_field("invalid_reason", kDefaulted, &R::invalid_reason, read_text)}};
  return fields;
}

// A table is tied to its record type by its member pointers, so the placement table cannot serve
// here although the four keys are the same.
const JsonRecordSpec<LayoutPiece>& piece_spec() {
  using R = LayoutPiece;
  static const JsonRecordSpec<R> fields{
      "LayoutPiece",
      {json_field("piece_id", kDefaulted, &R::piece_id, api_model::read_id<PieceKey>),
       json_field("item_id", kDefaulted, &R::item_id, api_model::read_id<ItemId>),
       json_field("part", kDefaulted, &R::part, read_text), json_field("scope", kDefaulted, &R::scope, read_text)}};
  return fields;
}

// A member missing from the answer keeps the struct's starting value, so {} reads as an empty
// mode, no boards or pieces, and zero distances.
const JsonRecordSpec<LayoutView>& view_spec() {
  using R = LayoutView;
  static const JsonRecordSpec<R> fields{
      "LayoutView",
      {json_field("mode", kDefaulted, &R::mode, read_text),
       json_field("boards", kDefaulted, &R::boards, nullable_list(record_form(board_spec()))),
       json_field("placements", kDefaulted, &R::placements, nullable_list(record_form(placement_spec()))),
       json_field("unplaced", kDefaulted, &R::unplaced, nullable_list(record_form(piece_spec()))),
       json_field("gap", kDefaulted, &R::gap, null_or(read_f64, 0.0)),
       json_field("edge", kDefaulted, &R::edge, null_or(read_f64, 0.0))}};
  return fields;
}

}  // namespace

ClientResult<LayoutView> decode_layout_view(std::string_view path, const Answer& answer) {
  return decode_answer(path, answer, record_form(view_spec()));
}

ClientResult<LayoutView> post_for_layout(const Client& client, std::string_view path,
                                         const nlohmann::ordered_json& body) {
  ClientResult<std::string> text = encode_json_body(body);
  if (!text) return client_failure(std::move(text).error());
  // The text is moved into the request and must not be read after this. `path` is only a view and
  // is used again for decoding, so its owner must outlive the whole blocking call.
  ClientResult<Answer> answer = client.request("POST", path, std::move(*text));
  if (!answer) return client_failure(std::move(answer).error());
  return decode_layout_view(path, *answer);
}

ClientResult<LayoutView> set_layout_mode(const Client& client, std::string_view design_id, std::string_view mode) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  api_model::value_field_str(body, "mode", mode);
  // The temporary path lives until this full expression ends, which covers both the request and
  // the decoding.
  return post_for_layout(client, stock_scoped_path(client, design_id, "/layout/mode"), body);
}

nlohmann::ordered_json layout_place_body(const PieceKey& piece_id, std::int32_t board, double x, double y,
                                         std::int32_t rotation_deg) {
  // ordered_json keeps the order of insertion, so the calls below fix the member order; plain
  // nlohmann::json would sort the keys and put "board" first. Piece "0/side#1" on board 1 at
  // 120.5, 40.5 turned by 90 gives
  // {"piece_id":"0/side#1","board":1,"x":120.5,"y":40.5,"rotation_deg":90}.
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  api_model::value_field_str(body, "piece_id", piece_id.text());
  api_model::value_field_i32(body, "board", board);
  api_model::value_field_f64(body, "x", x);
  api_model::value_field_f64(body, "y", y);
  api_model::value_field_i32(body, "rotation_deg", rotation_deg);
  return body;
}

}  // namespace kolvo::client
