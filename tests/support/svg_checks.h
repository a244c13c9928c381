// The outside tools' verdicts on SVG files the tests wrote: xmllint for
// well-formed XML, rsvg-convert for a document a renderer draws. Each gives
// back the tool's run, its complaints in `output`, for the test to print
// beside a status that is not 0. Paths may hold any character.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/run_command.h"

namespace kolvo::test_support {

// xmllint over every file at once: status 0 when each is well-formed.
inline CommandRun xmllint_check(std::span<const std::filesystem::path> files) {
  std::string command = "xmllint --noout";
  for (const std::filesystem::path& file : files) command += " " + shell_quoted(file.string());
  return run_command(command + " 2>&1");
}
inline CommandRun xmllint_check(const std::filesystem::path& file) { return xmllint_check({&file, 1}); }

// rsvg-convert drawing `svg` into the PNG `png`; `options` go before the
// paths as given (by default a white background).
inline CommandRun rsvg_to_png(const std::filesystem::path& svg, const std::filesystem::path& png,
                              std::string_view options = "-b white -f png") {
  return run_command("rsvg-convert " + std::string(options) + " -o " + shell_quoted(png.string()) + " " +
                     shell_quoted(svg.string()) + " 2>&1");
}

}  // namespace kolvo::test_support
