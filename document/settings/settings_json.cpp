/*
 * Writes the schema by appending text to strings, with no JSON tree in between. to_json_schema
 * lays out the lines and calls entry_body for each entry, which picks the members by the entry's
 * kind and adds them through Body. The put_ helpers append one JSON value each and own the
 * escaping and number format. Since the output is compared literally, the order of the calls and
 * the spaces in the separators are part of the format.
 */
#include "document/settings/settings_json.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/float_text.h"
#include "base/numeric.h"

namespace kolvo::document {
namespace {

void put_text(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // pass the < 0x20 test. Bytes from 0x80 up are copied unchanged.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void put_number(std::string& out, double value) {
  // JSON has no NaN, and it must be caught before the integer conversion below.
  if (std::isnan(value)) {
    out += "null";
  } else if (std::isinf(value) || std::trunc(value) == value) {
    // 3.0 is written as 3 and 2.5 as 2.5. An infinite bound comes out as the largest or smallest
    // 64-bit integer.
    out += std::to_string(saturating_cast<std::int64_t>(value));
  } else {
    out += format_display(value);
  }
}

template <class T, class Put>
void put_list(std::string& out, const std::vector<T>& values, Put put) {
  // An empty list gives [], and the separator is written only before the second and later items.
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    put(out, values[i]);
  }
  out += ']';
}

void put_texts(std::string& out, const std::vector<std::string>& texts) {
  put_list(out, texts, [](std::string& o, const std::string& t) { put_text(o, t); });
}

void put_pairs(std::string& out, const std::vector<std::string>& options, const std::vector<std::string>& labels) {
  out += '{';
  // Pairs options with labels by index and stops at the shorter list, so neither is read past its
  // end.
  std::size_t n = std::min(options.size(), labels.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    put_text(out, options[i]);
    out += ": ";
    put_text(out, labels[i]);
  }
  out += '}';
}

// One entry's body: "{" members "}", members joined by ", ".
class Body {
 public:
  // Starts a member: the separator, its name, ": "; the caller writes the value.
  std::string& member(std::string_view name) {
    // The returned string ends in ": ", so the caller must append exactly one JSON value before
    // starting the next member.
    if (!first_) text_ += ", ";
    first_ = false;
    put_text(text_, name);
    text_ += ": ";
    return text_;
  }
  void text(std::string_view name, std::string_view value) { put_text(member(name), value); }
  // Appends the value unescaped, so it must already be valid JSON, such as a number, true or a
  // finished object.
  void raw(std::string_view name, std::string_view value) { member(name) += value; }

  // Callable only on an rvalue because it moves the text out; the body is spent afterwards.
  std::string finish() && { return "{" + std::move(text_) + "}"; }

 private:
  std::string text_;
  bool first_ = true;
};

void put_form_members(Body& body, const SettingDef& def) {
  body.text("description", def.help);
  body.text("x-group", def.group);
  body.text("x-label", def.label);
}

// Each branch writes its members in the order they appear in the output, so regrouping the calls
// changes the bytes. The shared lambda and put_form_members keep the common members alike, but
// where they are called differs by kind, as with the text kind's "x-widget".
std::string entry_body(const SettingEntry& entry, std::size_t order, bool hidden) {
  const SettingDef& def = entry.def;
  Body body;
  const std::string order_text = std::to_string(order);
  auto put_order_and_when = [&] {
    body.raw("x-order", order_text);
    if (def.when) body.text("x-when", *def.when);
  };
  if (const NumberSetting* number = entry.number()) {
    body.text("type", number->integer ? "integer" : "number");
    put_number(body.member("default"), number->default_value);
    put_number(body.member("minimum"), number->min);
    put_number(body.member("maximum"), number->max);
    put_form_members(body, def);
    put_order_and_when();
    if (number->zero) body.text("x-zero", *number->zero);
  } else if (const ChoiceSetting* choice = entry.choice()) {
    body.text("type", "string");
    body.text("default", choice->default_value);
    put_texts(body.member("enum"), choice->options);
    put_pairs(body.member("x-enumLabels"), choice->options, choice->labels);
    put_form_members(body, def);
    put_order_and_when();
  } else if (const TextSetting* text = entry.text()) {
    body.text("type", "string");
    body.text("default", text->default_value);
    // A limit of zero leaves "maxLength" out instead of writing a length of 0.
    if (text->max_chars > 0) body.raw("maxLength", std::to_string(text->max_chars));
    put_form_members(body, def);
    body.text("x-widget", text->widget);
    if (text->one_line) body.raw("x-one-line", "true");
    put_order_and_when();
  } else if (const IntListSetting* list = entry.int_list()) {
    body.text("type", "array");
    // Assembled by hand as a nested object and passed raw, which works because it holds only fixed
    // names and integers.
    body.raw("items", "{\"type\": \"integer\", \"minimum\": " + std::to_string(list->min) +
                          ", \"maximum\": " + std::to_string(list->max) + "}");
    body.raw("maxItems", std::to_string(list->max_items));
    put_list(body.member("default"), list->default_value,
             [](std::string& o, std::int32_t v) { o += std::to_string(v); });
    put_form_members(body, def);
    put_order_and_when();
  } else if (const ChoiceListSetting* choices = entry.choice_list()) {
    body.text("type", "array");
    // The options go through put_texts, so they are escaped before the object is passed on raw.
    std::string items = "{\"type\": \"string\", \"enum\": ";
    put_texts(items, choices->options);
    body.raw("items", items + "}");
    body.raw("maxItems", std::to_string(choices->max_items));
    put_pairs(body.member("x-enumLabels"), choices->options, choices->labels);
    put_texts(body.member("default"), choices->default_value);
    put_form_members(body, def);
    put_order_and_when();
  } else if (const TextListSetting* texts = entry.text_list()) {
    body.text("type", "array");
    body.raw("items", "{\"type\": \"string\", \"maxLength\": " + std::to_string(texts->max_chars) + "}");
    body.raw("maxItems", std::to_string(texts->max_items));
    put_texts(body.member("default"), texts->default_value);
    put_form_members(body, def);
    put_order_and_when();
  }
  // Comes after the branches so that it is the last member whatever the kind, and it is written
  // only when true.
  if (hidden) body.raw("x-hidden", "true");
  return std::move(body).finish();
}

}  // namespace

std::string to_json_schema(const SettingsSchema& schema) {
  std::string out = "{\n  \"type\": \"object\",\n  \"properties\": {\n";
  const std::size_t count = schema.entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    const SettingEntry& entry = schema.entries[i];
    out += "    ";
    put_text(out, entry.key());
    out += ": ";
    // "x-order" is the entry's index, counted from 0, and hidden entries take up a number too.
    out += entry_body(entry, i, schema.hidden.contains(entry.key()));
    // JSON allows no comma after the last member, so only the last line goes without one.
    out += i + 1 < count ? ",\n" : "\n";
  }
  out += "  }\n}\n";
  return out;
}

}  // namespace kolvo::document
