/*
 * Turns a value tree into text by walking it depth first and appending to one string that the
 * whole recursion shares. Each public function starts with an empty string and hands it to its own
 * walker. The two walkers have the same structure and differ in how they mark kinds, quote texts
 * and format reals, so a new kind of value needs a branch in both.
 */
#include "document/value_tree_text.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "base/float_text.h"
#include "base/quoted_text.h"
#include "mark_base/plain_number.h"

namespace kolvo::document {
namespace {

// Trees from outside input are at most MAX_VALUE_TREE_DEPTH deep, so plain
// recursion is bounded.
void append_debug(std::string& out, const ValueTree& tree) {
  // The lambda is compiled once for each kind the variant can hold, and if constexpr drops the
  // branches that do not fit; a plain if would not compile, since a number has no size().
  std::visit(
      [&out](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, ValueTree::Map>) {
          out += "Map({";
          bool first = true;
          // Entries come in the map's stored order, without sorting, so maps filled in a different
          // order print differently.
          for (const auto& [key, value] : payload) {
            if (!first) out += ", ";
            first = false;
            out += quoted_text(key);
            out += ": ";
            append_debug(out, value);
          }
          out += "})";
        } else if constexpr (std::is_same_v<T, ValueTree::List>) {
          out += "List([";
          for (std::size_t i = 0; i < payload.size(); ++i) {
            if (i > 0) out += ", ";
            append_debug(out, payload[i]);
          }
          out += "])";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out += "Integer(" + std::to_string(payload) + ")";
        } else if constexpr (std::is_same_v<T, double>) {
          out += "Real(" + format_debug(payload) + ")";
        } else if constexpr (std::is_same_v<T, std::string>) {
          // Quoting keeps a list of one text "a, b" apart from a list of the two texts a and b.
          out += "Text(" + quoted_text(payload) + ")";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += payload ? "Boolean(true)" : "Boolean(false)";
        } else {
          // The remaining branch stands for the empty value. A kind added to the variant without
          // its own branch would also end up here and print as Null.
          out += "Null";
        }
      },
      tree.value);
}

void append_text(std::string& out, const ValueTree& tree) {
  std::visit(
      [&out](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<T, ValueTree::Map>) {
          out += '{';
          bool first = true;
          for (const auto& [key, value] : payload) {
            if (!first) out += ", ";
            first = false;
            // Key and text go out unescaped, so this form cannot be read back: the text "null" and
            // the empty value look the same.
            out += key;
            out += '=';
            append_text(out, value);
          }
          out += '}';
        } else if constexpr (std::is_same_v<T, ValueTree::List>) {
          out += '[';
          for (std::size_t i = 0; i < payload.size(); ++i) {
            if (i > 0) out += ", ";
            append_text(out, payload[i]);
          }
          out += ']';
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out += std::to_string(payload);
        } else if constexpr (std::is_same_v<T, double>) {
          // Uses a different number formatter from the debug walker, so the two forms of one real
          // can differ.
          out += mark_base::format_plain_number(payload);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out += payload;
        } else if constexpr (std::is_same_v<T, bool>) {
          out += payload ? "true" : "false";
        } else {
          out += "null";
        }
      },
      tree.value);
}

}  // namespace

std::string debug_form(const ValueTree& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

std::string to_text(const ValueTree& value) {
  std::string out;
  append_text(out, value);
  return out;
}

}  // namespace kolvo::document
