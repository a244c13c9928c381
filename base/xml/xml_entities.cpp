/*
 * Reads entity declarations from the internal subset of a DOCTYPE and expands references in
 * attribute values with them. read_internal_subset finds the subset, walks its markup and fills a
 * table of entities; normalize_attribute_value later looks names up in that table and calls itself
 * on the replacement text. Character references in a declaration are resolved when it is read, but
 * named ones stay as text until the entity is used. A depth limit and a byte budget, shared by the
 * nested calls, keep the expansion finite.
 */
#include "base/xml/xml_entities.h"

#include <cstdint>
#include <vector>

#include "base/unicode.h"

namespace kolvo {
namespace {

bool is_ascii_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  // Covers ASCII as well as continuation bytes, so a caller always moves ahead by at least one
  // byte.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The text with leading characters of the White_Space property removed.
std::string_view skip_unicode_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // The slice is cut at the end of the text, so a sequence that is truncated there does not read
    // past it.
    const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    const std::u32string decoded = unicode::decode_utf8(text.substr(i, len));
    if (decoded.size() != 1 || !unicode::is_white_space(decoded[0])) break;
    i += len;
  }
  return text.substr(i);
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Returns -1 for a character that is no digit in this radix: 'a' is 10, which is valid for 16 but
// not for 10.
int digit_value(char c, unsigned radix) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && static_cast<unsigned>(v) < radix ? v : -1;
}

enum class DigitsError { None, Empty, InvalidDigit, Overflow };

// Unsigned 32-bit digits in the radix, read left to right: the first bad digit
// or the first overflow decides, as an integer parser that stops early does.
DigitsError read_u32(std::string_view digits, unsigned radix, std::uint32_t& out) {
  if (digits.empty()) return DigitsError::Empty;
  // 64 bits are enough, as value is at most 0xFFFFFFFF before each multiplication by 10 or 16.
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = digit_value(c, radix);
    if (d < 0) return DigitsError::InvalidDigit;
    value = value * radix + static_cast<unsigned>(d);
    if (value > 0xFFFFFFFFu) return DigitsError::Overflow;
  }
  out = static_cast<std::uint32_t>(value);
  return DigitsError::None;
}

// Surrogates, D800 to DFFF, are excluded because they are not characters and have no UTF-8 form.
// Zero passes, so a caller that forbids it has to test for it.
bool is_scalar_value(std::uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// A character reference inside an entity literal: "&#" D ";" with D decimal,
// or "x" and hexadecimal; one leading '+' allowed; zero accepted.
Result<std::string> literal_character_references(std::string_view literal) {
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t amp = literal.find("&#", pos);
    if (amp == std::string_view::npos) break;
    out.append(literal.substr(pos, amp - pos));
    const std::size_t semi = literal.find(';', amp + 2);
    if (semi == std::string_view::npos) return fail("an unterminated character reference");
    const std::string_view d = literal.substr(amp + 2, semi - amp - 2);
    std::string_view digits = d;
    unsigned radix = 10;
    if (!digits.empty() && digits[0] == 'x') {
      radix = 16;
      digits.remove_prefix(1);
    }
    // The sign comes after the radix mark, so both "+67" and "x+43" are accepted.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    std::uint32_t code = 0;
    if (read_u32(digits, radix, code) != DigitsError::None || !is_scalar_value(code)) {
      // Quotes d rather than digits, so the message shows the 'x' or sign as it was written.
      return fail("a bad character reference &#" + std::string(d) + ";");
    }
    unicode::append_utf8(out, static_cast<char32_t>(code));
    pos = semi + 1;
  }
  out.append(literal.substr(pos));
  return out;
}

