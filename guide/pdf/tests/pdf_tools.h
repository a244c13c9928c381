// Independent readers of the PDF files the tests write: qpdf checks the
// structure, the poppler tools list the fonts, extract the text and render
// the pages. Files go to a scratch folder under the build tree.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::guide::testing {

using test_support::CommandRun;
using test_support::run_command;
using test_support::shell_quoted;

// A folder of this process's own, made on first use and removed when the
// process ends: test cases run as processes side by side, other users' runs
// share the temporary folder, and a shared folder let one case's files be
// read or removed by another.
inline std::filesystem::path scratch_file(const std::string& name) {
  static const test_support::TempFolder folder;
  return folder.file(name);
}

inline std::filesystem::path write_file(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = scratch_file(name);
  test_support::write_whole_file(path, bytes);
  return path;
}

// qpdf --check passes, pdftoppm renders every page; returns the rendered
// page count (PNG files named after the PDF).
inline int check_and_render(const std::filesystem::path& pdf) {
  const CommandRun check = run_command("qpdf --check " + shell_quoted(pdf.string()) + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
  const std::string prefix = pdf.string() + ".page";
  const CommandRun render =
      run_command("pdftoppm -r 50 -png " + shell_quoted(pdf.string()) + " " + shell_quoted(prefix) + " 2>&1");
  EXPECT_EQ(render.status, 0) << render.output;
  EXPECT_EQ(render.output, "");  // poppler warns on anything it has to repair
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pdf.parent_path())) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(pdf.filename().string() + ".page", 0) == 0) ++pages;
  }
  return pages;
}

inline std::string pdf_text(const std::filesystem::path& pdf) {
  CommandRun text = run_command("pdftotext -enc UTF-8 " + shell_quoted(pdf.string()) + " - 2>&1");
  EXPECT_EQ(text.status, 0) << text.output;
  return std::move(text.output);
}

// Every word of the PDF that pdftotext places outside the page's margins
// (left and right, half a point of slack), as "page {n}: {word} at {x0}-{x1}".
inline std::vector<std::string> words_outside_margins(const std::filesystem::path& pdf, double margin,
                                                      double page_width) {
  const CommandRun run = run_command("pdftotext -bbox -enc UTF-8 " + shell_quoted(pdf.string()) + " - 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> outside;
  int page = 0;
  std::size_t at = 0;
  const auto attribute = [](const std::string& tag, const std::string& name) {
    const std::size_t start = tag.find(name + "=\"");
    if (start == std::string::npos) return 0.0;
    return std::stod(tag.substr(start + name.size() + 2));
  };
  while ((at = run.output.find('<', at)) != std::string::npos) {
    const std::size_t end = run.output.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = run.output.substr(at, end - at + 1);
    if (tag.rfind("<page ", 0) == 0) ++page;
    if (tag.rfind("<word ", 0) == 0) {
      const double x0 = attribute(tag, "xMin");
      const double x1 = attribute(tag, "xMax");
      const std::size_t close = run.output.find("</word>", end);
      const std::string word = run.output.substr(end + 1, close == std::string::npos ? 0 : close - end - 1);
      if (x0 < margin - 0.5 || x1 > page_width - margin + 0.5)
        outside.push_back("page " + std::to_string(page) + ": " + word + " at " + std::to_string(x0) + "-" +
                          std::to_string(x1));
    }
    at = end + 1;
  }
  return outside;
}

inline std::string pdf_fonts(const std::filesystem::path& pdf) {
  CommandRun fonts = run_command("pdffonts " + shell_quoted(pdf.string()) + " 2>&1");
  EXPECT_EQ(fonts.status, 0) << fonts.output;
  return std::move(fonts.output);
}

inline void remove_renders(const std::filesystem::path& pdf) {
  for (const auto& entry : std::filesystem::directory_iterator(pdf.parent_path())) {
    if (entry.path().filename().string().rfind(pdf.filename().string(), 0) == 0) std::filesystem::remove(entry.path());
  }
}

}  // namespace kolvo::guide::testing
