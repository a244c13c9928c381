// The three grammars of the command line, one table each.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/logging.h"

namespace kolvo::app {
namespace command_line_test {

// Fixes which texts count as a port and which of two messages a refused one gets.
TEST(ParsePort, NumbersBlanksSignsAndRange) {
  struct Case {
    std::string value;
    std::optional<std::uint16_t> port;
    // Compared only when `port` is empty. The message quotes the value as given, blanks included,
    // so two blanks show up as two more after "got: ".
    std::string message;
  };
  // Blanks around the number, a plus sign, leading zeros and -0 are accepted. A whole number that
  // fits a signed 64-bit integer but lies outside 0 to 65535 gets the range message, and
  // everything else gets the integer message. So 9223372036854775807 is out of range, while
  // 9223372036854775808, one more, is not an integer. Digits must be ASCII.
  const Case cases[] = {
      {"8788", 8788, ""},
      {"0", 0, ""},
      {"-0", 0, ""},
      {"+80", 80, ""},
      {" 81 ", 81, ""},
      {"\t65535\n", 65535, ""},
      {"007", 7, ""},
      {"65536", std::nullopt, "--port must be in [0, 65535], got: 65536"},
      {"70000", std::nullopt, "--port must be in [0, 65535], got: 70000"},
      {"-5", std::nullopt, "--port must be in [0, 65535], got: -5"},
      {"-9223372036854775808", std::nullopt, "--port must be in [0, 65535], got: -9223372036854775808"},
      {"9223372036854775807", std::nullopt, "--port must be in [0, 65535], got: 9223372036854775807"},
      {"9223372036854775808", std::nullopt, "--port must be an integer, got: 9223372036854775808"},
      {"-9223372036854775809", std::nullopt, "--port must be an integer, got: -9223372036854775809"},
      {"x1", std::nullopt, "--port must be an integer, got: x1"},
      {"1x", std::nullopt, "--port must be an integer, got: 1x"},
      {"", std::nullopt, "--port must be an integer, got: "},
      {"  ", std::nullopt, "--port must be an integer, got:   "},
      {"+", std::nullopt, "--port must be an integer, got: +"},
      {" - ", std::nullopt, "--port must be an integer, got:  - "},
      {"+-1", std::nullopt, "--port must be an integer, got: +-1"},
      {"1 2", std::nullopt, "--port must be an integer, got: 1 2"},
      {"8788.0", std::nullopt, "--port must be an integer, got: 8788.0"},
      {"\xD9\xA1", std::nullopt, "--port must be an integer, got: \xD9\xA1"},  // an Arabic-Indic digit
  };
  for (const Case& c : cases) {
    Result<std::uint16_t> port = parse_port(c.value);
    if (c.port) {
      // Asserted rather than expected, because the next line reads the value, which a failed
      // result does not have.
      ASSERT_TRUE(port) << c.value << ": " << port.error().message;
      EXPECT_EQ(*port, *c.port) << c.value;
    } else {
      ASSERT_FALSE(port) << c.value;
      EXPECT_EQ(port.error().message, c.message);
    }
  }
}

// The defaults are what an empty command line gives, so a row in the table names just what its
// arguments change.
LaunchOptions launch(LaunchMode mode, std::uint16_t port = kDefaultPort, std::optional<std::string> url = {},
                     std::optional<std::string> file = {}, bool help = false, bool version = false) {
  LaunchOptions options;
  options.mode = mode;
  options.port = port;
  options.server_url = std::move(url);
  options.file = std::move(file);
  options.help = help;
  options.version = version;
  return options;
}

// Covers launches that are neither an export nor a figures run. A row holds either the options
// expected or the message of the refusal.
TEST(GeneralForm, ModesOptionsAndFaults) {
  struct Case {
    std::vector<std::string> args;
    std::optional<LaunchOptions> options;
    std::string message;
  };
  using enum LaunchMode;
  // A repeated option or file takes the last one given, so ports 1 and 2 give 2. An option takes
  // the next argument whatever it looks like: after --port, --server is a bad number. --server-url
  // alone selects client mode, and --client builds its URL from the final port, even when --port
  // follows it. Help does not stop the parse, so -h with --bogus still fails. Short options cannot
  // be joined as in -hV, nor long ones shortened as in --serv.
  const Case cases[] = {
      {{}, launch(Gui), ""},
      {{"a.kolvo", "b.kolvo"}, launch(Gui, kDefaultPort, {}, "b.kolvo"), ""},
      {{""}, launch(Gui, kDefaultPort, {}, ""), ""},
      {{"--port", "0"}, launch(Gui, 0), ""},
      {{"--port=+80"}, launch(Gui, 80), ""},
      {{"--port", " 81 "}, launch(Gui, 81), ""},
      {{"--port", "-0"}, launch(Gui, 0), ""},
      {{"--port", "1", "--port", "2"}, launch(Gui, 2), ""},
      {{"--port", "--server"}, std::nullopt, "--port must be an integer, got: --server"},
      {{"--port", "65536"}, std::nullopt, "--port must be in [0, 65535], got: 65536"},
      {{"--port", "x1"}, std::nullopt, "--port must be an integer, got: x1"},
      {{"--port"}, std::nullopt, "--port requires a value"},
      {{"--port="}, std::nullopt, "--port must be an integer, got: "},
      {{"--client", "--port", "9000"}, launch(ClientOnly, 9000, "http://localhost:9000"), ""},
      {{"--client"}, launch(ClientOnly, kDefaultPort, "http://localhost:8788"), ""},
      {{"--server-url", "http://h:1"}, launch(ClientOnly, kDefaultPort, "http://h:1"), ""},
      {{"--server-url="}, launch(ClientOnly, kDefaultPort, ""), ""},
      {{"--server-url=a=b", "--server-url", "c"}, launch(ClientOnly, kDefaultPort, "c"), ""},
      {{"--server-url"}, std::nullopt, "--server-url requires a value"},
      {{"--server", "--server-url", "http://h:1"}, std::nullopt,
       "--server cannot be combined with --client or --server-url"},
      {{"--client", "--server"}, std::nullopt, "--server cannot be combined with --client or --server-url"},
      {{"--server"}, launch(ServerOnly), ""},
      {{"--server", "--server", "--port", "0", "file"}, launch(ServerOnly, 0, {}, "file"), ""},
      {{"-h", "--bogus"}, std::nullopt, "Unknown option: --bogus"},
      {{"-h", "-V"}, launch(Gui, kDefaultPort, {}, {}, true, true), ""},
      {{"--help", "--server"}, launch(ServerOnly, kDefaultPort, {}, {}, true), ""},
      {{"--version"}, launch(Gui, kDefaultPort, {}, {}, false, true), ""},
      {{"-"}, std::nullopt, "Unknown option: -"},
      {{"-hV"}, std::nullopt, "Unknown option: -hV"},
      {{"--serv"}, std::nullopt, "Unknown option: --serv"},
      {{"--help=1"}, std::nullopt, "Unknown option: --help=1"},
      {{"--figures"}, std::nullopt, "Unknown option: --figures"},
      {{"x", "--figures", "a", "b"}, std::nullopt, "Unknown option: --figures"},
  };
  for (const Case& c : cases) {
    std::string line;
    // Brackets keep empty arguments visible in a failure: one empty argument prints as [], and no
    // arguments print nothing.
    for (const std::string& arg : c.args) line += "[" + arg + "]";
    Result<LaunchOptions> parsed = parse_general_form(c.args);
    if (c.options) {
      ASSERT_TRUE(parsed) << line << ": " << parsed.error().message;
      // Compares the options as a whole, so a row also fails when its arguments change a field it
      // does not name.
      EXPECT_EQ(*parsed, *c.options) << line;
    } else {
      ASSERT_FALSE(parsed) << line;
      EXPECT_EQ(parsed.error().message, c.message) << line;
    }
  }
}

// One --export or --out, with or without a value after =, makes the whole line an export, wherever
// it stands. From then on the general options are refused.
TEST(ExportForm, RecognisedAnywhereAndParsedWhole) {
  struct Case {
    std::vector<std::string> args;
    std::optional<ExportArgs> parsed;
    std::string message;
  };
  // --export takes the next argument even if it looks like an option, so "--export --out --out
  // dir" exports a design named "--out". Only the first = splits, which makes "--export=a=b" the
  // path "a=b". A path of blanks only is refused, but " x " is kept with its blanks. The last of
  // several designs counts. Help, a port or a stray file is an unknown argument here.
  const Case cases[] = {
      {{"--export", "d.kolvo", "--out", "dir"}, ExportArgs{"d.kolvo", "dir", false}, ""},
      {{"--3d", "--out=dir", "--export=d.kolvo"}, ExportArgs{"d.kolvo", "dir", true}, ""},
      {{"--export", "--out", "--out", "dir"}, ExportArgs{"--out", "dir", false}, ""},
      {{"--export", "a", "--export", "b", "--out", " x "}, ExportArgs{"b", " x ", false}, ""},
      {{"--export=a=b", "--out", "o"}, ExportArgs{"a=b", "o", false}, ""},
      {{"--out", "dir"}, std::nullopt, "--export <design.kolvo> is required with --out"},
      {{"--export", "d.kolvo"}, std::nullopt, "--out <dir> is required with --export"},
      {{"--export=", "--out", "dir"}, std::nullopt, "--export requires a path"},
      {{"--export", "  ", "--out", "dir"}, std::nullopt, "--export requires a path"},
      {{"--export", "d", "--out"}, std::nullopt, "--out requires a path"},
      {{"--export", "d", "--out", "dir", "-h"}, std::nullopt, "Unknown argument: -h"},
      {{"--export", "d", "--port=5", "--out", "o"}, std::nullopt, "Unknown argument: --port=5"},
      {{"file", "--export", "d", "--out", "o"}, std::nullopt, "Unknown argument: file"},
      {{"--3d=yes", "--export", "d", "--out", "o"}, std::nullopt, "Unknown argument: --3d=yes"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += "[" + arg + "]";
    // Checked for the refused rows too: a faulty export must be recognised as one, so that the
    // user gets the export's message and not the general form's.
    EXPECT_TRUE(is_export_form(c.args)) << line;
    Result<ExportArgs> parsed = parse_export_form(c.args);
    if (c.parsed) {
      ASSERT_TRUE(parsed) << line << ": " << parsed.error().message;
      EXPECT_EQ(*parsed, *c.parsed) << line;
    } else {
      ASSERT_FALSE(parsed) << line;
      EXPECT_EQ(parsed.error().message, c.message) << line;
    }
  }
  // Near misses that must stay with the general form: longer names that begin with --export or
  // --out, the bare word, a single dash, and no arguments at all.
  for (const std::vector<std::string>& general :
       {std::vector<std::string>{}, {"--outdir"}, {"--exports"}, {"--server", "export"}, {"-out"}}) {
    EXPECT_FALSE(is_export_form(general));
  }
}

// Only the first argument is looked at, and what follows is not counted, so --figures alone is
// recognised as well. Anywhere else it falls to the general form, which refuses it as an unknown
// option, as the row with "x" before it shows above.
TEST(FiguresForm, OnlyAsTheFirstArgument) {
  EXPECT_TRUE(is_figures_form(std::vector<std::string>{"--figures", "a", "b", "c"}));
  EXPECT_TRUE(is_figures_form(std::vector<std::string>{"--figures"}));
  EXPECT_FALSE(is_figures_form(std::vector<std::string>{"x", "--figures"}));
  // An empty list must be handled before the first argument is read.
  EXPECT_FALSE(is_figures_form(std::vector<std::string>{}));
}

TEST(LogLevel, KolvoLogNamesTheLevel) {
  struct Case {
    std::optional<std::string> value;
    log::LevelFilter level;
  };
  using log::LevelFilter;
  // The whole word has to match once outer blanks and case are set aside. So " Debug " is debug,
  // while "warning" is not taken for warn and "de bug" is not joined; both give info, like an
  // empty or unset value.
  const Case cases[] = {
      {std::nullopt, LevelFilter::info}, {"", LevelFilter::info},        {"verbose", LevelFilter::info},
      {" Debug ", LevelFilter::debug},   {"TRACE", LevelFilter::trace},  {"off", LevelFilter::off},
      {"Error", LevelFilter::error},     {"warn", LevelFilter::warn},    {"warning", LevelFilter::info},
      {"info", LevelFilter::info},       {"de bug", LevelFilter::info},
  };
  // The placeholder tells an unset value from an empty one in a failure's output.
  for (const Case& c : cases) EXPECT_EQ(log_level_from(c.value), c.level) << c.value.value_or("(unset)");
}

}  // namespace
}  // namespace kolvo::app
