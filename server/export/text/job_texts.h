// The two plain-text files an operator reads: each panel's instructions.txt
// (its setup text, its machining steps in run order, what comes off it) and
// the job's README.txt (order and serial numbers, the panels in cutting order
// with their programs, the spoilboard's pin-row file, the warnings, the key
// to the sheets' colours, and per item to build the panels its parts come
// off, its files with what each is for, and why a guide or model is
// missing), with the small
// services that feed them. Pure composers: they read nothing, talk to
// nothing and cannot fail. Every text is UTF-8 with line feeds only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kolvo::server {

// One file of an export built in memory: its name (a relative path, parts
// joined with "/") and its content.
struct BundleFile {
  std::string name;
  std::string content;
  friend bool operator==(const BundleFile&, const BundleFile&) = default;
};

inline constexpr std::string_view kSpoilboardPinsFile = "spoilboard-pins.svg";

// One item to build: its file stem ("item-{n}-{slug}"), its README line, the
// panels its parts come off ("panel-{N}", in order) and the names of its
// files the export writes (guide, models, printed parts), in writing order.
struct ItemLine {
  std::string stem;
  std::string text;
  std::vector<std::string> panels;
  std::vector<std::string> files;
  std::uint64_t uncut = 0;  // its pieces that found no place on any board
  friend bool operator==(const ItemLine&, const ItemLine&) = default;
};

// One panel of the job: a board of a stock, numbered across the stocks.
struct PanelSummary {
  std::string name;       // "panel-{N}", also its folder's name
  std::string stock_key;  // the id of the stock it is cut from
  std::vector<BundleFile> files;  // its sheets, each named "panel-{N}-…"
  std::string setup;              // its setup text; one line begins "Stock: "
  std::vector<std::string> comes_off;  // what comes off it, one entry per line
  std::optional<std::string> stock_name;  // the stock's label, only with two or more stocks
};

// The whole job as the texts see it, in cutting order.
struct JobSummary {
  std::string numbers;  // the order and serial numbers block; may be empty
  std::vector<PanelSummary> panels;
  std::vector<ItemLine> items;  // in cut-list order
  std::vector<std::string> warnings;
  // The spoilboard's pin row, drilled once before the first pinned board
  // (named by the pinned boards' setup text), at the folder's top.
  std::optional<BundleFile> spoilboard_pins;
  bool guides = true;   // the export writes build guides
  bool models = false;  // the export writes the items' assembled models
};

struct ProgramFile {
  std::string suffix;  // empty for a project's only program
  std::string label;   // shown in parentheses
  std::string text;
};

// One CAM project made for one machining step of a panel.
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

// The body of "panel-{N}/instructions.txt".
std::string compose_instructions(const PanelSummary& panel, const GcodeState& state);

// The body of README.txt; `only_panel` (1-based) limits the panel lines.
std::string compose_readme(const JobSummary& job, std::optional<std::int64_t> only_panel, const GcodeState& state);

// The panels an export covers: all in order without a choice; else only the
// k-th (1-based), none for 0, a negative k or one past the last. The pointers
// point into `panels`.
std::vector<const PanelSummary*> select_panels(const std::vector<PanelSummary>& panels,
                                               std::optional<std::int64_t> only_panel);

// "item-{n}-{slug}": the product id lower-cased, every run of characters
// other than a-z and 0-9 one "-", no "-" at either end, "part" when empty.
std::string item_file_stem(std::uint64_t n, std::string_view product_id);

// Gives each item the names, of those written, that are its own: the stem
// followed by "." or "-".
void list_item_files(std::vector<ItemLine>& items, const std::vector<std::string>& written);

// "Item {n}: {product name} ×{quantity}" and ", order {order}" when the order is not empty.
std::string item_line_text(std::uint64_t n, std::string_view product_name, std::uint64_t quantity,
                           std::string_view order);

// One part's entry of what comes off a panel: the name with "_" as blanks,
// then " ({label})" for one piece or " ×{count} ({labels, joined})" for several.
std::string comes_off_line(std::string_view part_name, const std::vector<std::string>& labels);

}  // namespace kolvo::server
