// One decal as the API carries it: the flat record of a decal request body, of
// a design answer's `decals` and of the client's decal, with its member list
// (the JSON names in record order) and its default form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api_model/json_record.h"

namespace kolvo::api_model {

// Lengths in millimetres. Absent and null members read alike: unset texts, 0
// numbers, empty `font`, `placement` and `anchor`.
struct RawDecal {
  std::optional<std::string> part;
  std::optional<std::string> kind;
  std::optional<std::string> payload;
  double x = 0.0;  // the placement centre in the part's (or back face's) frame
  double y = 0.0;
  double width = 0.0;  // the box the artwork fits within
  double height = 0.0;
  std::int32_t quarter_turns = 0;  // counter-clockwise, as given (not reduced)
  std::optional<std::string> block;
  std::string font;
  std::string placement;  // a placement name, "" for a blank placement
  double placement_margin = 0.0;
  std::string anchor;
  double offset_x = 0.0;
  double offset_y = 0.0;
  std::optional<std::string> id;
  std::optional<std::string> qr_level;
  std::optional<std::string> qr_encoding;
  std::optional<std::string> face;         // unset: the front
  std::optional<std::string> fill_finish;  // unset: the item's own finish

  friend bool operator==(const RawDecal&, const RawDecal&) = default;
};

// The record's twenty members in order, named "struct Decal" in messages:
// each takes null as absent, numbers any JSON number, `quarter_turns` a JSON
// integer within 32 bits, texts only strings. Its field keys are the decal's
// member names.
const JsonRecordSpec<RawDecal>& raw_decal_spec();

// The default form: an empty anchor becomes "center", a face of exactly
// "front" and a fill finish of exactly "inherit" become unset; every other
// member (and every other text of those three) is kept.
RawDecal normalize_decal(RawDecal decal);

}  // namespace kolvo::api_model
