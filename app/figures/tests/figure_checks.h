// The outside checkers of the figure tests: xmllint reads an SVG as XML,
// rsvg-convert renders it to PNG, and a PNG's size is read from its header.
// A checker that is missing fails the test: the set-up script installs both.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/svg_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::app::figure_checks {

inline bool xml_reads(const std::filesystem::path& svg) { return test_support::xmllint_check(svg).status == 0; }

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Width and height from the IHDR chunk; none when the signature is not PNG's.
inline std::optional<PngSize> png_size(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  auto word = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
  };
  return PngSize{word(16), word(20)};
}

// Renders the SVG with rsvg-convert at its own size; the PNG's size, or none
// when it does not render.
inline std::optional<PngSize> rendered_size(const std::filesystem::path& svg, const std::filesystem::path& png) {
  if (test_support::rsvg_to_png(svg, png).status != 0) return std::nullopt;
  return png_size(test_support::file_text(png));
}

using test_support::TempFolder;

}  // namespace kolvo::app::figure_checks
