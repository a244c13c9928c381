// The two plain-text files an operator reads: each panel's instructions.txt
// (setup text, machining steps in run order, what comes off) and the job's
// README.txt (order and serial numbers, panels in cutting order with their
// programs, the spoilboard's pin-row file, warnings, the sheets' colour key,
// and per item its panels, its files and what each is for, and why a guide or
// model is missing), with their small helpers. Pure: they read nothing and
// cannot fail. Every text is UTF-8 with line feeds only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kolvo::server {

// Built in memory; `name` is a relative path, parts joined with "/".
struct BundleFile {
  std::string name;
  std::string content;
  friend bool operator==(const BundleFile&, const BundleFile&) = default;
};

inline constexpr std::string_view kSpoilboardPinsFile = "spoilboard-pins.svg";

// `stem` is "item-{n}-{slug}", `panels` its parts' panels ("panel-{N}", in
// order), `files` the names it writes (guide, models, printed parts), in
// writing order.
struct ItemLine {
  std::string stem;
  std::string text;
  std::vector<std::string> panels;
  std::vector<std::string> files;
  std::uint64_t uncut = 0;  // its pieces that found no place on any board
  // How the design's warnings name the item ("item {n}, {product title}"),
  // where those saying why its pieces are not cut are found.
  std::string warning_name{};
  friend bool operator==(const ItemLine&, const ItemLine&) = default;
};

// A board of a stock, numbered across the stocks.
struct PanelSummary {
  std::string name;       // "panel-{N}", also its folder's name
  std::string stock_key;  // the stock's id
  std::vector<BundleFile> files;  // its sheets, each named "panel-{N}-…"
  std::string setup;              // one line begins "Stock: "
  std::vector<std::string> comes_off;  // one entry per line
  std::optional<std::string> stock_name;  // only with two or more stocks
};

// In cutting order.
struct JobSummary {
  std::string numbers;  // the order and serial numbers block; may be empty
  std::vector<PanelSummary> panels;
  std::vector<ItemLine> items;  // in cut-list order
  std::vector<std::string> warnings;
  // Drilled once before the first pinned board (named by the pinned boards'
  // setup text), at the folder's top.
  std::optional<BundleFile> spoilboard_pins;
  bool guides = true;
  bool models = false;  // the items' assembled models
};

struct ProgramFile {
  std::string suffix;  // empty for a project's only program
  std::string label;   // shown in parentheses
  std::string text;
};

// One per machining step of a panel.
struct BuiltProject {
  std::string name;
  std::string stem;  // a path; its last component is the programs' file stem
  std::string notes;
  std::vector<std::string> issues;
  std::vector<ProgramFile> programs;
  std::optional<std::string> setup_sheet;
};

// What became of the G-code.
struct GcodeNotAsked {};
struct NoGcode {
  std::string reason;
};
struct PanelProjects {  // one panel's projects, in run order
  std::vector<BuiltProject> projects;
};
struct JobProjects {  // by panel name, in insertion order; looked up by exact name
  std::vector<std::pair<std::string, std::vector<BuiltProject>>> panels;
};
using GcodeState = std::variant<GcodeNotAsked, NoGcode, PanelProjects, JobProjects>;

std::string compose_instructions(const PanelSummary& panel, const GcodeState& state);

// `only_panel` (1-based) limits the panel lines.
std::string compose_readme(const JobSummary& job, std::optional<std::int64_t> only_panel, const GcodeState& state);

// All in order without a choice; else only the k-th (1-based), none for 0, a
// negative k or past the last. Pointers into `panels`.
std::vector<const PanelSummary*> select_panels(const std::vector<PanelSummary>& panels,
                                               std::optional<std::int64_t> only_panel);

// The product id lower-cased, every run of characters other than a-z and 0-9
// one "-", no "-" at either end, "part" when empty.
std::string item_file_stem(std::uint64_t n, std::string_view product_id);

// Gives each item those written names that are its own: the stem followed by
// "." or "-".
void list_item_files(std::vector<ItemLine>& items, const std::vector<std::string>& written);

// ", order {order}" only when the order is not empty.
std::string item_line_text(std::uint64_t n, std::string_view product_name, std::uint64_t quantity,
                           std::string_view order);

// The name with "_" as blanks, then " ({label})" for one piece or
// " ×{count} ({labels, joined})" for several.
std::string comes_off_line(std::string_view part_name, const std::vector<std::string>& labels);

}  // namespace kolvo::server
