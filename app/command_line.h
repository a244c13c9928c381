// The command line's three grammars, tried in this order: the figures form
// ("--figures" and exactly three paths), the export form (recognised by
// "--export" or "--out" anywhere) and the general form (the GUI, client and
// server modes). Parsing stops at the first fault; each fault is a sentence
// the entry prints with the grammar's usage text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/export_mode/export_mode.h"
#include "base/result.h"

namespace kolvo::app {

inline constexpr std::uint16_t kDefaultPort = 8788;

// The whole help text, every line ending in a line feed.
extern const std::string_view kHelpText;
inline constexpr std::string_view kFiguresUsage = "Usage: kolvo --figures <fixtures-dir> <out-dir> <reference-page>";
inline constexpr std::string_view kExportUsage = "Usage: kolvo --export <design.kolvo> --out <dir> [--3d]";

enum class LaunchMode { Gui, ServerOnly, ClientOnly };

struct LaunchOptions {
  std::optional<std::string> server_url;
  std::optional<std::string> file;  // the last positional argument
  std::uint16_t port = kDefaultPort;
  bool help = false;
  bool version = false;
  LaunchMode mode = LaunchMode::Gui;
  friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;
};

// "http://localhost:{port}".
std::string local_url(std::uint16_t port);

// Blanks around the number allowed, an optional sign, decimal digits:
// "--port must be an integer, got: {value}" (as given) or "--port must be in
// [0, 65535], got: {number}". "-0" is 0.
Result<std::uint16_t> parse_port(std::string_view value);

// The arguments after the program's name.
bool is_figures_form(std::span<const std::string> args);
bool is_export_form(std::span<const std::string> args);
Result<ExportArgs> parse_export_form(std::span<const std::string> args);
Result<LaunchOptions> parse_general_form(std::span<const std::string> args);

}  // namespace kolvo::app
