// The tail of a panel step against the stand-in CAM application: the
// toolpath wait with an injected clock (the 15-minute limit without waiting
// 15 minutes), its failure texts, the programs made of the G-code export and
// the file names they may not take, and the entry strategy words.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cam_client/project/replica.h"
#include "cam_client/tests/stand_in_fixture.h"
#include "server/cam/send/panel_send.h"

namespace kolvo::server {
namespace panel_send_test {

using cam_client::testing::CamStandIn;
using cam_client::testing::http_answer;
using Knobs = CamStandIn::ToolpathKnobs;

// A clock that moves only when the wait sleeps, by ten seconds a pause.
struct FakeClock {
  // Starts at the clock's zero point, which is enough because a limit depends on elapsed time and
  // not on the date.
  std::chrono::steady_clock::time_point at{};
  int sleeps = 0;
  // Both callables capture this, so the FakeClock has to outlive the wait that uses them. The
  // first tells the time, the second stands in for sleeping.
  WaitClock clock() {
    return WaitClock{[this] { return at; }, [this](std::chrono::milliseconds pause) {
                       // Pins the real pause at 100 ms while the fake time moves on by 10 s. The
                       // limit of 900 s is thus reached after 90 pauses; a change to the step in
                       // the fake changes the poll counts expected below.
                       EXPECT_EQ(pause, std::chrono::milliseconds(100));
                       ++sleeps;
                       at += std::chrono::seconds(10);
                     }};
  }
};

class ToolpathWait : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_ = cam_client::testing::start_stand_in();
    ASSERT_TRUE(fixture_);
    auto replica = cam_client::ProjectReplica::open(fixture_->client, fixture_->project);
    ASSERT_TRUE(replica) << replica.error().text();
    replica_ = std::make_unique<cam_client::ProjectReplica>(std::move(*replica));
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped early, and then there is no replica to close.
    if (replica_) {
      EXPECT_TRUE(replica_->close());
    }
  }
  std::size_t polls() const {
    std::size_t n = 0;
    for (const auto& request : fixture_->stand_in->log())
      n += request.target == "/projects/" + fixture_->project + "/toolpaths/status";
    return n;
  }
  // Members are destroyed in reverse order, so the replica goes before the fixture that owns the
  // client it was opened with. Keep this declaration first.
  std::unique_ptr<cam_client::testing::StandInFixture> fixture_;
  std::unique_ptr<cam_client::ProjectReplica> replica_;
};

