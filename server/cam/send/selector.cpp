/*
 * Turns a selection of words and an owner key into slash-delimited patterns for path attributes:
 * each caller word is escaped, conditions become lookaheads, and the class pattern is joined from
 * those pieces.
 */
#include "server/cam/send/selector.h"

namespace kolvo::server {
namespace {

void add_word_look(std::string& out, std::string_view look, std::string_view word) {
  out += look;
  out += ".*\\b";
  out += regex_literal(word);
  out += "\\b)";
}

}  // namespace

std::string regex_literal(std::string_view text) {
  constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}/";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unescaped, the dot of key "1.2" would match any character; it becomes "1\.2".
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::map<std::string, std::string> selector_tags(const SelectorSpec& wanted) {
  std::string required;
  for (const std::optional<std::string_view>& word : {wanted.required_first, wanted.required_second})
    if (word && !word->empty()) add_word_look(required, "(?=", *word);
  std::string excluded;
  for (const std::string& word : wanted.excluded)
    if (!word.empty()) add_word_look(excluded, "(?!", word);
  const std::string core =
      "\\b" + regex_literal(wanted.class_word) + "\\b.*\\b" + regex_literal(wanted.token) + "\\b.*";
  std::string block;
  if (!wanted.block)
    block = ".*" + core;
  else if (wanted.block->empty())
    block = "(?!.*blk-).*" + core;
  else
    block = ".*" + core + "\\bblk-" + regex_literal(*wanted.block) + "\\b.*";

  std::map<std::string, std::string> tags;
  const bool board = wanted.owner_key == "board";
  // Lookaheads consume nothing, so placed first they each test the whole class before the ordered
  // words are matched.
  tags["class"] = "/" + required + excluded + (board ? "(?!.*part-)" : "") + block + "/";
  // The "-" ends the key: "A1" takes "A1-cut-0" but not "A10-cut-0".
  if (!board) tags["id"] = "/" + regex_literal(wanted.owner_key) + "-.*/";
  return tags;
}

}  // namespace kolvo::server