// One entity declaration: the text after "<!ENTITY". Adds a general entity to
// the table unless the name is taken; parameter entities are checked, then dropped.
Result<std::string_view> read_entity_declaration(std::string_view text, EntityTable& table) {
  // Finds the end of the declaration first, with quotes respected, so a '>' inside the value does
  // not cut it short. Everything after this works on the body alone.
  KOLVO_TRY(const DeclarationSplit split, skip_declaration(text));
  std::string_view body = skip_unicode_space(split.body);
  bool parameter = false;
  if (!body.empty() && body[0] == '%') {
    parameter = true;
    body = skip_unicode_space(body.substr(1));
  }
  std::size_t name_end = 0;
  while (name_end < body.size() && !is_ascii_space(body[name_end])) ++name_end;
  // The name ran to the end of the body, so nothing separates it from a value. An empty body ends
  // up here too.
  if (name_end == body.size()) return fail("an entity declaration without a value");
  const std::string_view name = body.substr(0, name_end);
  const std::string_view definition = skip_unicode_space(body.substr(name_end));
  if (definition.empty()) return fail("a bad declaration of entity " + std::string(name));

  // Stays empty for an external entity. The name is still entered in the table, and a later use of
  // it is reported as unrecognized.
  std::optional<std::string> replacement;
  if (definition[0] == '"' || definition[0] == '\'') {
    const std::size_t close = definition.find(definition[0], 1);
    if (close == std::string_view::npos) return fail("an unterminated entity value");
    KOLVO_TRY(std::string value, literal_character_references(definition.substr(1, close - 1)));
    replacement = std::move(value);
  } else if (!starts_with(definition, "SYSTEM") && !starts_with(definition, "PUBLIC")) {
    return fail("a bad declaration of entity " + std::string(name));
  }
  // The first declaration of a name holds, even when it is an external one without text.
  if (!parameter && table.find(name) == table.end()) table.emplace(std::string(name), std::move(replacement));
  return split.rest;
}

std::string invalid_character_reference(std::string_view detail) {
  return "invalid character reference: " + std::string(detail);
}

// A character reference in an attribute value, the text after "&#": no sign.
Result<char32_t> value_character_reference(std::string_view reference) {
  std::string_view digits = reference;
  unsigned radix = 10;
  if (!digits.empty() && digits[0] == 'x') {
    radix = 16;
    digits.remove_prefix(1);
  }
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    return fail(invalid_character_reference("unexpected number sign"));
  }
  std::uint32_t code = 0;
  switch (read_u32(digits, radix, code)) {
    case DigitsError::Empty:
      return fail(invalid_character_reference("cannot parse integer from empty string"));
    case DigitsError::InvalidDigit:
      return fail(invalid_character_reference("invalid digit found in string"));
    case DigitsError::Overflow:
      return fail(invalid_character_reference("number too large to fit in target type"));
    case DigitsError::None:
      break;
  }
  // Needs its own test, since is_scalar_value accepts zero.
  if (code == 0) return fail(invalid_character_reference("0x0 character is not permitted in XML"));
  if (!is_scalar_value(code)) {
    std::string detail(1, '`');  // appended piece by piece: gcc 12 warns falsely (-Wrestrict) on "x" + string
    detail += std::to_string(code);
    detail += "` is not a valid codepoint";
    return fail(invalid_character_reference(detail));
  }
  return static_cast<char32_t>(code);
}

std::string range_text(std::size_t from, std::size_t to) { return std::to_string(from) + ".." + std::to_string(to); }

}  // namespace

// Splits at the first '>' outside quotes and drops that character. For " a 'x>]'> <!ENTITY" the
// body is " a 'x>]'" and the rest starts at the next space. Both parts are views into the input,
// which must outlive them.
Result<DeclarationSplit> skip_declaration(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      // The other kind of quote inside a quoted run is plain text.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return DeclarationSplit{text.substr(0, i), text.substr(i + 1)};
    }
  }
  return fail("an unterminated declaration");
}

Result<InternalSubset> read_internal_subset(std::string_view content) {
  // The subset opens at the first '[' outside quotes and ends at the last ']'.
  std::string_view header = content;
  std::string_view subset;
  char quote = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      const std::size_t close = content.rfind(']');
      // A ']' that lies before the '[' does not close it.
      if (close == std::string_view::npos || close < i) return fail("the internal subset is not closed");
      header = content.substr(0, i);
      subset = content.substr(i + 1, close - i - 1);
      break;
    }
  }

  InternalSubset result;
  for (std::size_t i = 0; i < header.size();) {
    while (i < header.size() && is_ascii_space(header[i])) ++i;
    std::size_t end = i;
    while (end < header.size() && !is_ascii_space(header[end])) ++end;
    const std::string_view piece = header.substr(i, end - i);
    // Notes that declarations may exist elsewhere. The external subset itself is not loaded; the
    // flag lets unknown entities expand to nothing.
    if (piece == "SYSTEM" || piece == "PUBLIC") result.external_subset = true;
    i = end;
  }

  std::string_view rest = subset;
  while (true) {
    rest = skip_unicode_space(rest);
    if (rest.empty()) break;
    // The longer openings have to be tested before the plain "<!", which would match comments and
    // entity declarations too.
    if (starts_with(rest, "<!--")) {
      // The search starts behind the opening, so its own dashes cannot serve as the end of the
      // comment.
      const std::size_t close = rest.find("-->", 4);
      if (close == std::string_view::npos) return fail("'-->' expected");
      rest.remove_prefix(close + 3);
    } else if (starts_with(rest, "<?")) {
      const std::size_t close = rest.find("?>", 2);
      if (close == std::string_view::npos) return fail("'?>' expected");
      rest.remove_prefix(close + 2);
    } else if (starts_with(rest, "<!ENTITY")) {
      // 8 is the length of "<!ENTITY". The call returns what follows the declaration, which moves
      // the loop on.
      KOLVO_TRY(rest, read_entity_declaration(rest.substr(8), result.entities));
    } else if (starts_with(rest, "<!")) {
      KOLVO_TRY(const DeclarationSplit split, skip_declaration(rest.substr(2)));
      rest = split.rest;
    } else if (rest[0] == '%') {
      return fail("parameter-entity references are not supported");
    } else {
      return fail("bad markup in the internal subset");
    }
  }
  return result;
}

