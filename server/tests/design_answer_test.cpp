// The design route frame's readers and the design answer's records, without
// a socket: the strict body reader with its exact places, the compact query
// flag, the edit-failure mapping, the CAM settings record and the compact
// answer's shortening of long texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api_model/cam_settings_writer.h"
#include "api_model/json_record.h"
#include "server/designs/answers/design_view.h"
#include "server/designs/answers/param_json.h"
#include "server/designs/frame/frame.h"
#include "server/designs/sessions/sessions.h"

namespace kolvo::server {
namespace design_answer_test {

using nlohmann::ordered_json;

// A small record made up for the reader tests. Both members are optional, so a body that leaves
// one out, or a blank body, reads as nullopt there instead of being refused.
struct MoveRequest {
  std::optional<std::int32_t> to;
  std::optional<std::string> label;
};

// The order of the two fields is part of the spec: an array body fills them by position, so `[1]`
// sets `to`. The record's name matters too, because a refusal quotes it as `expected struct
// MoveRequest`. The static local is built once, which keeps the returned reference valid.
const api_model::JsonRecordSpec<MoveRequest>& move_spec() {
  static const api_model::JsonRecordSpec<MoveRequest> spec{
      "MoveRequest",
      {api_model::json_field("to", api_model::FieldNeed::Defaulted, &MoveRequest::to,
                             api_model::optional_form(api_model::read_i32)),
       api_model::json_field("label", api_model::FieldNeed::Defaulted, &MoveRequest::label,
                             api_model::optional_form(api_model::read_text))}};
  return spec;
}

// No header is set, so what the reader answers in these tests depends on the body alone.
service::Request with_body(std::string body) {
  service::Request request;
  request.method = "POST";
  request.body = std::move(body);
  return request;
}

// Both the parse and the conversion throw when the body is no JSON or has no text under `message`,
// so a refusal in another form fails the test here.
std::string message_of(const service::Response& response) {
  return ordered_json::parse(response.body)["message"].get<std::string>();
}

TEST(DesignFrame, BodyReaderRefusesWithTheReadersPlace) {
  struct Case {
    std::string body;
    std::string message;  // empty: accepted
  };
  // The object is one level: 127 arrays inside it are the deepest allowed.
  const auto nested = [](std::size_t n) { return R"({"x":)" + std::string(n, '[') + std::string(n, ']') + "}"; };
  // The prefix `{"x":` takes 5 columns, so the 128th opening bracket stands at column 5 + 128 =
  // 133, the place the refusal must name.
  const std::string deep = nested(128);
  // Columns count from 1 and name the start of the token refused. In `{"to":1,"to":2}` the second
  // key's opening quote is the 9th character. In `[1, "a", 3]` the third element, one more than
  // the record has members, is the 10th.
  const std::vector<Case> cases = {
      {R"({"to":1,"to":2})", "duplicate field `to` at line 1 column 9"},
      {deep, "recursion limit exceeded at line 1 column 133"},
      {R"({"to":1} x)", "trailing characters at line 1 column 10"},
      {R"({"to":2.5})", "invalid value: floating point `2.5`, expected i32 at line 1 column 7"},
      {R"([1, "a", 3])", "trailing characters at line 1 column 10"},
      {R"("to")", "invalid type: string \"to\", expected struct MoveRequest at line 1 column 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FrameResult<MoveRequest> read = read_request_record(with_body(c.body), move_spec());
    // Only a refused result has an error to read, so the test has to stop here when a body was
    // accepted.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().status, 400);
    EXPECT_EQ(ordered_json::parse(read.error().body)["code"], "invalid_request");
    EXPECT_EQ(message_of(read.error()), c.message);
  }
}

TEST(DesignFrame, BodyReaderAcceptsArraysUnknownKeysAndBlankBodies) {
  // The array form by position: 1 goes to the first member, and the member the array does not
  // reach stays unset.
  FrameResult<MoveRequest> array = read_request_record(with_body("[1]"), move_spec());
  ASSERT_TRUE(array);
  EXPECT_EQ(array->to, 1);
  EXPECT_EQ(array->label, std::nullopt);
  EXPECT_TRUE(read_request_record(with_body(R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}"),
                                  move_spec()));
  // White space of JSON's own kind may surround the value, and a member the record does not know
  // is skipped with everything nested in it.
  FrameResult<MoveRequest> unknown = read_request_record(with_body(R"( {"x":{"y":[1,2]},"to":3} )"), move_spec());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->to, 3);
  // Blank is judged by more than JSON's white space: the last text is a no-break space and an em
  // space. Without a further argument such a body reads as an empty record.
  for (const char* blank : {"", " \t\r\n", "\u00a0\u2003"}) {
    FrameResult<MoveRequest> read = read_request_record(with_body(blank), move_spec());
    ASSERT_TRUE(read) << blank;
    EXPECT_EQ(read->to, std::nullopt);
  }
  // With BlankBody::Refused the caller's sentence is the whole message, with no line or column
  // added.
  FrameResult<MoveRequest> refused =
      read_request_record(with_body("  "), move_spec(), BlankBody::Refused, "to is missing: the request body must give it");
  ASSERT_FALSE(refused);
  EXPECT_EQ(message_of(refused.error()), "to is missing: the request body must give it");
  // Other white space than JSON's around a value is no JSON.
  EXPECT_FALSE(read_request_record(with_body("\u00a0{}"), move_spec()));
  // The byte 0xFF cannot occur in UTF-8. The text `{"label":"` before it is 10 bytes long, so the
  // message, which counts from 0, names index 10.
  FrameResult<MoveRequest> broken = read_request_record(with_body("{\"label\":\"\xff\"}"), move_spec());
  ASSERT_FALSE(broken);
  // The error body every refusal has, not plain text.
  const ordered_json body = ordered_json::parse(broken.error().body);
  EXPECT_EQ(body.value("code", ""), "invalid_request");
  EXPECT_EQ(body.value("message", ""), "Request body didn't contain valid UTF-8: invalid utf-8 sequence from index 10");
}

TEST(DesignFrame, CompactQuery) {
  struct Case {
    const char* query;
    std::optional<bool> compact;  // none: refused
    const char* refusal;
  };
  // An absent flag means false and other parameters are passed over, but the value has to be
  // exactly `true` or `false` in lower case. Giving the flag twice is refused rather than settled
  // in favour of one.
  const Case cases[] = {
      {"", false, ""},
      {"compact=true", true, ""},
      {"compact=false", false, ""},
      {"x=1&compact=true", true, ""},
      {"compact=1", std::nullopt, "compact = '1' is not `true` or `false`"},
      {"compact=TRUE", std::nullopt, "compact = 'TRUE' is not `true` or `false`"},
      {"compact=true&compact=false", std::nullopt, "duplicate field `compact`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    service::Request request;
    request.query = c.query;
    FrameResult<bool> read = extract_compact_query(request);
    // This asks whether a value is expected, not whether it is true: a case expecting `false`
    // belongs in this branch as well, and the value itself is compared through the dereference.
    if (c.compact) {
      ASSERT_TRUE(read);
      EXPECT_EQ(*read, *c.compact);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().status, 400);
      const ordered_json body = ordered_json::parse(read.error().body);
      EXPECT_EQ(body.value("code", ""), "invalid_request");
      EXPECT_EQ(body.value("message", ""), std::string("Failed to deserialize query string: ") + c.refusal);
    }
  }
}

TEST(DesignFrame, EditFailuresBecomeTheirErrors) {
  struct Case {
    EditFailure failure;
    std::uint16_t status;
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      {EditFailure::not_found("no item 7"), 404, "not_found", "no item 7"},
      {EditFailure::invalid("too thin"), 400, "invalid_params", "too thin"},
      {EditFailure::design_closed(), 404, "not_found", "the design closed"},
      {EditFailure::layout_incomplete(), 422, "layout_incomplete",
       "the manual layout is incomplete \u2014 place or fix every piece, or return to auto mode"},
      {EditFailure::invalid_placement("overlaps"), 422, "invalid_placement", "overlaps"},
  };
  for (const Case& c : cases) {
    // The first argument is the code that an `invalid` failure takes. The other kinds carry their
    // own code and status, so it is passed for them too and must not show up in their answers.
    const ApiError error = api_error_from_edit("invalid_params", c.failure);
    EXPECT_EQ(error.status, c.status);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.message, c.message);
  }
}

TEST(DesignFrame, ParameterValuesBetweenJsonAndMaps) {
  // One member for each conversion: a null leaves no entry, a null inside a list is dropped while
  // its number becomes 1.0, an object turns into its compact JSON text, and a boolean into the
  // text "true".
  const ordered_json object = ordered_json::parse(R"({"A":null,"B":[1,null,"x"],"C":{"d":1},"E":true})");
  const mark_base::Settings map = json_params_to_map(object);
  EXPECT_EQ(map.find("A"), nullptr);
  ASSERT_NE(map.find("B"), nullptr);
  EXPECT_EQ(*map.find("B"), mark_base::SettingValue(mark_base::SettingValue::List{1.0, "x"}));
  EXPECT_EQ(*map.find("C"), mark_base::SettingValue(R"({"d":1})"));
  EXPECT_EQ(*map.find("E"), mark_base::SettingValue("true"));
  // A whole double is written without a fraction, so 3.0 gives `3` and not `3.0`.
  EXPECT_EQ(param_value_to_json(3.0).dump(), "3");
  EXPECT_EQ(param_value_to_json(2.5).dump(), "2.5");
  // This is 2^53 + 2, beyond the range in which a double holds each whole number exactly, so it
  // stays a floating value. JSON has no infinity, which therefore becomes null.
  EXPECT_TRUE(param_value_to_json(9007199254740994.0).is_number_float());
  EXPECT_TRUE(param_value_to_json(std::numeric_limits<double>::infinity()).is_null());
}

// Writes the block in two ways, straight into a sink and through a JSON value, and demands equal
// bytes. A member added to one of the two but not the other, or in another place, fails here.
std::string cam_text(const api_model::CamSettings& cam) {
  api_model::JsonSink sink;
  api_model::ObjectWriter object(sink);
  EXPECT_TRUE(write_cam_settings(object, cam));
  EXPECT_TRUE(api_model::json_end_object(object));
  std::string text = std::move(sink).take().value();
  // The writer puts the `cam` key out itself, so the value has to be wrapped under the same key
  // before the texts can be compared.
  Result<std::string> value = api_model::json_value_text(ordered_json{{"cam", cam_settings_to_value(cam)}});
  EXPECT_EQ(value.value(), text);  // the two forms give the same bytes
  return text;
}

TEST(CamSettingsRecord, MembersOrderAndPresence) {
  const api_model::CamSettings defaults = new_design_cam_settings();
  // The exact text fixes the member order and the number form (`0.0`, `45.0`). Unset members such
  // as `material` are written as null, while `entry_mode` and `machine` are left out altogether.
  EXPECT_EQ(cam_text(defaults),
            R"({"cam":{"engrave_tool":null,"cut_tool":null,"tabs":{"enabled":false,"size":0.0},"material":null,)"
            R"("score_outlines":false,"engrave_machine":null,"cut_machine":null,"fill_mode":"pocket",)"
            R"("fill_depth_mm":0.3,"engrave_laser":{"power_percent":null,"speed_mm":null,"empty":true},)"
            R"("cut_laser":{"power_percent":null,"speed_mm":null,"empty":true},"outline_filled":false,)"
            R"("fill_tool":null,"fill_laser":{"power_percent":null,"speed_mm":null,"empty":true},)"
            R"("fill_beam_compensation":false,"engrave_depth_mm":0.3,"pocket_auto_tabs":false,)"
            R"("pocket_area_threshold_mm2":150.0,"cut_depth_per_pass_mm":0.0,"veneer_tool":null,)"
            R"("veneer_laser":{"power_percent":null,"speed_mm":null,"empty":true},"ramp_angle_deg":45.0,)"
            R"("pocket_tabbed_slugs":false}})");
  EXPECT_EQ(cam_settings_to_value(defaults).size(), 23u);

  api_model::CamSettings set = defaults;
  set.entry_mode = "Ramp";  // not exactly "ramp": auto, left out
  EXPECT_EQ(cam_settings_to_value(set).size(), 23u);
  set.entry_mode = "helix";
  set.machine = "m-2";
  // Infinity is a value that was set but cannot be written: `speed_mm` comes out as null while
  // `empty` still says false.
  set.cut_laser.speed_mm = std::numeric_limits<double>::infinity();
  set.fill_laser.power_percent = 80;
  const ordered_json value = cam_settings_to_value(set);
  // The 23 members of before plus `entry_mode` and `machine`, both of which are now written.
  ASSERT_EQ(value.size(), 25u);
  EXPECT_EQ(value.items().begin().key(), "engrave_tool");
  auto last = value.end();
  --last;
  EXPECT_EQ(last.key(), "machine");
  EXPECT_EQ(value["entry_mode"], "helix");
  EXPECT_EQ(value["cut_laser"].dump(), R"({"power_percent":null,"speed_mm":null,"empty":false})");
  EXPECT_EQ(value["fill_laser"].dump(), R"({"power_percent":80,"speed_mm":null,"empty":false})");
  (void)cam_text(set);
}

// The only text whose length varies is the `ART` parameter. The short readout and warning are
// there to show that the compact form leaves its neighbours alone.
DesignView view_with_param(std::string text) {
  DesignView view;
  view.id = "d";
  view.cam = new_design_cam_settings();
  DesignItem item;
  item.id = "i1";
  item.product = "sign";
  item.params["ART"] = std::move(text);
  item.readouts.push_back({"Size", "10 mm"});
  item.warnings.push_back("w");
  view.items.push_back(std::move(item));
  return view;
}

TEST(DesignAnswer, CompactShortensOnlyTextsPast256Bytes) {
  // 5 + 3000 + 6 = 3011 bytes, the count that the replacement text must begin with.
  const std::string svg = "<svg>" + std::string(3000, 'x') + "</svg>";
  const DesignView view = view_with_param(svg);
  // The two calls pass different statuses, so that an answer fixed at one of them would be
  // noticed.
  const service::Response full = design_view_response(view, false, 200);
  const service::Response compact = design_view_response(view, true, 201);
  EXPECT_EQ(full.status, 200);
  EXPECT_EQ(compact.status, 201);
  EXPECT_NE(full.body.find(svg), std::string::npos);
  const ordered_json shortened = ordered_json::parse(compact.body);
  const std::string art = shortened["items"][0]["params"]["ART"];
  EXPECT_EQ(art, api_model::compact_replacement(svg));
  EXPECT_EQ(art.rfind("<3011 bytes, ", 0), 0u) << art;
  EXPECT_EQ(shortened["items"][0]["readouts"][0]["value"], "10 mm");
  EXPECT_EQ(shortened["items"][0]["warnings"][0], "w");
  // Without a long text the two forms are byte for byte equal.
  for (std::size_t length : {std::size_t{10}, std::size_t{256}}) {
    const DesignView small = view_with_param(std::string(length, 'y'));
    EXPECT_EQ(design_view_response(small, true, 200).body, design_view_response(small, false, 200).body);
  }
  // One byte past the limit: 256 is still kept whole, 257 is the first length to be replaced.
  const DesignView over = view_with_param(std::string(257, 'y'));
  EXPECT_NE(design_view_response(over, true, 200).body.find("<257 bytes, "), std::string::npos);
  // The file member comes ninth only when there is a file.
  EXPECT_EQ(ordered_json::parse(full.body).size(), 8u);
  DesignView filed = view;
  filed.file = "/tmp/a.kolvo";
  EXPECT_EQ(ordered_json::parse(design_view_response(filed, true, 200).body).size(), 9u);
}

}  // namespace
}  // namespace kolvo::server
