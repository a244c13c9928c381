// The product reference page: a Markdown text listing every product that
// builds at its defaults under the catalogue's shelves, with its description
// and the figures the figures mode rendered for it, referred to by file name
// in the fixed folder "../images/generated/" beside the page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/calls_catalog.h"

namespace kolvo::app {

struct VariantFigure {
  std::string caption;
  std::optional<std::string> flat;  // none: the variant does not build
  std::optional<std::string> assembled;
  friend bool operator==(const VariantFigure&, const VariantFigure&) = default;
};

// One product that builds at its defaults, in catalogue order.
struct ReferenceEntry {
  std::string id;
  std::string title;
  std::string category;
  std::string category_label;
  std::string description;
  std::string flat;
  std::vector<VariantFigure> variants;  // size presets first, then choice alternatives
  std::optional<std::string> assembled;
  friend bool operator==(const ReferenceEntry&, const ReferenceEntry&) = default;
};

// The page's head, written before any shelf.
extern const std::string_view kReferencePageHead;

// Whether the shelf or any shelf below it holds an entry. Shelves that are
// their own ancestors end the search rather than loop.
bool category_has_products(const client::CategoryView& shelf, std::span<const client::CategoryView> shelves,
                           std::span<const ReferenceEntry> entries);

// Appends one shelf's section: its heading under `mark`, its own products,
// then its sub-shelves under one more "#".
void write_category_section(std::string& page, const std::string& mark, const client::CategoryView& shelf,
                            std::span<const client::CategoryView> shelves, std::span<const ReferenceEntry> entries);

// The whole page. An entry on a shelf the server does not list gets a top
// shelf of its own at the end, named by its category label.
std::string write_reference_page(std::span<const client::CategoryView> shelves,
                                 std::span<const ReferenceEntry> entries);

}  // namespace kolvo::app
