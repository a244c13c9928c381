// The independent readers every exported file must satisfy, by its
// extension: SVG through xmllint and rsvg-convert, PDF through qpdf and
// pdftoppm with every word inside the margins, STEP through OpenCASCADE's reader with every solid closed and of
// positive volume. Shared by the writers' tests and the folder route's.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guide/pdf/page_model.h"
#include "guide/pdf/tests/pdf_tools.h"
#include "tests/support/run_command.h"
#include "tests/support/step_reference.h"
#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"

namespace kolvo::server::testing {

inline bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The file as a reader sees it; `path` is where its bytes lie on disk.
inline void expect_readable_export_file(const std::filesystem::path& path, const std::string& bytes) {
  const std::string name = path.filename().string();
  using test_support::CommandRun;
  using test_support::run_command;
  using test_support::shell_quoted;
  const std::string file = shell_quoted(path.string());
  if (ends_with(name, ".svg")) {
    const CommandRun lint = test_support::xmllint_check(path);
    EXPECT_EQ(lint.status, 0) << name << ": " << lint.output;
    const std::string png = path.string() + ".check.png";
    const CommandRun render = test_support::rsvg_to_png(path, png, "");
    EXPECT_EQ(render.status, 0) << name << ": " << render.output;
    std::filesystem::remove(png);
  } else if (ends_with(name, ".pdf")) {
    const CommandRun check = run_command("qpdf --check " + file + " 2>&1");
    EXPECT_EQ(check.status, 0) << name << ": " << check.output;
    const std::string prefix = path.string() + ".check";
    const CommandRun render = run_command("pdftoppm -r 20 -f 1 -l 2 -png " + file + " " + shell_quoted(prefix) + " 2>&1");
    EXPECT_EQ(render.status, 0) << name << ": " << render.output;
    EXPECT_EQ(render.output, "") << name;
    // No word of a guide runs past the page's margins (a wide table wraps).
    EXPECT_EQ(guide::testing::words_outside_margins(path, guide::MARGIN, guide::PAGE_WIDTH), std::vector<std::string>{})
        << name;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
      if (entry.path().filename().string().rfind(path.filename().string() + ".check", 0) == 0)
        std::filesystem::remove(entry.path());
  } else if (ends_with(name, ".step")) {
    const kolvo::testing::StepReadBack back = kolvo::testing::read_step_text(bytes);
    ASSERT_TRUE(back.read) << name << ": " << back.failure;
    EXPECT_FALSE(back.solids.empty()) << name;
    for (const auto& solid : back.solids) {
      EXPECT_TRUE(solid.closed) << name;
      EXPECT_GT(solid.volume, 0.0) << name;
    }
  } else {
    EXPECT_TRUE(ends_with(name, ".txt")) << name;
    EXPECT_FALSE(bytes.empty()) << name;
  }
}

// Writes the bytes to a scratch file of that name and reads it back.
inline void expect_readable_export_bytes(const std::string& name, const std::string& bytes) {
  const test_support::TempFolder scratch;
  const std::filesystem::path dir = scratch.path();
  std::string flat = name;
  for (char& c : flat)
    if (c == '/') c = '_';
  const std::filesystem::path path = dir / flat;
  std::ofstream(path, std::ios::binary) << bytes;
  expect_readable_export_file(path, bytes);
}

}  // namespace kolvo::server::testing