Result<std::string> normalize_attribute_value(std::string_view raw, const EntityTable& entities,
                                              bool external_subset, EntityBudget& budget, unsigned depth) {
  // Comes before the depth check on purpose: the innermost replacement text may arrive with depth
  // 0 and is fine as long as nothing in it needs replacing.
  if (raw.find_first_of("\t\n\r&") == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t step = raw.find_first_of("\t\n\r&", pos);
    if (step == std::string_view::npos) break;
    out.append(raw.substr(pos, step - pos));
    // Any step at depth 0 fails, white space included. This is what ends an entity that refers to
    // itself.
    if (depth == 0) return fail("too many nested entities in an attribute value");
    const char c = raw[step];
    if (c != '&') {
      out.push_back(' ');
      pos = step + 1;
      // A carriage return and line feed pair becomes one space, not two.
      if (c == '\r' && pos < raw.size() && raw[pos] == '\n') ++pos;
      continue;
    }
    // The ';' is searched in this text alone, so a reference cannot start in a replacement and
    // finish in the text around it.
    const std::size_t semi = raw.find(';', step + 1);
    if (semi == std::string_view::npos) {
      return fail("Error while escaping character at range " + range_text(step, raw.size()) +
                  ": Cannot find ';' after '&'");
    }
    const std::string_view name = raw.substr(step + 1, semi - step - 1);
    pos = semi + 1;
    if (!name.empty() && name[0] == '#') {
      KOLVO_TRY(const char32_t ch, value_character_reference(name.substr(1)));
      unicode::append_utf8(out, ch);
      continue;
    }
    // The '&' goes straight to the output and is not scanned again, so "&amp;lt;" gives "&lt;" and
    // not "<". It costs no budget.
    if (name == "amp") {
      out.push_back('&');
      continue;
    }
    std::string_view replacement;
    std::string_view predefined;
    if (name == "lt") predefined = "<";
    else if (name == "gt") predefined = ">";
    else if (name == "quot") predefined = "\"";
    else if (name == "apos") predefined = "'";
    if (!predefined.empty()) {
      replacement = predefined;
    } else {
      const auto found = entities.find(name);
      // The budget and the output stay untouched, and the loop carries on after the ';'.
      if (found == entities.end() && external_subset) continue;  // declared outside: expands to nothing
      if (found == entities.end() || !found->second) {
        return fail("at " + range_text(step + 1, semi) + ": unrecognized entity `" + std::string(name) + "`");
      }
      replacement = *found->second;
    }
    // Both limits are checked before either counter is lowered; the counters are unsigned and
    // would wrap below zero. When both are short, the limit per value is the one reported.
    if (budget.value_left < replacement.size()) return fail("entities expand past 1048576 bytes");
    if (budget.document_left < replacement.size()) {
      return fail("entities in the document expand past 16777216 bytes");
    }
    budget.value_left -= replacement.size();
    budget.document_left -= replacement.size();
    // Lowered counters go into the nested call, so text drawn at all levels adds up. Ranges in an
    // error from there count within the replacement text, not within the outer value.
    KOLVO_TRY(std::string expanded, normalize_attribute_value(replacement, entities, external_subset, budget, depth - 1));
    out += expanded;
  }
  // Copies what follows the last step; pos is already at the end when the value closed with a
  // reference.
  if (pos < raw.size()) out.append(raw.substr(pos));
  return out;
}

}  // namespace kolvo
