/*
 * Builds the operator's texts by appending to one string, section after section, so the order of
 * the calls is the order on the page. Each composer asks which alternative the G-code state holds
 * and writes only the section that fits it. The line splitter and the trimming helpers return
 * views into the caller's text, which must outlive them. An item's stem links its texts to its
 * files: it claims names from the written list, and what follows it in a name tells the file's
 * role. The items' file lists must therefore be filled before the readme is composed, since a
 * missing guide or model is explained from them.
 */
#include "server/export/text/job_texts.h"

#include <algorithm>
#include <filesystem>

#include "base/unicode.h"

namespace kolvo::server {
namespace {

// The blank after the colon belongs to the prefix, so a line "Stock:" with nothing after it does
// not count as a stock line.
constexpr std::string_view kStockPrefix = "Stock: ";

// Said once for the whole job: what each colour of a sheet asks of the
// machine (the pin holes only where the job has pinned boards), and which
// numbering the texts and the files' class words use.
constexpr std::string_view kSheetColours =
    "Black lines are cut through; blue areas are pockets, cleared only to the depth the panel's instructions.txt "
    "gives, from their own -pocket.svg file (the -cut.svg file holds none); red is engraving; green is veneer "
    "scoring; ";
// The colour pieces end in "; " and the datum piece closes the sentence, so the key reads
// correctly with or without this one.
constexpr std::string_view kSheetPins =
    "magenta circles are a two-sided board's pin holes, cut through it from the panel's -pins.svg file, for the "
    "dowels that seat it on the spoilboard's pin row (drilled once from spoilboard-pins.svg) so that its back lines "
    "up; ";
constexpr std::string_view kSheetDatum = "the grey square marks the datum corner and is never machined.\n";
constexpr std::string_view kNumbering =
    "Items are numbered from 1 in every text, file name and part title (hover a part in a viewer); a part an item "
    "has several of carries a second number after a dash, saying which of them it is, counted from 1 over all the "
    "item's copies (1-3 is item 1's third such part); only the class words the CAM import reads (item-N) count "
    "items from 0, so item-3 is Item 4.\n";

// The holding tabs' scale-edge warnings, explained once under the list.
constexpr std::string_view kScaleEdgeMark = ": tabbed on a scale edge";
constexpr std::string_view kScaleEdgeKey =
    "A scale edge is an edge a joint seats against or a scale is read from: the nib a holding tab leaves on it "
    "would spoil the fit or the reading, so it is sanded flush.\n";

// A text with n line feeds gives n + 1 lines: an empty text gives one empty line, and a trailing
// feed gives an empty last one. One carriage return at a line's end is dropped, so "a\r\nb" gives
// "a" and "b".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// Removes white space at the end only; leading indentation stays. In "  ab  " the trimmed part
// starts at offset 2 and is 2 bytes long, so the first 4 bytes are kept.
std::string_view trim_end(std::string_view text) {
  // The trimmed text is a prefix of the text once its start is put back.
  const std::string_view both = unicode::trim_white_space(text);
  // A blank text has to leave here: the pointer subtraction below is only defined when both views
  // lie in the same text.
  if (both.empty()) return {};
  return text.substr(0, static_cast<std::size_t>(both.data() - text.data()) + both.size());
}

bool is_stock_line(std::string_view line) { return line.size() >= kStockPrefix.size() && line.starts_with(kStockPrefix); }

// A path that ends in a separator has an empty last component.
std::string last_component(std::string_view path) { return std::filesystem::path(path).filename().string(); }

// Writes one line per program, or a single line with the reason when there are none. Issues "a"
// and "b" give "no G-code: a; b"; without issues the general reason stands in, so the line never
// ends at the colon.
void program_lines(const BuiltProject& project, std::string& out) {
  if (project.programs.empty()) {
    std::string reason;
    for (std::size_t i = 0; i < project.issues.size(); ++i) reason += (i ? "; " : "") + project.issues[i];
    if (project.issues.empty()) reason = "its toolpaths did not generate.";
    out += "   " + project.name + ": no G-code: " + reason + "\n";
    return;
  }
  // Only the file name is shown, as the panel's folder is named elsewhere: stem "x/panel-1-cut"
  // with an empty suffix and label "cut" prints "panel-1-cut.nc (cut)".
  const std::string stem = last_component(project.stem);
  for (const ProgramFile& program : project.programs)
    out += "   " + stem + program.suffix + ".nc (" + program.label + ")\n";
}

// An empty line, the text's lines indented by three spaces (blank ones left
// empty), a line feed; nothing for a blank text.
void indented_block(std::string_view text, std::string& out) {
  // Trimming the whole block takes the first line's own indentation away, while later lines keep
  // theirs behind the three added blanks.
  const std::string_view body = unicode::trim_white_space(text);
  if (body.empty()) return;
  out += "\n";
  const std::vector<std::string_view> lines = split_lines(body);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\n";
    if (!unicode::trim_white_space(lines[i]).empty()) out += "   " + std::string(lines[i]);
  }
  out += "\n";
}

// The reason with one full stop at its end: the CAM side's reasons are
// sentences already, ours are not.
std::string sentence(std::string_view reason) {
  // Only a full stop counts as an ending, and an empty reason becomes a lone ".".
  std::string text(reason);
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

void heading(std::string_view title, char rule, std::string& out) {
  out += title;
  out += "\n";
  // The rule is measured in code points, not bytes, so a title with non-ASCII characters is not
  // underlined too far. "Run order" gets 9 dashes.
  out += std::string(unicode::code_point_count(title), rule);
  out += "\n";
}

// The rest of the first "Stock: " line of the setup text, or empty.
std::string_view stock_text(std::string_view setup) {
  // The vector of lines is gone after the loop, but the returned view points into the setup text
  // itself and lives as long as that does.
  for (const std::string_view line : split_lines(setup))
    if (is_stock_line(line)) return line.substr(kStockPrefix.size());
  return {};
}

// Gives a pointer into the job's own list, or null when the panel has no entry; the caller then
// prints the panel without program lines. With duplicate names the first entry wins.
const std::vector<BuiltProject>* projects_of(const JobProjects& job, std::string_view panel) {
  for (const auto& [name, projects] : job.panels)
    if (name == panel) return &projects;
  return nullptr;
}

// What each kind of an item's files is for.
constexpr std::string_view kItemsKey =
    "Under each item: the panels its parts come off, then its files in this folder. A build guide (.pdf) shows how "
    "to put the item together, one guide for all its copies; a model (.step) is the assembled item, and "
    "-exploded.step the same pulled apart, for viewing in a CAD program; a printed part (-xN.step, N pieces in all) "
    "is made on a 3-D printer, not cut.\n";

// What one of the item's files is, by its name after the item's stem.
std::string item_file_role(std::string_view stem, std::string_view name) {
  // The min keeps substr from throwing when the name is shorter than the stem; the rest is then
  // empty and the role is plain "file". The name is taken to begin with the stem and is not
  // checked here.
  const std::string_view rest = name.substr(std::min(name.size(), stem.size()));
  if (rest == ".pdf") return "build guide";
  if (rest == ".step") return "model, assembled";
  if (rest == "-exploded.step") return "model, pulled apart";
  if (rest.starts_with("-") && rest.ends_with(".step")) {
    // Drops the leading "-" and the 5 characters of ".step". "-left_leg-x4.step" leaves
    // "left_leg-x4", which becomes "left leg" and the count "4".
    const std::string_view body = rest.substr(1, rest.size() - 1 - 5);
    // The last "-x" is the one before the count, because a part's name may hold one too:
    // "box-xl-x2" splits into "box-xl" and "2". A position of 0 would mean a part without a name
    // and is refused.
    const std::size_t x = body.rfind("-x");
    if (x != std::string_view::npos && x > 0) {
      std::string part(body.substr(0, x));
      std::replace(part.begin(), part.end(), '_', ' ');
      std::replace(part.begin(), part.end(), '-', ' ');
      return "printed part: " + part + " \u00d7" + std::string(body.substr(x + 2)) + ", made on a 3-D printer, not cut";
    }
  }
  return "file";
}

// Compares the whole name, so an "-exploded.step" file does not pass for the assembled ".step"
// model.
bool has_file(const ItemLine& item, std::string_view suffix) {
  return std::any_of(item.files.begin(), item.files.end(),
                     [&](const std::string& name) { return name == item.stem + std::string(suffix); });
}

// One item's block: its line, where its parts are cut, its files, and why a
// file the export makes for other items is missing for it.
void item_block(const ItemLine& item, const JobSummary& job, std::string& out) {
  out += "\n" + item.stem + "  " + item.text + "\n";
  if (!item.panels.empty()) {
    out += "   cut on ";
    for (std::size_t i = 0; i < item.panels.size(); ++i) out += (i ? ", " : "") + item.panels[i];
    out += "\n";
  }
  // With no panel at all the item is called not cut as a whole; otherwise the pieces left over are
  // counted, with their own wording for exactly 1. The sentence is left open for the pointer to
  // the warnings that follows.
  if (item.uncut > 0) {
    out += item.panels.empty() ? std::string("   not cut: none of its parts fits a board")
                               : "   " + std::to_string(item.uncut) +
                                     (item.uncut == 1 ? " piece fits no board and is not cut"
                                                      : " pieces fit no board and are not cut");
    // The readme prints its warnings before the items, which is what makes "above" true. This part
    // also ends the line begun before it.
    out += item.warning_name.empty() ? std::string("; the warnings above say why\n")
                                     : "; see the warnings above for \u201c" + item.warning_name + "\u201d\n";
  }
  for (const std::string& name : item.files) out += "   " + name + "  " + item_file_role(item.stem, name) + "\n";
  // An item with no panels gets no such line, because the text says that its parts come off the
  // board. When the job made no guides, the readme says so once for all items instead.
  if (job.guides && !has_file(item, ".pdf") && !item.panels.empty())
    out += "   no build guide: there is nothing to assemble; its parts are used as they come off the board\n";
  if (job.models && !has_file(item, ".step")) out += "   no model: it has no assembled form, only loose parts\n";
}

}  // namespace

// Appends to what the items already hold, so a second call with the same names would list them
// twice.
void list_item_files(std::vector<ItemLine>& items, const std::vector<std::string>& written) {
  for (ItemLine& item : items) {
    for (const std::string& name : written) {
      // The character after the stem decides: "item-1-box" takes "item-1-box.pdf" but not
      // "item-1-boxer.pdf". The size test comes first so that this character exists.
      if (name.size() > item.stem.size() && name.starts_with(item.stem) &&
          (name[item.stem.size()] == '.' || name[item.stem.size()] == '-'))
        item.files.push_back(name);
    }
  }
}

// Writes the setup text, then the G-code section, then the parts. Only a refusal or this panel's
// own projects produce a G-code section; the other two states add nothing.
std::string compose_instructions(const PanelSummary& panel, const GcodeState& state) {
  std::string out;
  // Trailing white space goes so that exactly one blank line follows the setup text, however the
  // text ended.
  const std::string_view setup = trim_end(panel.setup);
  if (!panel.stock_name) {
    out += setup;
  } else {
    const std::vector<std::string_view> lines = split_lines(setup);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i) out += "\n";
      // The stock's name goes in front and the old text into parentheses: with the name "Oak",
      // "Stock: 18 mm" becomes "Stock: Oak (18 mm)".
      if (is_stock_line(lines[i])) {
        out += std::string(kStockPrefix) + *panel.stock_name + " (" + std::string(lines[i].substr(kStockPrefix.size())) +
               ")";
      } else {
        out += lines[i];
      }
    }
  }
  out += "\n\n";

  if (const auto* none = std::get_if<NoGcode>(&state)) {
    out += "No G-code: " + sentence(none->reason) + "\n\n";
  } else if (const auto* panel_projects = std::get_if<PanelProjects>(&state)) {
    heading("Run order", '-', out);
    out += "Run the steps in this order. The notes under each say how to set the board up for it.\n";
    std::size_t k = 0;
    for (const BuiltProject& project : panel_projects->projects) {
      out += '\n';
      // Steps count from 1, and a project without programs keeps its number, so the reason for the
      // gap stands at its place in the order.
      out += std::to_string(++k);
      out += ". " + project.name + "\n";
      program_lines(project, out);
      indented_block(project.notes, out);
      if (project.setup_sheet) indented_block(*project.setup_sheet, out);
    }
    out += "\n";
  }

  if (!panel.comes_off.empty()) {
    heading("What comes off it", '-', out);
    for (const std::string& entry : panel.comes_off) out += "  " + entry + "\n";
  }
  return out;
}

