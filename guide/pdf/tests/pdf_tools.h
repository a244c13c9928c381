// Independent readers of the PDF files the tests write: qpdf checks the
// structure, the poppler tools list the fonts, extract the text and render
// the pages. Files go to a scratch folder under the build tree.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <string>

namespace kolvo::guide::testing {

inline std::string run_command(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return output;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  status = pclose(pipe);
  return output;
}

// A folder of this process's own: test cases run as processes side by side,
// and a shared folder let one case's files be read or removed by another.
inline std::filesystem::path scratch_file(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kolvo_guide_pdf_tests-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

inline std::filesystem::path write_file(const std::string& name, const std::string& bytes) {
  const std::filesystem::path path = scratch_file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// qpdf --check passes, pdftoppm renders every page; returns the rendered
// page count (PNG files named after the PDF).
inline int check_and_render(const std::filesystem::path& pdf) {
  int status = 0;
  const std::string check = run_command("qpdf --check '" + pdf.string() + "'", status);
  EXPECT_EQ(status, 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  const std::string prefix = pdf.string() + ".page";
  const std::string render = run_command("pdftoppm -r 50 -png '" + pdf.string() + "' '" + prefix + "'", status);
  EXPECT_EQ(status, 0) << render;
  EXPECT_EQ(render, "");  // poppler warns on anything it has to repair
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pdf.parent_path())) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(pdf.filename().string() + ".page", 0) == 0) ++pages;
  }
  return pages;
}

inline std::string pdf_text(const std::filesystem::path& pdf) {
  int status = 0;
  std::string text = run_command("pdftotext -enc UTF-8 '" + pdf.string() + "' -", status);
  EXPECT_EQ(status, 0) << text;
  return text;
}

inline std::string pdf_fonts(const std::filesystem::path& pdf) {
  int status = 0;
  std::string fonts = run_command("pdffonts '" + pdf.string() + "'", status);
  EXPECT_EQ(status, 0) << fonts;
  return fonts;
}

inline void remove_renders(const std::filesystem::path& pdf) {
  for (const auto& entry : std::filesystem::directory_iterator(pdf.parent_path())) {
    if (entry.path().filename().string().rfind(pdf.filename().string(), 0) == 0) std::filesystem::remove(entry.path());
  }
}

}  // namespace kolvo::guide::testing
