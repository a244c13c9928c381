/*
 * Resolves an engraving font name to a line font: an empty name gives the default, a short name
 * goes through the alias table, and the result is matched against the fonts' own names.
 */
#include "mark/engraving_font.h"

#include <string>

namespace kolvo::mark {
namespace {

using mark_base::LineFont;
using mark_base::line_font;
using mark_base::line_fonts;

struct Alias {
  std::string_view alias;
  std::string_view font;
};

// There is deliberately no "hershey-" alias for the italic, serif-bold,
// script-bold and gothic-german fonts: names already stored in designs rely
// on exactly this table.
constexpr Alias kAliases[] = {
    {"sans", "Hershey-Sans"},
    {"serif", "Hershey-Serif"},
    {"script", "Hershey-Script"},
    {"gothic", "Hershey-Gothic"},
    {"sans-bold", "Hershey-Sans-Bold"},
    {"italic", "Hershey-Italic"},
    {"serif-bold", "Hershey-Serif-Bold"},
    {"script-bold", "Hershey-Script-Bold"},
    {"gothic-german", "Hershey-Gothic-German"},
    {"hershey-sans", "Hershey-Sans"},
    {"hershey-serif", "Hershey-Serif"},
    {"hershey-script", "Hershey-Script"},
    {"hershey-gothic", "Hershey-Gothic"},
    {"hershey-sans-bold", "Hershey-Sans-Bold"},
};

}  // namespace

Result<const LineFont*> lookup_engraving_font(std::string_view name) {
  if (name.empty()) return &line_font();
  // A name that is no alias stays as it is, so "Hershey-Sans" is matched directly. Both
  // comparisons are case-sensitive.
  std::string_view wanted = name;
  for (const Alias& alias : kAliases) {
    if (alias.alias == name) {
      wanted = alias.font;
      break;
    }
  }
  const std::vector<LineFont>& fonts = line_fonts();
  for (const LineFont& font : fonts) {
    // The pointer leads into the shared font list; the caller borrows it and must not free it.
    if (font.name == wanted) return &font;
  }
  // Quotes the name as it was given, even when an alias had replaced it.
  std::string message = "unknown engraving font: " + std::string(name) + " (available: [";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (i > 0) message += ", ";
    message += fonts[i].name;
  }
  message += "])";
  return fail(std::move(message));
}

}  // namespace kolvo::mark
