/*
 * Builds the product reference as Markdown by appending to one string, shelf by shelf.
 * write_reference_page first adds a shelf for each entry category the list lacks, then starts from
 * the shelves without a parent. write_section writes a shelf's heading and entries, then calls
 * itself for the shelves below that has_products finds an entry under, so a shelf with nothing to
 * show gets no heading. Figures are only linked by the file names in the entries; no file is
 * opened here.
 */
#include "app/figures/reference_page.h"

#include <algorithm>

#include "base/unicode.h"

namespace kolvo::app {

const std::string_view kReferencePageHead =
    "# Product Reference\n\nEvery product the engine offers, drawn from the engine itself: this page and its "
    "figures are generated at build time, so what you see here is what the release builds. Each product shows "
    "one unit at its default parameters on the default stock, flat as it nests and, where the product folds, "
    "assembled.\n\n";

namespace {

constexpr std::string_view kFigureFolder = "../images/generated/";

void image(std::string& page, const std::string& alt, const std::string& file) {
  page += "![" + alt + "](" + std::string(kFigureFolder) + file + ")\n\n";
}

// A shelf list is a tree; a cycle among the parents is cut off by counting
// the depth, never more than the number of shelves.
bool has_products(const client::CategoryView& shelf, std::span<const client::CategoryView> shelves,
                  std::span<const ReferenceEntry> entries, std::size_t depth) {
  // The shelf's own entries are looked at before the depth, so an entry on it counts at any depth.
  if (std::ranges::any_of(entries, [&](const ReferenceEntry& entry) { return entry.category == shelf.id; })) {
    return true;
  }
  if (depth > shelves.size()) return false;
  return std::ranges::any_of(shelves, [&](const client::CategoryView& below) {
    return below.parent == shelf.id && has_products(below, shelves, entries, depth + 1);
  });
}

void write_entry(std::string& page, const ReferenceEntry& entry) {
  page += "#### " + entry.title + " (`" + entry.id + "`)\n\n";
  // A description of white space alone would add an empty paragraph, so it is left out; any other
  // goes in untrimmed.
  if (!unicode::trim_white_space(entry.description).empty()) page += entry.description + "\n\n";
  image(page, entry.title + ", one unit at its defaults, flat on the stock board", entry.flat);
  if (entry.assembled) image(page, entry.title + ", assembled", *entry.assembled);
  for (const VariantFigure& variant : entry.variants) {
    page += "**" + variant.caption + "**";
    // The caption's paragraph is still open here: a variant without a flat figure ends it with
    // this sentence and links nothing.
    if (!variant.flat) {
      page += " \u2014 does not build at the product's other defaults.\n\n";
      continue;
    }
    page += "\n\n";
    image(page, entry.title + ", " + variant.caption + ", flat", *variant.flat);
    if (variant.assembled) image(page, entry.title + ", " + variant.caption + ", assembled", *variant.assembled);
  }
}

void write_section(std::string& page, const std::string& mark, const client::CategoryView& shelf,
                   std::span<const client::CategoryView> shelves, std::span<const ReferenceEntry> entries,
                   std::size_t depth) {
  page += mark + shelf.label + "\n\n";
  for (const ReferenceEntry& entry : entries) {
    if (entry.category == shelf.id) write_entry(page, entry);
  }
  if (depth > shelves.size()) return;
  for (const client::CategoryView& below : shelves) {
    // The search starts again at 0 because it bounds its own descent; `depth + 1` bounds this
    // function's. `mark` ends in a space, so one more "#" in front turns "## " into "### ".
    if (below.parent == shelf.id && has_products(below, shelves, entries, 0)) {
      write_section(page, "#" + mark, below, shelves, entries, depth + 1);
    }
  }
}

}  // namespace

bool category_has_products(const client::CategoryView& shelf, std::span<const client::CategoryView> shelves,
                           std::span<const ReferenceEntry> entries) {
  return has_products(shelf, shelves, entries, 0);
}

void write_category_section(std::string& page, const std::string& mark, const client::CategoryView& shelf,
                            std::span<const client::CategoryView> shelves, std::span<const ReferenceEntry> entries) {
  write_section(page, mark, shelf, shelves, entries, 0);
}

std::string write_reference_page(std::span<const client::CategoryView> shelves,
                                 std::span<const ReferenceEntry> entries) {
  std::vector<client::CategoryView> all(shelves.begin(), shelves.end());
  for (const ReferenceEntry& entry : entries) {
    // Looking in `all`, not in `shelves`, gives two entries of one unlisted category a single
    // shelf, labelled by the first of them. Having no parent makes it a top shelf.
    if (std::ranges::find(all, entry.category, &client::CategoryView::id) == all.end()) {
      all.push_back(client::CategoryView{entry.category, entry.category_label, std::nullopt});
    }
  }
  std::string page(kReferencePageHead);
  for (const client::CategoryView& shelf : all) {
    if (!shelf.parent && category_has_products(shelf, all, entries)) write_category_section(page, "## ", shelf, all, entries);
  }
  return page;
}

}  // namespace kolvo::app