// The choice of panel narrows only the panel section; warnings, items and the pin row still cover
// the whole job. Program names are listed only when the state holds the projects of the job, not
// those of a single panel.
std::string compose_readme(const JobSummary& job, std::optional<std::int64_t> only_panel, const GcodeState& state) {
  std::string out;
  heading("Job", '=', out);
  out += "\n";
  if (const std::string_view numbers = unicode::trim_white_space(job.numbers); !numbers.empty()) {
    out += numbers;
    out += "\n\n";
  }
  const auto* job_projects = std::get_if<JobProjects>(&state);
  heading("Panels, in cutting order", '-', out);
  out += "Each panel's folder holds its sheets";
  if (job_projects) out += ", its programs in run order";
  out += " and instructions.txt, which says how to set it up and what comes off it.\n";

  // The key of the stock last headed. A heading appears when the key changes, so panels of stocks
  // A, A, B get two headings, and A, B, A would get three. Keys are compared rather than names, so
  // two stocks that share a name are still headed apart.
  std::optional<std::string> headed_stock;
  for (const PanelSummary* panel : select_panels(job.panels, only_panel)) {
    if (panel->stock_name && (!headed_stock || *headed_stock != panel->stock_key)) {
      out += "\n" + *panel->stock_name + "\n";
      headed_stock = panel->stock_key;
    }
    out += "\n" + panel->name + "/  " + std::string(stock_text(panel->setup)) + "\n";
    if (!job_projects) continue;
    if (const auto* projects = projects_of(*job_projects, panel->name))
      for (const BuiltProject& project : *projects) program_lines(project, out);
  }

  if (job.spoilboard_pins)
    out += "\n" + job.spoilboard_pins->name +
           "  the spoilboard's pin row: drill it once on the router, before the first pinned board, and never again; "
           "the pinned boards' instructions.txt say how.\n";
  if (const auto* none = std::get_if<NoGcode>(&state)) out += "\nNo G-code: " + sentence(none->reason) + "\n";
  if (!job.warnings.empty()) {
    out += "\n";
    heading("Warnings", '-', out);
    for (const std::string& warning : job.warnings) out += "  " + warning + "\n";
    // The explanation is found by searching the warnings' wording, so the mark must stay the same
    // as the text those warnings carry. It is printed once, however many of them match.
    if (std::any_of(job.warnings.begin(), job.warnings.end(),
                    [](const std::string& warning) { return warning.find(kScaleEdgeMark) != std::string::npos; }))
      out += "\n" + std::string(kScaleEdgeKey);
  }
  out += "\n";
  heading("Reading the sheets", '-', out);
  out += kSheetColours;
  if (job.spoilboard_pins) out += kSheetPins;
  out += kSheetDatum;
  out += kNumbering;
  if (!job.items.empty()) {
    out += "\n";
    heading("Items to build", '-', out);
    out += kItemsKey;
    // Said here for the whole export, because the item blocks stay silent about a kind of file
    // that was not made.
    if (!job.guides) out += "No build guides were made in this export.\n";
    if (!job.models) out += "No 3-D models of the items were asked for in this export.\n";
    for (const ItemLine& item : job.items) item_block(item, job, out);
  }
  return out;
}

