// The texts of a job sent to the CAM application, over sent steps made by
// hand: programs, instructions and README written in order, each project's
// setup sheet named as its panel's instructions, the warnings of a project
// on a named stock's panel prefixed with the stock, and the first failing
// file ending the rest.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "server/export/job/job_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::server {
namespace job_files_test {

namespace fs = std::filesystem;

using Scratch = test_support::TempFolder;

using test_support::file_text;

// The project path is only a name here: no .qvpr file is made on disk, so the tests rely on its
// being noted and not read. The program's empty suffix makes its file plain "1-cut.nc".
SentPanel sent_step(const std::string& folder, const std::string& panel, const std::string& step) {
  SentPanel sent;
  sent.step.name = panel + "-" + step;
  sent.step.stem = folder + "/" + panel + "/" + step;
  sent.step.notes = "Zero on the board's corner.";
  sent.qvpr_path = sent.step.stem + ".qvpr";
  sent.programs = {{"", "router", "G0 X0\n"}};
  sent.export_warnings = {"feed is slow"};
  sent.setup_sheet = "Stock top at Z 0.";
  sent.valid = true;
  return sent;
}

// The panel names match the folders sent_step is given, which is what ties a sent step to its
// panel. Both panels carry a stock name, so their warnings get the stock's prefix.
JobSummary two_stocks() {
  JobSummary job;
  for (const auto& [name, stock] : {std::pair{"panel-1", "Birch"}, std::pair{"panel-2", "Oak"}}) {
    PanelSummary panel;
    panel.name = name;
    panel.stock_key = stock;
    panel.setup = "Stock: 6 mm ply\n";
    panel.stock_name = stock;
    job.panels.push_back(panel);
  }
  return job;
}

// The sends cover both panels and no panel is chosen, so this run shows the full order of writing.
TEST(JobTexts, ProgramsThenInstructionsThenReadme) {
  Scratch scratch;
  const std::string f = scratch.path();
  Result<ExportFolder> folder = ExportFolder::open(f);
  ASSERT_TRUE(folder) << folder.error().message;
  const std::vector<SentPanel> sent = {sent_step(f, "panel-1", "1-cut"), sent_step(f, "panel-2", "1-cut")};
  Result<JobTexts> texts = write_job_texts(*folder, two_stocks(), std::nullopt, sent);
  ASSERT_TRUE(texts) << texts.error().message;
  // Each warning is built in two layers: write_step_files puts the project name before it, then
  // the stock goes in front, as "Birch, " + "panel-1-1-cut: feed is slow".
  EXPECT_EQ(texts->warnings,
            (std::vector<std::string>{"Birch, panel-1-1-cut: feed is slow", "Oak, panel-2-1-cut: feed is slow"}));
  ASSERT_EQ(texts->projects.size(), 2u);
  // The setup sheet's path is named while the programs are written, before the instructions file
  // it points at exists.
  EXPECT_EQ(texts->projects[0].setup_sheet_path, f + "/panel-1/instructions.txt");
  EXPECT_EQ(texts->projects[1].setup_sheet_path, f + "/panel-2/instructions.txt");
  EXPECT_EQ(texts->projects[0].gcode_paths, (std::vector<std::string>{f + "/panel-1/1-cut.nc"}));
  // The order matters because a failing file ends the rest: each project is noted just before its
  // own programs, all steps come before the first instructions, and the README closes the list.
  EXPECT_EQ(folder->written(),
            (std::vector<std::string>{f + "/panel-1/1-cut.qvpr", f + "/panel-1/1-cut.nc", f + "/panel-2/1-cut.qvpr",
                                      f + "/panel-2/1-cut.nc", f + "/panel-1/instructions.txt",
                                      f + "/panel-2/instructions.txt", f + "/README.txt"}));
  const std::string instructions = file_text(f + "/panel-1/instructions.txt");
  // The setup line "Stock: 6 mm ply" takes in the panel's stock name and keeps the material in
  // brackets.
  EXPECT_NE(instructions.find("Stock: Birch (6 mm ply)"), std::string::npos) << instructions;
  EXPECT_NE(instructions.find("1. panel-1-1-cut\n   1-cut.nc (router)\n"), std::string::npos) << instructions;
  EXPECT_NE(instructions.find("   Stock top at Z 0."), std::string::npos) << instructions;
  const std::string readme = file_text(f + "/README.txt");
  // The README line shows the setup's material without its "Stock: " label.
  EXPECT_NE(readme.find("panel-2/  6 mm ply\n   1-cut.nc (router)"), std::string::npos) << readme;
}

// Only the chosen panel's instructions; the README still comes last.
TEST(JobTexts, OnePanelOfTwo) {
  Scratch scratch;
  const std::string f = scratch.path();
  Result<ExportFolder> folder = ExportFolder::open(f);
  ASSERT_TRUE(folder);
  const std::vector<SentPanel> sent = {sent_step(f, "panel-2", "1-cut")};
  // The choice is 1-based, so 2 means panel-2, the only panel with a sent step; the summary still
  // holds both panels.
  ASSERT_TRUE(write_job_texts(*folder, two_stocks(), 2, sent));
  EXPECT_FALSE(fs::exists(f + "/panel-1/instructions.txt"));
  EXPECT_TRUE(fs::exists(f + "/panel-2/instructions.txt"));
  EXPECT_EQ(folder->written().back(), f + "/README.txt");
}

// The failure comes at the first instructions file, after the programs of both steps, so the files
// to look for are those that follow it.
TEST(JobTexts, AFailingInstructionsFileStopsTheRest) {
  Scratch scratch;
  const std::string f = scratch.path();
  // A folder at the file's path makes the write fail whatever rights the test runs with, which a
  // read-only file would not do for root.
  fs::create_directories(f + "/panel-1/instructions.txt");  // a folder where the file goes
  Result<ExportFolder> folder = ExportFolder::open(f);
  ASSERT_TRUE(folder);
  const std::vector<SentPanel> sent = {sent_step(f, "panel-1", "1-cut"), sent_step(f, "panel-2", "1-cut")};
  Result<JobTexts> texts = write_job_texts(*folder, two_stocks(), std::nullopt, sent);
  ASSERT_FALSE(texts);
  EXPECT_FALSE(fs::exists(f + "/panel-2/instructions.txt"));
  EXPECT_FALSE(fs::exists(f + "/README.txt"));
}

}  // namespace job_files_test
}  // namespace kolvo::server
