/*
 * Supplies the table by which a decal is read from JSON, and the step that brings the record to
 * one normal form. Null is accepted for the fields: some readers keep it as unset, others replace
 * it by zero or an empty text. normalize_decal runs apart from reading, so a record holds the
 * spellings it was given until that is called.
 */
#include "api_model/decal.h"

#include <utility>

namespace kolvo::api_model {

namespace {

// null reads as `fallback`, anything else by `form`.
template <class Form>
auto null_or(Form form, FormValue<Form> fallback) {
  // Captures are copies, since the returned reader is kept in the spec after this call ends.
  return [form, fallback](JsonReader& in) -> Result<FormValue<Form>> {
    KOLVO_TRY(JsonKind kind, in.peek());
    if (kind == JsonKind::Null) {
      // Peeking leaves the null in the input, so it must be consumed before the fallback is
      // returned.
      KOLVO_TRY_STATUS(in.read_null());
      return fallback;
    }
    return form(in);
  };
}

JsonRecordSpec<RawDecal> make_spec() {
  using R = RawDecal;
  constexpr FieldNeed kOpt = FieldNeed::Defaulted;
  const auto text = optional_form(read_text);
  const auto number = null_or(read_f64, 0.0);
  // Unlike `text`, this merges null with an empty text; for the anchor, both then become "center"
  // in normalize_decal.
  const auto plain = null_or(read_text, std::string());
  return JsonRecordSpec<RawDecal>{
      "Decal",
      {
          json_field("part", kOpt, &R::part, text),
          json_field("kind", kOpt, &R::kind, text),
          json_field("payload", kOpt, &R::payload, optional_form(read_long_text)),
          json_field("x", kOpt, &R::x, number),
          json_field("y", kOpt, &R::y, number),
          json_field("width", kOpt, &R::width, number),
          json_field("height", kOpt, &R::height, number),
          json_field("quarter_turns", kOpt, &R::quarter_turns, null_or(read_i32, std::int32_t{0})),
          json_field("block", kOpt, &R::block, text),
          json_field("font", kOpt, &R::font, plain),
          json_field("placement", kOpt, &R::placement, plain),
          json_field("placement_margin", kOpt, &R::placement_margin, number),
          json_field("anchor", kOpt, &R::anchor, plain),
          json_field("offset_x", kOpt, &R::offset_x, number),
          json_field("offset_y", kOpt, &R::offset_y, number),
          json_field("id", kOpt, &R::id, text),
          json_field("qr_level", kOpt, &R::qr_level, text),
          json_field("qr_encoding", kOpt, &R::qr_encoding, text),
          json_field("face", kOpt, &R::face, text),
          json_field("fill_finish", kOpt, &R::fill_finish, text),
      }};
}

}  // namespace

const JsonRecordSpec<RawDecal>& raw_decal_spec() {
  static const JsonRecordSpec<RawDecal> form = make_spec();
  return form;
}

RawDecal normalize_decal(RawDecal decal) {
  if (decal.anchor.empty()) decal.anchor = "center";
  // Front is the same as unset, so the two spellings compare equal afterwards; "back" would be
  // kept.
  if (decal.face == "front") decal.face.reset();
  if (decal.fill_finish == "inherit") decal.fill_finish.reset();
  return decal;
}

}  // namespace kolvo::api_model
