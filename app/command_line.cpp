/*
 * Turns the program's arguments into launch settings or a single sentence naming the first fault.
 * Two recognisers tell which grammar applies, and the export and general parsers then walk the
 * list once, moving the index on themselves when an option takes the next argument as its value.
 * Combinations and missing options are judged only after the last argument, so the order of
 * different options does not matter, while a repeated one keeps its last value. Nothing is kept
 * between calls.
 */
#include "app/command_line.h"

#include <charconv>
#include <limits>

#include "base/unicode.h"

namespace kolvo::app {

namespace {

bool is_blank(std::string_view text) { return unicode::trim_white_space(text).empty(); }

}  // namespace

// The port of line 4 and the URL of "--server-url" are the default port's.
const std::string_view kHelpText =
    "Kolvo — flat-pack design, optionally split into a background server + GUI client.\n"
    "\n"
    "Usage:\n"
    "  kolvo [FILE]                       GUI + its own server on :8788 (default); open FILE\n"
    "  kolvo --server [--port N]          Server only, headless, no GUI\n"
    "  kolvo --client [options]           Client only — GUI connected to a running server\n"
    "  kolvo --export FILE --out DIR [--3d]\n"
    "                                     Export FILE's job into DIR, a folder per panel, no GUI; --3d adds each item's STEP models\n"
    "  kolvo --figures FIXTURES OUT PAGE  Render the guide's figures and its Product Reference page\n"
    "\n"
    "Client options (--client):\n"
    "  --server-url URL   Server to connect to (default http://localhost:8788)\n"
    "  --port N           Shorthand for --server-url http://localhost:N\n"
    "\n"
    "Common:\n"
    "  --port 0           Ephemeral (OS-assigned) port — hermetic test/dev launch\n"
    "  -h, --help         Show this help\n"
    "  -V, --version      Show the version\n"
    "\n"
    "Examples:\n"
    "  kolvo --server                        # start a server for clients\n"
    "  kolvo --client --server-url http://localhost:9000\n"
    "  kolvo --port 0                        # GUI on a private ephemeral server (testing)\n";

std::string local_url(std::uint16_t port) { return "http://localhost:" + std::to_string(port); }

// The sign is taken off by hand and the digits are read as an unsigned number, which
// std::from_chars accepts without any sign, so "+-5" fails as not an integer. Requiring the read
// to end at the last character refuses "80x" and "8 0".
Result<std::uint16_t> parse_port(std::string_view value) {
  const std::string not_integer = "--port must be an integer, got: " + std::string(value);
  std::string_view text = unicode::trim_white_space(value);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return fail(not_integer);
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return fail(not_integer);
  // The signed 64-bit range: one more below zero than above it.
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Decides between the two sentences: "-9223372036854775808" is still an integer and fails on the
  // range below, while "9223372036854775808" fails here.
  if (magnitude > kMax + (negative ? 1 : 0)) return fail(not_integer);
  if (negative && magnitude != 0) {
    const std::string number = "-" + std::to_string(magnitude);
    return fail("--port must be in [0, 65535], got: " + number);
  }
  if (magnitude > 65535) return fail("--port must be in [0, 65535], got: " + std::to_string(magnitude));
  return static_cast<std::uint16_t>(magnitude);
}

// Only the first argument counts, and the number of paths is not checked here: "--figures" alone
// is already this form.
bool is_figures_form(std::span<const std::string> args) { return !args.empty() && args.front() == "--figures"; }

// Either option is enough, so "--out d" alone still reaches parse_export_form, which can then name
// the missing half. "--3d" alone does not select this form.
bool is_export_form(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--export" || arg == "--out" || arg.starts_with("--export=") || arg.starts_with("--out=")) return true;
  }
  return false;
}

Result<ExportArgs> parse_export_form(std::span<const std::string> args) {
  std::optional<std::string> design;
  std::optional<std::string> out;
  bool step_models = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "--3d") {
      step_models = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (arg.starts_with("--")) {
      // Splits at the first "=" only, so "--out=a=b" gives the path "a=b".
      if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
        name = arg.substr(0, equals);
        inline_value = arg.substr(equals + 1);
      }
    }
    if (name != "--export" && name != "--out") return fail("Unknown argument: " + arg);
    std::string value;
    if (inline_value) {
      value = *inline_value;
    } else if (at + 1 < args.size()) {
      // The next argument is taken whatever it looks like: in "--export --out d" the design is
      // "--out", and "d" is then an unknown argument.
      value = args[++at];
    } else {
      return fail(name + " requires a path");
    }
    if (is_blank(value)) return fail(name + " requires a path");
    (name == "--export" ? design : out) = std::move(value);
  }
  if (!design) return fail("--export <design.kolvo> is required with --out");
  if (!out) return fail("--out <dir> is required with --export");
  return ExportArgs{std::move(*design), std::move(*out), step_models};
}

// Asking for help or the version does not end the loop, so "--help --bogus" still fails on the
// unknown option.
Result<LaunchOptions> parse_general_form(std::span<const std::string> args) {
  LaunchOptions options;
  bool server = false;
  bool client = false;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      options.version = true;
    } else if (arg == "--server") {
      server = true;
    } else if (arg == "--client") {
      client = true;
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string_view value;
      if (arg == "--port") {
        if (at + 1 >= args.size()) return fail("--port requires a value");
        value = args[++at];
      } else {
        // 7 is the length of "--port=", as 13 below is that of "--server-url=".
        value = std::string_view(arg).substr(7);
      }
      KOLVO_TRY(options.port, parse_port(value));
    } else if (arg == "--server-url") {
      if (at + 1 >= args.size()) return fail("--server-url requires a value");
      options.server_url = args[++at];
    } else if (arg.starts_with("--server-url=")) {
      options.server_url = arg.substr(13);
    } else if (arg.starts_with("-")) {
      // Comes after the known options, since it catches whatever else starts with a dash, a lone
      // "-" included.
      return fail("Unknown option: " + arg);
    } else {
      options.file = arg;
    }
  }
  if (server && (client || options.server_url)) {
    return fail("--server cannot be combined with --client or --server-url");
  }
  if (client || options.server_url) {
    options.mode = LaunchMode::ClientOnly;
    // Built only after the loop, so "--port 9000 --client" and "--client --port 9000" give the
    // same URL. A URL that was given wins over the port, and selects client mode even without
    // "--client".
    if (!options.server_url) options.server_url = local_url(options.port);
  } else if (server) {
    options.mode = LaunchMode::ServerOnly;
  }
  return options;
}

}  // namespace kolvo::app
