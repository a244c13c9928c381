/*
 * Checks how JSON becomes job, tool preset and undo-state records, and how bad JSON is reported.
 * The tests put their cases in tables whose rows hold the JSON text, the expected record or
 * nullopt, and the failure message in two wordings, with and without a line and column. Each table
 * goes to check_record_rows together with the spec of its record type. Expected records start from
 * a default one and set only what the JSON sets, so absent keys are expected to leave defaults.
 */
#include "cam_client/records/job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace job_test {

using testing::Row;

template <class R>
R record_of(auto&& edit) {
  R record;
  edit(record);
  return record;
}

const char* const kNoOffset =
    "the timestamp \"2026-12-19T07:08:57\" is not an RFC 3339 date-time with a UTC offset: it has no UTC offset";

// Null is accepted for completed_at, progress and error, which stay unset, but refused for
// created_at, although that key may be absent.
TEST(JobRecord, CaseTableOverEverySource) {
  using J = JobDto;
  // The out-of-range rows sit one past the limit: 9223372036854775808 is 2^63 and 2147483648 is
  // 2^31. The value 3.0 fails for its type instead, even though it is whole.
  const std::vector<Row<J>> rows = {
      {R"({"id":"j1","state":"running"})", record_of<J>([](J& j) { j.id = "j1", j.state = "running"; }), "", ""},
      {R"({"completed_at":null,"progress":null,"error":null})", J{}, "", ""},
      {R"({"created_at":"2026-12-19T07:08:57.25+02:00","completed_at":"2026-12-19T05:09:00Z","revision_at_start":-1})",
       record_of<J>([](J& j) {
         // 07:08:57.25 at +02:00 is 05:08:57.25 UTC; the fraction is held apart as 250000000
         // nanoseconds.
         j.created_at = Timestamp{1797656937, 250000000};
         j.completed_at = Timestamp{1797656940, 0};
         j.revision_at_start = -1;
       }),
       "", ""},
      {R"({"progress":{"current_operation_name":"Outline","current":2,"total":5,"overall_percent":100},)"
       R"("error":{"kind":"timeout","message":"took too long"}})",
       record_of<J>([](J& j) {
         j.progress = JobProgress{"Outline", 2, 5, 100};
         j.error = JobError{"timeout", "took too long"};
       }),
       "", ""},
      {R"({"created_at":null})", std::nullopt, "invalid type: null, expected a string at line 1 column 15",
       "invalid type: null, expected a string"},
      {R"({"created_at":"2026-12-19T07:08:57"})", std::nullopt, std::string(kNoOffset) + " at line 1 column 15",
       kNoOffset},
      {R"({"revision_at_start":9223372036854775808})", std::nullopt,
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 22",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"revision_at_start":3.0})", std::nullopt,
       "invalid type: floating point `3.0`, expected i64 at line 1 column 22",
       "invalid type: floating point `3.0`, expected i64"},
      {R"({"progress":{"overall_percent":2147483648}})", std::nullopt,
       "invalid value: integer `2147483648`, expected i32 at line 1 column 32",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"error":"boom"})", std::nullopt, R"(invalid type: string "boom", expected struct JobError at line 1 column 10)",
       R"(invalid type: string "boom", expected struct JobError)"},
  };
  testing::check_record_rows(job_spec(), rows);
}

TEST(ToolPresetRecord, CaseTableOverEverySource) {
  using T = ToolPresetDto;
  // An absent meta or an empty one gives the default, but null is an error for meta and for
  // properties alike.
  const std::vector<Row<T>> rows = {
      {R"({})", T{}, "", ""},
      {R"({"id":"p","tool_id":"t","meta":{},"properties":{"name":"6 mm up-cut","rpm":18000,"b":{"c":[1]}}})",
       record_of<T>([](T& t) {
         t.id = "p", t.tool_id = "t";
         t.properties = ordered_json::parse(R"({"name":"6 mm up-cut","rpm":18000,"b":{"c":[1]}})");
       }),
       "", ""},
      {R"({"meta":{"is_default":true,"is_user_modified":true}})",
       record_of<T>([](T& t) { t.meta = LibraryMeta{true, true}; }), "", ""},
      {R"({"properties":null})", std::nullopt, "invalid type: null, expected a map at line 1 column 15",
       "invalid type: null, expected a map"},
      {R"({"meta":null})", std::nullopt, "invalid type: null, expected struct LibraryMeta at line 1 column 9",
       "invalid type: null, expected struct LibraryMeta"},
  };
  testing::check_record_rows(tool_preset_spec(), rows);
  // Blanks around the object are accepted.
  Result<ToolPresetDto> preset = decode_tool_preset(R"( {"id":"p"} )");
  ASSERT_TRUE(preset) << preset.error().message;
  EXPECT_EQ(preset->id, "p");
  Result<LibraryMeta> meta = decode_library_meta(R"({"is_default":"yes"})");
  ASSERT_FALSE(meta);
  EXPECT_EQ(meta.error().message, R"(invalid type: string "yes", expected a boolean at line 1 column 15)");
}

TEST(UndoStateRecord, CaseTableOverEverySource) {
  using U = UndoStateDto;
  // Record decoding refuses the string "true" for a boolean, unlike the operation.enabled.changed
  // event, which takes "TRUE " as true.
  const std::vector<Row<U>> rows = {
      {R"({})", U{}, "", ""},
      {R"({"can_undo":true,"next_undo_description":"Move part","next_redo_description":null})",
       record_of<U>([](U& u) { u.can_undo = true, u.next_undo_description = "Move part"; }), "", ""},
      {R"({"can_undo":"true"})", std::nullopt, R"(invalid type: string "true", expected a boolean at line 1 column 13)",
       R"(invalid type: string "true", expected a boolean)"},
  };
  testing::check_record_rows(undo_state_spec(), rows);
}

}  // namespace
}  // namespace kolvo::cam_client
