/*
 * Exercises the project state record, whose JSON object holds three lists of its own beside the
 * project's setup fields. The table's rows are read as body text, as a parsed tree and as a
 * buffered value, through the three methods of ProjectStateReaders. The lists are read where they
 * stand, while other keys are set aside until the object has ended, and the expected error
 * positions follow from that order. Later tests cover empty and truncated bodies, the nesting
 * bound and the key matcher.
 */
#include "cam_client/records/project_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cam_client/tests/sources.h"

namespace kolvo::cam_client {
namespace project_state_test {

using testing::Row;

struct ProjectStateReaders {
  // An empty body reads successfully as no value; here that becomes a failure, because this method
  // has to return a plain record.
  Result<ProjectStateDto> text(const std::string& input) const {
    KOLVO_TRY(std::optional<ProjectStateDto> state, read_project_state_text(input));
    if (!state) return fail("no value");
    return std::move(*state);
  }
  Result<ProjectStateDto> value(const nlohmann::ordered_json& tree) const { return read_project_state_payload(tree); }
  Result<ProjectStateDto> buffered(BufferedValue& v) const { return read_flattened_buffered(project_state_spec(), v); }
};

template <class R>
R record_of(auto&& edit) {
  R record;
  edit(record);
  return record;
}

TEST(ProjectStateRecord, CaseTableOverEverySource) {
  using S = ProjectStateDto;
  // Expected result of the row that fills all three lists. The top-level name and revision land in
  // project, apart from the part's own name, and the operation ["o"] shows that the array form
  // sets id first. The row's bbox and the group's name have no counterpart here.
  S named;
  named.project.name = "job";
  named.project.revision = 4;
  named.parts.resize(1);
  named.parts[0].part.name = "side";
  named.parts[0].paths.resize(1);
  named.groups.resize(1);
  named.groups[0].id = "g";
  named.operations.resize(1);
  named.operations[0].id = "o";
  // A bad list value is reported where it starts, a bad setup value at the closing brace: the null
  // of skim_lifts begins at column 15, yet the error says 30. The state and its parts are refused
  // in array form, even when empty. An unknown key given twice is no error.
  const std::vector<Row<S>> rows = {
      {R"({})", S{}, "", ""},
      {R"({"parts":[{}]})", record_of<S>([](S& s) { s.parts.resize(1); }), "", ""},
      {R"({"name":"job","bbox":[1,2,3,4],"revision":4,"parts":[{"name":"side","revision":3,"paths":[{}]}],)"
       R"("groups":[{"id":"g","name":"ignored"}],"operations":[["o"]],"x":{"y":[]}})",
       named, "", ""},
      {R"({"x":1,"x":[2]})", S{}, "", ""},
      // The state's own list twice fails at its second key; a setup key twice
      // once the object has ended, at its closing brace.
      {R"({"parts":[{}],"parts":[]})", S{}, "duplicate field `parts` at line 1 column 15", "",
       "duplicate field `parts`", ""},
      {R"({"revision":1,"parts":[],"revision":2} )", record_of<S>([](S& s) { s.project.revision = 2; }),
       "duplicate field `revision` at line 1 column 38", "", "duplicate field `revision`", ""},
      {R"({"parts":[{"paths":null}]})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 20",
       "invalid type: null, expected a sequence"},
      {R"({"parts":[[]]})", std::nullopt, "invalid type: sequence, expected struct PartStateDto at line 1 column 11",
       "invalid type: sequence, expected struct PartStateDto"},
      {R"({"parts":null})", std::nullopt, "invalid type: null, expected a sequence at line 1 column 10",
       "invalid type: null, expected a sequence"},
      {R"({"groups":{}})", std::nullopt, "invalid type: map, expected a sequence at line 1 column 11",
       "invalid type: map, expected a sequence"},
      {R"({"operations":"x"})", std::nullopt, R"(invalid type: string "x", expected a sequence at line 1 column 15)",
       R"(invalid type: string "x", expected a sequence)"},
      {R"({"groups":[{"rpm":1.5}]})", std::nullopt,
       "invalid type: floating point `1.5`, expected i32 at line 1 column 19",
       "invalid type: floating point `1.5`, expected i32"},
      {R"({"skim_lifts":null,"parts":[]})", std::nullopt, "invalid type: null, expected a boolean at line 1 column 30",
       "invalid type: null, expected a boolean"},
      {R"([])", std::nullopt, "invalid type: sequence, expected struct ProjectStateDto at line 1 column 1",
       "invalid type: sequence, expected struct ProjectStateDto"},
      {R"(null)", std::nullopt, "invalid type: null, expected struct ProjectStateDto at line 1 column 1",
       "invalid type: null, expected struct ProjectStateDto"},
  };
  testing::check_rows(rows, ProjectStateReaders{});
}

TEST(ProjectStateAnswer, TheBodyEnvelope) {
  Result<std::optional<ProjectStateDto>> empty = read_project_state_text("");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());
  Result<std::optional<ProjectStateDto>> defaults = read_project_state_text("{} \n");
  ASSERT_TRUE(defaults);
  ASSERT_TRUE(defaults->has_value());
  EXPECT_TRUE((*defaults)->project.skim_lifts);
  struct Case {
    const char* body;
    const char* message;
  };
  for (const Case& c : {Case{" ", "EOF while parsing a value at line 1 column 2"},
                        Case{"{}x", "trailing characters at line 1 column 3"},
                        Case{"{}\n{}", "trailing characters at line 2 column 1"},
                        Case{R"({"parts":[)", "EOF while parsing a list at line 1 column 11"}}) {
    SCOPED_TRACE(c.body);
    Result<std::optional<ProjectStateDto>> got = read_project_state_text(c.body);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, c.message);
  }
}

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The outer object is one level, so 126 arrays reach 127 and pass, while 127 arrays are one too
// many. The refused bracket is the 127th after the five characters {"x": and so stands at column 5
// + 127 = 132.
TEST(ProjectStateAnswer, UnknownTopLevelValuesCountAgainstTheBoundSkippedOnesDoNot) {
  EXPECT_TRUE(read_project_state_text(R"({"x":)" + arrays(126) + "}"));
  Result<std::optional<ProjectStateDto>> over = read_project_state_text(R"({"x":)" + arrays(127) + "}");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "recursion limit exceeded at line 1 column 132");
  for (std::size_t depth : {127u, 100000u}) {
    SCOPED_TRACE(depth);
    Result<std::optional<ProjectStateDto>> skipped =
        read_project_state_text(R"({"groups":[{"x":)" + arrays(depth) + R"(,"id":"g"}]})");
    ASSERT_TRUE(skipped) << skipped.error().message;
    ASSERT_EQ((*skipped)->groups.size(), 1u);
    // The id follows the deep value in the text, so reading it shows that the skip ended at the
    // matching bracket.
    EXPECT_EQ((*skipped)->groups[0].id, "g");
  }
}

// A key outside the three lists comes back as its own text, and matching is case sensitive.
// std::get throws on the wrong alternative, so these lines check the kind of result as well as its
// content.
TEST(ProjectStateKeys, TheThreeListsAndEverythingElse) {
  EXPECT_EQ(std::get<ProjectStateKey>(project_state_key_from_text("parts")), ProjectStateKey::Parts);
  EXPECT_EQ(std::get<ProjectStateKey>(project_state_key_from_text("groups")), ProjectStateKey::Groups);
  EXPECT_EQ(std::get<ProjectStateKey>(project_state_key_from_text("operations")), ProjectStateKey::Operations);
  EXPECT_EQ(std::get<std::string>(project_state_key_from_text("Parts")), "Parts");
  EXPECT_EQ(std::get<std::string>(project_state_key_from_text("revision")), "revision");
}

}  // namespace
}  // namespace kolvo::cam_client