// The pointers refer to the caller's vector and are good only while it lives and is not resized.
std::vector<const PanelSummary*> select_panels(const std::vector<PanelSummary>& panels,
                                               std::optional<std::int64_t> only_panel) {
  std::vector<const PanelSummary*> selected;
  if (!only_panel) {
    for (const PanelSummary& panel : panels) selected.push_back(&panel);
  } else if (*only_panel >= 1 && static_cast<std::uint64_t>(*only_panel) <= panels.size()) {
    // The choice counts from 1, so 3 picks index 2. The lower bound matters: 0 would pass the size
    // test alone and index before the first panel.
    selected.push_back(&panels[static_cast<std::size_t>(*only_panel - 1)]);
  }
  return selected;
}

// The number comes first in the stem, so two items with the same product id still get different
// stems. With n 3, "Box__2!" becomes "item-3-box-2".
std::string item_file_stem(std::uint64_t n, std::string_view product_id) {
  // Lower-casing first (in full), then every byte of a character other than
  // a-z and 0-9 is a separator, so a non-ASCII character is one run of them.
  const std::string lower = unicode::to_lower(product_id);
  std::string slug;
  bool gap = false;
  for (const char c : lower) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // A separator is written only when a kept character follows, which collapses runs and leaves
      // none at the end; the test for an empty slug leaves none at the start.
      if (gap && !slug.empty()) slug += '-';
      gap = false;
      slug += c;
    } else {
      gap = true;
    }
  }
  if (slug.empty()) slug = "part";
  return "item-" + std::to_string(n) + "-" + slug;
}

// For example "Item 2: Shelf ×3, order A7". The number is printed as given, so the caller passes
// it counted from 1.
std::string item_line_text(std::uint64_t n, std::string_view product_name, std::uint64_t quantity,
                           std::string_view order) {
  std::string text = "Item " + std::to_string(n) + ": " + std::string(product_name) + " \u00d7" + std::to_string(quantity);
  if (!order.empty()) text += ", order " + std::string(order);
  return text;
}

// The count is the number of labels: "side_panel" with "1-1" and "1-2" gives "side panel ×2 (1-1,
// 1-2)", while a single label is shown without a count.
std::string comes_off_line(std::string_view part_name, const std::vector<std::string>& labels) {
  std::string line(part_name);
  std::replace(line.begin(), line.end(), '_', ' ');
  if (labels.size() == 1) return line + " (" + labels[0] + ")";
  line += " \u00d7" + std::to_string(labels.size()) + " (";
  for (std::size_t i = 0; i < labels.size(); ++i) line += (i ? ", " : "") + labels[i];
  return line + ")";
}

}  // namespace kolvo::server
