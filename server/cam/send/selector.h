// Which paths an operation takes, said as regular expressions over the
// imported paths' `class` and `id` attributes (the stage word then the feature
// word as whole words, in that order; a part owns the paths whose ids begin
// with its key and "-"). Every value is a pattern between two slashes, for a
// match from the start of the attribute value; every word and key goes in as
// a literal (regex_literal).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvo::server {

// What an operation selects; every text is borrowed from the caller.
struct SelectorSpec {
  std::string_view class_word;  // "cut" or "engrave"
  std::string_view token;       // the feature word after it: contour_inside, pocket, a layer's class …
  std::string_view owner_key;   // "board" or a part key
  std::span<const std::string> excluded;  // words the class must not hold; empty ones skipped
  std::optional<std::string_view> block;  // none: any; empty: no block; else that block
  std::optional<std::string_view> required_first;   // none or empty: no condition
  std::optional<std::string_view> required_second;  // none or empty: no condition
};

// The text as a pattern that matches exactly it: every regular-expression
// metacharacter (\ ^ $ . | ? * + ( ) [ ] { }) and the "/" that ends a
// selector value gets a backslash; letters, digits, "-", "_", "@" and every
// other character are copied.
std::string regex_literal(std::string_view text);

// The tag map: "class" always, "id" unless the owner is exactly "board".
std::map<std::string, std::string> selector_tags(const SelectorSpec& wanted);

}  // namespace kolvo::server