TEST_F(ToolpathWait, EndsAtReadyFailedOrTheLimit) {
  struct Case {
    const char* what;
    Knobs knobs;
    // What the wait returns on success: nullopt for finished toolpaths, otherwise the text of the
    // failure. A failure to read the status is a different thing and comes back as an error.
    std::optional<std::string> outcome;
    std::size_t polls;
  };
  // The first knob is the number of polls answered before the final state shows, so the polls made
  // are one more: 3 gives 4, and 2 gives 3. For End::Never it plays no part and the clock sets the
  // count.
  const Case cases[] = {
      {"ready at once", {0, Knobs::End::Ready, std::nullopt}, std::nullopt, 1},
      {"ready after three polls", {3, Knobs::End::Ready, std::nullopt}, std::nullopt, 4},
      {"failed with its error", {2, Knobs::End::Failed, "tool t9 is too short"}, "tool t9 is too short", 3},
      {"failed without one", {1, Knobs::End::Failed, std::nullopt}, "the toolpaths did not generate", 2},
      // 900 s at 10 s a pause: 90 polls, then the limit.
      {"never", {0, Knobs::End::Never, std::nullopt}, "the toolpaths did not generate within 15 minutes", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_->stand_in->toolpath_jobs(c.knobs);
    const std::size_t before = polls();
    // A new clock for each case, otherwise the time used by one would be taken for the next one's
    // start and sleeps would add up.
    FakeClock fake;
    const auto outcome = wait_for_toolpaths(*replica_, fake.clock());
    ASSERT_TRUE(outcome) << outcome.error().text();
    EXPECT_EQ(*outcome, c.outcome);
    EXPECT_EQ(polls() - before, c.polls);
  }
}

TEST_F(ToolpathWait, OnlyTheExactStatesEndIt) {
  // "Ready" is not "ready": the wait goes on to its limit.
  fixture_->stand_in->script("GET", "/projects/" + fixture_->project + "/toolpaths/status",
                             {{http_answer(200, R"({"state":"Ready","error":null,"effective_voxel_resolution":1})").raw,
                               std::chrono::milliseconds(0), true}});
  FakeClock fake;
  const auto outcome = wait_for_toolpaths(*replica_, fake.clock());
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(*outcome, std::optional<std::string>("the toolpaths did not generate within 15 minutes"));
  // 90 pauses of 10 s are the whole 900 s: the unknown state is treated as still running and does
  // not cut the wait short.
  EXPECT_EQ(fake.sleeps, 90);
}

TEST_F(ToolpathWait, AStatusThatCannotBeReadEndsTheSend) {
  fixture_->stand_in->script("GET", "/projects/" + fixture_->project + "/toolpaths/status",
                             {http_answer(500, R"({"code":"boom","message":"no status"})")});
  FakeClock fake;
  const auto outcome = wait_for_toolpaths(*replica_, fake.clock());
  // An error, not an outcome text: the wait does not go on polling to its limit after a failed
  // request, and the message of the answer is kept in the error.
  ASSERT_FALSE(outcome);
  EXPECT_NE(outcome.error().text().find("no status"), std::string::npos);
}

// The default G-code is a placeholder for programs whose content does not matter. Passing nullopt
// makes a program that came without any.
cam_client::GcodeProgramDto program(std::string name, std::string tool_type, std::optional<std::string> gcode = "G0") {
  cam_client::GcodeProgramDto out;
  out.name = std::move(name);
  out.tool_type = std::move(tool_type);
  out.gcode = std::move(gcode);
  return out;
}

TEST(PanelPrograms, SuffixesAndMachines) {
  struct Case {
    std::string setup_sheet_name;
    std::vector<cam_client::GcodeProgramDto> programs;
    std::vector<std::pair<std::string, std::string>> want;  // suffix, machine
  };
  // The base is the sheet name less "-setup", or the whole name as with "sheet". A lone program
  // gets no suffix whatever its name. Among several, the base is cut from the front, so
  // "1-cut-router" leaves "-router" and "1-cutter" leaves "ter"; a name that does not start with
  // it is added whole after a dash, as "T2" becomes "-T2".
  const Case cases[] = {
      {"1-cut-setup", {program("anything", "rotary")}, {{"", "router"}}},
      {"1-cut-setup",
       {program("1-cut-router", "rotary"), program("T2", "laser")},
       {{"-router", "router"}, {"-T2", "laser"}}},
      {"1-cut-setup",
       {program("1-cut", "drag"), program("1-cutter", "plasma")},
       {{"", "drag knife"}, {"ter", "plasma"}}},
      // An empty base: each program's whole name.
      {"-setup", {program("a", "rotary"), program("b", "")}, {{"a", "router"}, {"b", ""}}},
      {"sheet", {program("sheet-x", "rotary"), program("y", "rotary")}, {{"-x", "router"}, {"-y", "router"}}},
  };
  for (const Case& c : cases) {
    cam_client::GcodeExportDto exported;
    exported.setup_sheet_name = c.setup_sheet_name;
    exported.programs = c.programs;
    const auto programs = panel_programs(exported);
    ASSERT_TRUE(programs) << programs.error().text();
    std::vector<std::pair<std::string, std::string>> got;
    // Pairs are compared in a vector, so the programs have to come back in the order of the
    // export.
    for (const PanelProgram& p : *programs) got.emplace_back(p.suffix, p.machine);
    EXPECT_EQ(got, c.want) << c.setup_sheet_name;
  }
}

TEST(PanelPrograms, RefusesWhatCannotBeWrittenBeforeAnyFile) {
  struct Case {
    std::vector<cam_client::GcodeProgramDto> programs;
    std::string message;
  };
  const std::string unsafe = " that cannot be written as a file of its own";
  // Each case has an acceptable program beside the refused one, and the whole export is still
  // refused. The NUL case gives the length 3 explicitly, because a string made from the bare
  // literal would end after "a".
  const Case cases[] = {
      {{program("a", "rotary"), program("b", "rotary", std::nullopt), program("c", "rotary")},
       "Quorvane's export left out b's G-code"},
      {{program("x", "rotary"), program("../../etc/x", "rotary")}, "Quorvane's export named a program ../../etc/x" + unsafe},
      {{program("x", "rotary"), program("a/b", "rotary")}, "Quorvane's export named a program a/b" + unsafe},
      {{program("x", "rotary"), program("a..b", "rotary")}, "Quorvane's export named a program a..b" + unsafe},
      {{program("x", "rotary"), program("a\\b", "rotary")}, "Quorvane's export named a program a\\b" + unsafe},
      {{program("x", "rotary"), program("a\nb", "rotary")}, "Quorvane's export named a program a\nb" + unsafe},
      {{program("x", "rotary"), program(std::string("a\0b", 3), "rotary")},
       "Quorvane's export named a program " + std::string("a\0b", 3) + unsafe},
      // "p-x" and "x" both give the suffix "-x" under the base "p".
      {{program("p-x", "rotary"), program("x", "laser")},
       "Quorvane's export named a program x whose file would overwrite another program's"},
  };
  for (const Case& c : cases) {
    cam_client::GcodeExportDto exported;
    // Makes the base "p", on which the clash in the last case depends.
    exported.setup_sheet_name = "p-setup";
    exported.programs = c.programs;
    const auto programs = panel_programs(exported);
    ASSERT_FALSE(programs) << c.message;
    // The refusal is made on this side and not by the application: it has the form of an API error
    // with the code "internal", but the HTTP status is 0 because no answer stands behind it.
    EXPECT_EQ(programs.error().kind(), cam_client::CamError::Kind::Api);
    EXPECT_EQ(programs.error().status(), 0);
    ASSERT_TRUE(programs.error().api_error().error);
    EXPECT_EQ(programs.error().api_error().error->code, "internal");
    EXPECT_EQ(programs.error().api_error().error->message, c.message);
  }
}

TEST(EntryStrategies, WordsOfTheEntryMode) {
  // The word must match exactly. A capital, a trailing space, an unknown mode or no mode at all is
  // not an error but falls back to "auto".
  for (const auto& [mode, word] : std::vector<std::pair<std::string, std::string>>{
           {"helix", "helix"}, {"ramp", "ramp"}, {"auto", "auto"}, {"", "auto"}, {"Ramp", "auto"},
           {"ramp ", "auto"}, {"HELIX", "auto"}, {"plunge", "auto"}})
    EXPECT_EQ(entry_strategy_word(mode), word) << mode;
}

}  // namespace panel_send_test
}  // namespace kolvo::server
