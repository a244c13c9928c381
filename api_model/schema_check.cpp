/*
 * Walks a JSON text against a schema in one forward pass, building no tree of the text, and stops
 * at the first misfit with a sentence that names the member. Walker's value resolves the schema
 * node, peeks at the next token and hands over to the method for the schema's type, which comes
 * back to value for members and elements with a longer path. A refusal carries a code and a
 * reader's failure none; check_json_against_schema sorts the outcome by that. A separate walk over
 * the schema alone lists the words the check does not act on.
 */
#include "api_model/schema_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "api_model/json_reader.h"
#include "api_model/json_text.h"
#include "base/given_number.h"
#include "base/unicode.h"

namespace kolvo::api_model {

namespace {

using nlohmann::ordered_json;

// Chained references deeper than this are a broken document, not a schema.
constexpr int kMaxReferenceDepth = 32;
// How much of a text a refusal quotes.
constexpr std::size_t kQuotedChars = 60;

// Follows a reference inside the document one object key at a time: "#/a/b" looks up "a" in the
// root, then "b" in what it found. The result points into the document and lives as long as it
// does. Null when the reference does not start with "#/", a part is missing, or the path runs
// through something that is not an object.
const ordered_json* referenced_node(const ordered_json& document, std::string_view ref) {
  if (!ref.starts_with("#/")) return nullptr;
  const ordered_json* node = &document;
  ref.remove_prefix(2);
  while (!ref.empty()) {
    const std::size_t slash = ref.find('/');
    const std::string part(ref.substr(0, slash));
    if (!node->is_object()) return nullptr;
    const auto found = node->find(part);
    if (found == node->end()) return nullptr;
    node = &*found;
    if (slash == std::string_view::npos) break;
    ref.remove_prefix(slash + 1);
  }
  return node;
}

// The schema with its reference followed and its allOf members laid into it:
// their properties and required lists joined, any other keyword taken from
// the first that gives it (the schema's own first).
ordered_json resolved(const ordered_json& schema, const ordered_json& document, int depth = 0) {
  // The depth bound ends a schema that refers to or includes itself; past it the node comes back
  // as it stands.
  if (!schema.is_object() || depth > kMaxReferenceDepth) return schema;
  // A reference replaces the whole node, so keywords beside it are not looked at. One that leads
  // nowhere gives an empty schema, which takes any value.
  if (const auto ref = schema.find("$ref"); ref != schema.end() && ref->is_string()) {
    const ordered_json* target = referenced_node(document, ref->get_ref<const std::string&>());
    return target ? resolved(*target, document, depth + 1) : ordered_json::object();
  }
  const auto all = schema.find("allOf");
  if (all == schema.end() || !all->is_array()) return schema;
  // The copy starts with the schema's own keywords, which is why they win over those of every
  // allOf member. Only this level is merged: references inside its properties stay and are
  // resolved when the walk reaches them.
  ordered_json out = schema;
  out.erase("allOf");
  for (const ordered_json& member : *all) {
    const ordered_json part = resolved(member, document, depth + 1);
    if (!part.is_object()) continue;
    for (const auto& [key, value] : part.items()) {
      if (key == "properties" && value.is_object()) {
        ordered_json& properties = out["properties"];
        for (const auto& [name, property] : value.items())
          if (!properties.contains(name)) properties[name] = property;
      } else if (key == "required" && value.is_array()) {
        // Starts an empty list when the schema had none. A name is added once: ["a"] joined with
        // ["a", "b"] gives ["a", "b"].
        ordered_json& required = out["required"];
        if (!required.is_array()) required = ordered_json::array();
        for (const ordered_json& name : value)
          if (std::find(required.begin(), required.end(), name) == required.end()) required.push_back(name);
      } else if (!out.contains(key)) {
        out[key] = value;
      }
    }
  }
  return out;
}

// Empty when the schema names no type, which the walk reads as "any value". The schema must be an
// object and its type a single string, since nlohmann's value() throws on anything else.
std::string type_of(const ordered_json& schema) { return schema.value("type", std::string()); }

// A keyword that is absent and one that is not a number both count as not given.
std::optional<double> number_keyword(const ordered_json& schema, const char* key) {
  const auto found = schema.find(key);
  if (found == schema.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}

// The range of a number; a side without a value is unbounded. An open side leaves out the bound
// itself: with min 0 open, 0 misses and 0.001 fits.
struct Bounds {
  std::optional<double> min, max;
  bool min_open = false, max_open = false;
};

// The exclusive keywords are booleans here that open the side minimum or maximum sets, not bounds
// of their own.
Bounds bounds_of(const ordered_json& schema) {
  Bounds b{number_keyword(schema, "minimum"), number_keyword(schema, "maximum"),
           schema.value("exclusiveMinimum", false), schema.value("exclusiveMaximum", false)};
  // An int32 gets the type's own limits on a side the schema leaves free, so a schema with only
  // minimum 0 is checked, and described, as 0 to 2147483647.
  if (type_of(schema) == "integer" && schema.value("format", std::string()) == "int32") {
    if (!b.min) b.min = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    if (!b.max) b.max = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  }
  return b;
}

bool within(const Bounds& b, double v) {
  // NaN is the one value unequal to itself; it misses even when no bound is set.
  if (!(v == v)) return false;
  if (b.min && (b.min_open ? !(v > *b.min) : !(v >= *b.min))) return false;
  if (b.max && (b.max_open ? !(v < *b.max) : !(v <= *b.max))) return false;
  return true;
}

// Starts with a space because it is appended to "a number" or "a whole number", and is empty
// without bounds. Round brackets mark an open side: min 0 open and max 90 give " in (0, 90]".
std::string range_words(const Bounds& b) {
  if (b.min && b.max)
    return std::string(" in ") + (b.min_open ? "(" : "[") + format_given(*b.min) + ", " + format_given(*b.max) +
           (b.max_open ? ")" : "]");
  if (b.min) return (b.min_open ? " above " : " of at least ") + format_given(*b.min);
  if (b.max) return (b.max_open ? " below " : " of at most ") + format_given(*b.max);
  return {};
}

// How a value misses its bounds: "is outside [0, 90]", "is below 0", "is not above 0".
std::string miss_words(const Bounds& b, double v) {
  if (b.min && b.max)
    return std::string("is outside ") + (b.min_open ? "(" : "[") + format_given(*b.min) + ", " + format_given(*b.max) +
           (b.max_open ? ")" : "]");
  // Meant for a value within has already turned down, with one side set at most. The strict
  // comparison then serves both wordings: 0 against an open minimum of 0 "is not above 0", -1
  // against a closed one "is below 0".
  if (b.min && !(v > *b.min)) return (b.min_open ? "is not above " : "is below ") + format_given(*b.min);
  if (b.max) return (b.max_open ? "is not below " : "is above ") + format_given(*b.max);
  return "is not a number";
}

// Strings stand bare, without quotation marks; other choices are written as JSON.
std::string choices_text(const ordered_json& choices) {
  std::string out = "[";
  for (const ordered_json& choice : choices) {
    if (out.size() > 1) out += ", ";
    out += choice.is_string() ? choice.get<std::string>() : choice.dump();
  }
  return out + "]";
}

// What a schema takes, as a refusal says it.
std::string takes(const ordered_json& schema) {
  const std::string type = type_of(schema);
  std::string out;
  if (type == "string") {
    if (const auto choices = schema.find("enum"); choices != schema.end()) {
      out = "one of " + choices_text(*choices);
    } else if (const auto most = schema.find("maxLength"); most != schema.end()) {
      out = "a text of at most " + most->dump() + " characters";
    } else {
      out = "a text";
    }
  } else if (type == "integer") {
    out = "a whole number" + range_words(bounds_of(schema));
  } else if (type == "number") {
    out = "a number" + range_words(bounds_of(schema));
  } else if (type == "boolean") {
    out = "true or false";
  } else if (type == "array") {
    out = "a list";
  } else if (type == "object") {
    out = "an object";
  } else {
    out = "any value";
  }
  // "true or false" already holds an "or", so null is set off by a comma there: "true or false, or
  // null", but "a text or null".
  if (schema.value("nullable", false)) out += type == "boolean" ? ", or null" : " or null";
  return out;
}

// The last return stands for "object": wrong_kind is reached only from the checks of the six named
// types, and the other five are handled above.
std::string kind_words(const std::string& type) {
  if (type == "string") return "a text";
  if (type == "integer") return "a whole number";
  if (type == "number") return "a number";
  if (type == "boolean") return "true or false";
  if (type == "array") return "a list";
  return "an object";
}

// The empty path is the root value, which has no member name to quote.
std::string name_of(const std::string& path) { return path.empty() ? "the body" : path; }

// Joins with a dot, none at the root: "b" under "a[2]" gives "a[2].b". member_owner cuts at the
// last dot to get the parent back.
std::string member_path(const std::string& parent, std::string_view key) {
  return parent.empty() ? std::string(key) : parent + "." + std::string(key);
}

// One pass over one text: call value once for the root, then finish. The document and every schema
// node handed in must stay alive and unchanged meanwhile, because the walker keeps a reference to
// the one and remembers the others by address.
class Walker {
 public:
  Walker(std::string_view text, const ordered_json& document) : in_(text), document_(document) {}

  Status value(const ordered_json& schema_node, const std::string& path) {
    const ordered_json& schema = resolve(schema_node);
    KOLVO_TRY(JsonKind kind, in_.peek());
    const std::string type = type_of(schema);
    // Null is settled before the type is looked at, so a nullable member skips its enum and
    // bounds. A null the schema does not allow goes on to the type's method, which refuses it as
    // the wrong kind.
    if (kind == JsonKind::Null && (type.empty() || schema.value("nullable", false))) return in_.read_null();
    // Without a type the schema's other keywords are not applied; the value is only read past.
    if (type.empty()) return free_value(kind, path);
    if (type == "string") return text(schema, kind, path);
    if (type == "integer" || type == "number") return number(schema, kind, path);
    if (type == "boolean") {
      if (kind != JsonKind::Boolean) return wrong_kind(schema, kind, path);
      KOLVO_TRY_STATUS(in_.read_bool());
      return ok();
    }
    if (type == "array") return list(schema, kind, path);
    if (type == "object") return object(schema, kind, path);
    // A type name outside the six is not checked: its value is read past.
    return in_.skip_value();
  }

  Status finish() { return in_.finish(); }

 private:
  // Every refusal carries the one code; the reader's failures carry none.
  static Unexpected<Error> refuse(std::string message, std::string_view code) {
    return Unexpected<Error>{Error(std::move(message), std::string(code))};
  }

  // How a refusal quotes the value that comes next, read past.
  Result<std::string> given(JsonKind kind) {
    switch (kind) {
      case JsonKind::Null: KOLVO_TRY_STATUS(in_.read_null()); return std::string("null");
      case JsonKind::Boolean: {
        KOLVO_TRY(bool flag, in_.read_bool());
        return std::string(flag ? "true" : "false");
      }
      case JsonKind::Integer:
      case JsonKind::Float: {
        Result<double> v = in_.read_number();
        if (!v) return std::string("a number past any range");
        return format_given(*v);
      }
      case JsonKind::String: {
        // The quote is taken on a copy of the reader, which may give up on a text longer than the
        // quote allows; the real reader then skips the whole string and reports it if it is
        // malformed.
        JsonReader probe = in_;
        Result<std::string> quoted = probe.read_long_string(kQuotedChars);
        KOLVO_TRY_STATUS(in_.skip_value());
        if (!quoted) return std::string("a long text");
        return "'" + *quoted + "'";
      }
      case JsonKind::Array: KOLVO_TRY_STATUS(in_.skip_value()); return std::string("a list");
      case JsonKind::Object: KOLVO_TRY_STATUS(in_.skip_value()); return std::string("an object");
    }
    return std::string("a value");
  }

  // A value any schema takes: read past, but a number past the double's range
  // is refused naming its member, as a typed one is (a settings form's keys
  // are checked by their own form later, and would otherwise be refused by
  // the reader with only its place).
  Status free_value(JsonKind kind, const std::string& path) {
    switch (kind) {
      case JsonKind::Integer:
      case JsonKind::Float:
        // A failed read of a number token is taken as out of range and gets a code, which makes it
        // a refusal of this member rather than malformed text.
        if (!in_.read_number()) {
          return refuse(name_of(path) + " is a number past the range of a 64-bit float", "invalid_request");
        }
        return ok();
      // Goes down member by member instead of skipping the object at once, so that a number deep
      // inside can be named by its full path.
      case JsonKind::Object: {
        KOLVO_TRY_STATUS(in_.begin_object());
        for (;;) {
          KOLVO_TRY(std::optional<std::string> key, in_.next_key());
          if (!key) return ok();
          KOLVO_TRY(JsonKind member, in_.peek());
          KOLVO_TRY_STATUS(free_value(member, member_path(path, *key)));
        }
      }
      case JsonKind::Array: {
        KOLVO_TRY_STATUS(in_.begin_array());
        for (std::size_t at = 0;; ++at) {
          KOLVO_TRY(bool more, in_.next_element());
          if (!more) return ok();
          KOLVO_TRY(JsonKind element, in_.peek());
          KOLVO_TRY_STATUS(free_value(element, path + "[" + std::to_string(at) + "]"));
        }
      }
      default: return in_.skip_value();
    }
  }

  // Builds the refusal for a value of another JSON kind than the schema's. The root gets "the body
  // must be an object, not a list"; a member with an enum gets its choices; any other gets both
  // halves, as in "angle = 'x' is not a number; angle takes a number in [0, 90]".
  Status wrong_kind(const ordered_json& schema, JsonKind kind, const std::string& path) {
    KOLVO_TRY(std::string shown, given(kind));
    if (path.empty()) return refuse("the body must be " + kind_words(type_of(schema)) + ", not " + shown, "invalid_request");
    if (const auto choices = schema.find("enum"); choices != schema.end() && choices->is_array())
      return refuse(path + " = " + shown + " is not one of " + choices_text(*choices), "invalid_request");
    return refuse(path + " = " + shown + " is not " + kind_words(type_of(schema)) + "; " + path + " takes " +
                      takes(schema),
                  "invalid_request");
  }

  Status text(const ordered_json& schema, JsonKind kind, const std::string& path) {
    if (kind != JsonKind::String) return wrong_kind(schema, kind, path);
    // A maxLength counts only when stored as an unsigned number, the way nlohmann parses a
    // non-negative integer; otherwise the general limit for long texts applies.
    const std::size_t most = schema.contains("maxLength") && schema["maxLength"].is_number_unsigned()
                                 ? schema["maxLength"].get<std::size_t>()
                                 : kLongTextChars;
    // Kept so that the string can be read a second time after a failed first read has to be
    // explained.
    const JsonReader before = in_;
    Result<std::string> read = in_.read_long_string(most);
    if (!read) {
      // A well-formed string the reader refused is one past its length.
      JsonReader whole = before;
      // The second read only sorts the failure. When it works, the length was the trouble and the
      // count of characters goes into the refusal; when it fails too, the first failure is passed
      // on unchanged.
      Result<std::string> text = whole.read_long_string(0);
      if (!text) return Unexpected<Error>{std::move(read).error()};
      return refuse(name_of(path) + " holds " + std::to_string(unicode::code_point_count(*text)) +
                        " characters, more than the " + std::to_string(most) + " it may hold",
                    "invalid_request");
    }
    // Lengths are counted in code points, not bytes: "é" is one character though it takes two
    // bytes in UTF-8.
    if (const auto least = schema.find("minLength"); least != schema.end() && least->is_number_unsigned()) {
      const std::size_t count = unicode::code_point_count(*read);
      if (count < least->get<std::size_t>())
        return refuse(name_of(path) + " holds " + std::to_string(count) + " characters, fewer than the " +
                          least->dump() + " it needs",
                      "invalid_request");
    }
    // The extension keyword has to be the boolean true; with any other value the text may hold
    // line breaks.
    if (const auto one_line = schema.find("x-one-line"); one_line != schema.end() && one_line->is_boolean() &&
                                                          one_line->get<bool>()) {
      if (std::optional<std::string> refused = one_line_refusal(name_of(path), *read))
        return refuse(std::move(*refused), "invalid_request");
    }
    if (const auto choices = schema.find("enum"); choices != schema.end() && choices->is_array()) {
      if (std::find(choices->begin(), choices->end(), ordered_json(*read)) == choices->end()) {
        // The limit here is in bytes. When a two-byte character fills bytes 59 and 60, byte 60 is
        // a continuation byte, so the cut steps back to 59 and drops the character whole.
        std::string shown = *read;
        if (shown.size() > kQuotedChars) {
          // Cut before a character, never inside one.
          std::size_t cut = kQuotedChars;
          while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
          shown = shown.substr(0, cut) + "…";
        }
        return refuse(name_of(path) + " = '" + shown + "' is not one of " + choices_text(*choices), "invalid_request");
      }
    }
    return ok();
  }

  // A whole number written with a fraction or an exponent ("3.0", "1e3") is
  // the integer it equals, as JSON Schema counts it.
  Status number(const ordered_json& schema, JsonKind kind, const std::string& path) {
    if (kind != JsonKind::Integer && kind != JsonKind::Float) return wrong_kind(schema, kind, path);
    const bool integer = type_of(schema) == "integer";
    // Integers too are read as doubles, so one path serves both types and the bounds compare like
    // with like.
    Result<double> v = in_.read_number();
    const std::string name = name_of(path);
    if (!v) return refuse(name + " is a number past the range of a 64-bit float; " + name + " takes " + takes(schema),
                          "invalid_request");
    if (integer && std::trunc(*v) != *v)
      return refuse(name + " = " + format_given(*v) + " is not a whole number; " + name + " takes " + takes(schema),
                    "invalid_request");
    // Runs after the whole-number test, so 3.5 for an integer is refused as not whole even when it
    // is also out of range.
    if (const Bounds bounds = bounds_of(schema); !within(bounds, *v))
      return refuse(name + " = " + format_given(*v) + " " + miss_words(bounds, *v), "invalid_request");
    return ok();
  }

  Status list(const ordered_json& schema, JsonKind kind, const std::string& path) {
    if (kind != JsonKind::Array) return wrong_kind(schema, kind, path);
    // Stands in for a missing items keyword: an empty schema, under which elements of any kind
    // pass. Static, so the reference to it stays good.
    static const ordered_json any = ordered_json::object();
    const auto items = schema.find("items");
    const ordered_json& item = items != schema.end() ? *items : any;
    const std::optional<double> most = number_keyword(schema, "maxItems");
    KOLVO_TRY_STATUS(in_.begin_array());
    std::size_t count = 0;
    for (;;) {
      KOLVO_TRY(bool more, in_.next_element());
      if (!more) break;
      // Tested before the element is read: with maxItems 3, the fourth element is found while the
      // count is 3 and refused at once, so an overlong list is not walked to its end.
      if (most && static_cast<double>(count) >= *most)
        return refuse(name_of(path) + " holds more than " + format_given(*most) + " elements, the most it may hold",
                      "invalid_request");
      KOLVO_TRY_STATUS(value(item, path + "[" + std::to_string(count) + "]"));
      ++count;
    }
    // Can only be judged after the closing bracket, when the count is final.
    if (const std::optional<double> least = number_keyword(schema, "minItems");
        least && static_cast<double>(count) < *least)
      return refuse(name_of(path) + " holds " + std::to_string(count) + " elements, fewer than the " +
                        format_given(*least) + " it needs",
                    "invalid_request");
    return ok();
  }

  Status object(const ordered_json& schema, JsonKind kind, const std::string& path) {
    if (kind != JsonKind::Object) return wrong_kind(schema, kind, path);
    static const ordered_json none = ordered_json::object();
    const auto found = schema.find("properties");
    const ordered_json& properties = found != schema.end() && found->is_object() ? *found : none;
    const auto extra_at = schema.find("additionalProperties");
    const ordered_json* extra = extra_at != schema.end() ? &*extra_at : nullptr;
    const std::optional<double> most = number_keyword(schema, "maxProperties");
    KOLVO_TRY_STATUS(in_.begin_object());
    // The keys met so far, serving three rules: no key twice, at most maxProperties of them, and
    // every required one present at the end.
    std::unordered_set<std::string> seen;
    for (;;) {
      KOLVO_TRY(std::optional<std::string> key, in_.next_key());
      if (!key) break;
      const std::string child = member_path(path, *key);
      // A repeated key is the reader's own refusal, in its words and place.
      if (!seen.insert(*key).second) return in_.fail_at(in_.key_offset(), "duplicate field `" + *key + "`");
      // The key just read is already in the set: with maxProperties 2 the third key makes 3 and is
      // refused before its value is read.
      if (most && static_cast<double>(seen.size()) > *most)
        return refuse(name_of(path) + " holds more than " + format_given(*most) + " members, the most it may hold",
                      "invalid_request");
      // A declared property goes first. Other keys follow additionalProperties: false refuses
      // them, a schema checks them, and true or no keyword lets any value through.
      if (const auto property = properties.find(*key); property != properties.end()) {
        KOLVO_TRY_STATUS(value(*property, child));
      } else if (extra && extra->is_boolean() && !extra->get<bool>()) {
        std::string names;
        std::size_t at = 0;
        for (const auto& [name, unused] : properties.items()) {
          (void)unused;
          // Joins the names as a sentence does: "a", "a and b", "a, b and c".
          names += (at == 0 ? "" : at + 1 == properties.size() ? " and " : ", ") + name;
          ++at;
        }
        return refuse("unknown field `" + child + "`; " + name_of(path) + " takes " +
                          (names.empty() ? std::string("no member") : "only " + names),
                      "invalid_request");
      } else if (extra && extra->is_object()) {
        KOLVO_TRY_STATUS(value(*extra, child));
      } else {
        KOLVO_TRY(JsonKind kind_of_member, in_.peek());
        KOLVO_TRY_STATUS(free_value(kind_of_member, child));
      }
    }
    // Comes after the last member, since members may stand in any order. The first missing name in
    // the schema's own order is the one reported.
    if (const auto required = schema.find("required"); required != schema.end() && required->is_array()) {
      for (const ordered_json& name : *required)
        if (name.is_string() && !seen.contains(name.get<std::string>()))
          return refuse(missing_member_sentence(member_path(path, name.get<std::string>())), "invalid_request");
    }
    return ok();
  }

  // The schema as `resolved` gives it, without a copy when it needs none and
  // made once per schema node otherwise: a list of a million elements walks
  // its item schema a million times.
  const ordered_json& resolve(const ordered_json& node) {
    const ordered_json* at = &node;
    // Follows plain references by pointer only, copying nothing; the bound stops a chain that
    // leads back to itself.
    for (int depth = 0; at->is_object() && depth <= kMaxReferenceDepth; ++depth) {
      const auto ref = at->find("$ref");
      if (ref == at->end() || !ref->is_string()) break;
      const ordered_json* target = referenced_node(document_, ref->get_ref<const std::string&>());
      if (target == nullptr) return empty_;
      at = target;
    }
    if (!at->is_object() || !at->contains("allOf")) return *at;
    // The entry is keyed by the node the references end at, so all references to one schema share
    // one merged copy.
    auto [made, fresh] = merged_.try_emplace(at);
    if (fresh) made->second = resolved(*at, document_);
    return made->second;
  }

  // The single position in the text. Every method leaves it just past the value it handled, which
  // the loops over members and elements rely on.
  JsonReader in_;
  const ordered_json& document_;
  // Returned by reference for a reference that leads nowhere, so it has to live as long as the
  // walker.
  const ordered_json empty_ = ordered_json::object();
  // Merged schemas by the address of their source node. Callers up the recursion hold references
  // into this map while deeper calls add to it; unordered_map keeps its elements in place when it
  // grows, which a vector or a flat map would not.
  std::unordered_map<const ordered_json*, ordered_json> merged_;
};

// The keywords that unknown_schema_keywords passes over. The last three, description, default and
// example, say nothing the check could test. A keyword newly handled by the walk belongs here as
// well, or it goes on being reported.
const std::unordered_set<std::string_view>& known_keywords() {
  static const std::unordered_set<std::string_view> known{
      "$ref",      "allOf",     "type",     "nullable", "enum",       "minimum",          "maximum",
      "exclusiveMinimum",       "exclusiveMaximum",     "format",     "minLength",        "maxLength",
      "items",     "minItems",  "maxItems", "properties",             "required",         "additionalProperties",
      "maxProperties",          "description",          "default",    "example"};
  return known;
}

void collect_unknown(const ordered_json& schema, const ordered_json& document, std::vector<std::string>& out,
                     std::unordered_set<const ordered_json*>& visited, int depth) {
  // Each node is entered once by address, which ends cycles and keeps a schema shared by many
  // references from being walked again. The test for an object also lets additionalProperties be a
  // plain boolean.
  if (!schema.is_object() || depth > kMaxReferenceDepth || !visited.insert(&schema).second) return;
  // Keeps each word once, in the order first met.
  auto note = [&out](const std::string& word) {
    if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(word);
  };
  for (const auto& [key, value] : schema.items())
    if (!known_keywords().contains(key) && !key.starts_with("x-")) note(key);
  // The walk applies enum only to strings, so one on a number is reported, as "enum of number".
  if (const auto choices = schema.find("enum"); choices != schema.end())
    if (type_of(schema) != "string") note("enum of " + (type_of(schema).empty() ? "no type" : type_of(schema)));
  // bounds_of knows limits for int32 alone; an integer with format int64 is reported as "format
  // int64".
  if (const auto format = schema.find("format"); format != schema.end())
    if (type_of(schema) == "integer" && *format != "int32") note("format " + format->get<std::string>());
  if (const auto ref = schema.find("$ref"); ref != schema.end() && ref->is_string()) {
    const ordered_json* target = referenced_node(document, ref->get_ref<const std::string&>());
    // Reported because the walk itself stays silent here: it treats a missing target as a schema
    // that takes anything.
    if (!target) note("$ref " + ref->get<std::string>());
    else collect_unknown(*target, document, out, visited, depth + 1);
  }
  for (const char* key : {"items", "additionalProperties"})
    if (const auto child = schema.find(key); child != schema.end()) collect_unknown(*child, document, out, visited, depth + 1);
  if (const auto all = schema.find("allOf"); all != schema.end() && all->is_array())
    for (const ordered_json& member : *all) collect_unknown(member, document, out, visited, depth + 1);
  if (const auto properties = schema.find("properties"); properties != schema.end() && properties->is_object())
    for (const auto& [name, property] : properties->items()) collect_unknown(property, document, out, visited, depth + 1);
}

}  // namespace

const ordered_json* json_reference(const ordered_json& document, std::string_view ref) {
  return referenced_node(document, ref);
}

// The path is the name the root value goes by in refusals; empty, it is called "the body". The
// document is where references are looked up and may be larger than the schema.
SchemaCheck check_json_against_schema(std::string_view text, const ordered_json& schema,
                                      const ordered_json& document, std::string_view path) {
  Walker walker(text, document);
  Status checked = walker.value(schema, std::string(path));
  // Only a value that fits is followed by the test for leftover text, so a refusal is reported
  // before anything wrong further on.
  if (checked) checked = walker.finish();
  if (checked) return {};
  Error error = std::move(checked).error();
  // An empty code means the reader itself failed and the text is not acceptable JSON; a refusal
  // made by the walker has its code set.
  if (error.code.empty()) return SchemaCheck{SchemaVerdict::Malformed, std::move(error)};
  return SchemaCheck{SchemaVerdict::Refused, std::move(error)};
}

// An empty list means no reached schema node uses a word, enum, integer format or reference
// outside those the walk handles or knowingly passes over.
std::vector<std::string> unknown_schema_keywords(const ordered_json& schema, const ordered_json& document) {
  std::vector<std::string> out;
  std::unordered_set<const ordered_json*> visited;
  collect_unknown(schema, document, out, visited, 0);
  return out;
}

// Checks values already held as a tree by writing each back to text, so that the same walk and the
// same sentences serve both. Null values and keys the form does not declare are passed over, and
// the first misfit in the values' order is returned.
Status check_form_values(const ordered_json& values, const ordered_json& form) {
  if (!values.is_object()) return ok();
  const auto properties = form.find("properties");
  if (properties == form.end() || !properties->is_object()) return ok();
  for (const auto& [key, value] : values.items()) {
    if (value.is_null()) continue;
    const auto property = properties->find(key);
    if (property == properties->end()) continue;
    KOLVO_TRY(const std::string text, json_value_text(value));
    // The form serves as the document, so references in a property are looked up from the form's
    // root; the key serves as the path, so the refusal names it.
    SchemaCheck checked = check_json_against_schema(text, *property, form, key);
    if (checked.verdict != SchemaVerdict::Fits) return Unexpected<Error>{std::move(checked.error)};
  }
  return ok();
}

// Looks at code points, so line breaks beyond ASCII such as U+2028 are found too. Nothing is
// returned for a text that passes; otherwise the sentence names the first offending character.
std::optional<std::string> one_line_refusal(std::string_view name, std::string_view text) {
  for (const char32_t c : unicode::decode_utf8(text)) {
    // U+0085 also lies in the control range tested next; deciding it here words it as a line
    // break.
    const bool line_break = c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
    if (!line_break && c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) continue;
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string code;
    // Four bits a digit from the top, so small codes are padded: a tab gives "0009".
    for (int shift = c > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) code += kHex[(c >> shift) & 0xF];
    return std::string(name) + " holds " + (line_break ? "a line break" : "the control character") + " U+" + code +
           ": " + std::string(name) + " is one line of plain text";
  }
  return std::nullopt;
}

namespace {

// The parent that should hold the member: "form.size" gives "form", "list[2].name" gives
// "list[2]", and a bare "size" belongs to the request body.
std::string member_owner(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string_view::npos ? std::string("the request body") : std::string(path.substr(0, dot));
}

}  // namespace

// Resolves this one node; a property in the result may still be a reference that needs a call of
// its own.
ordered_json resolved_schema(const ordered_json& schema, const ordered_json& document) {
  return resolved(schema, document);
}

// For "form.size": "form.size is missing: form must give it". The walk uses the same sentence for
// required members, so both read alike.
std::string missing_member_sentence(std::string_view path) {
  return std::string(path) + " is missing: " + member_owner(path) + " must give it";
}

std::string blank_member_sentence(std::string_view path) {
  return std::string(path) + " is blank: " + member_owner(path) + " must give it";
}

}  // namespace kolvo::api_model
