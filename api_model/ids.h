// The ids the API names its objects by: a cut-list item, a stock, a decal on
// an item, a piece of a stock's layout ("{item place}/{part}#{copy}"). Each is
// a type of its own, so a stock id cannot be passed where an item id is meant;
// on the wire each is a plain string.
//
// An id is made only explicitly from its text, compares and orders by its
// bytes, hashes as its text does, and is empty when it names nothing.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "api_model/json_reader.h"
#include "api_model/json_text.h"
#include "base/result.h"

namespace kolvo::api_model {

template <class Kind>
class Id {
 public:
  Id() = default;
  explicit Id(std::string text) : text_(std::move(text)) {}
  explicit Id(std::string_view text) : text_(text) {}
  explicit Id(const char* text) : text_(text) {}

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  friend bool operator==(const Id&, const Id&) = default;
  friend std::strong_ordering operator<=>(const Id&, const Id&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Id& id) { return out << id.text_; }

 private:
  std::string text_;
};

struct ItemKind;
struct StockKind;
struct DecalKind;
struct PieceKind;

using ItemId = Id<ItemKind>;
using StockId = Id<StockKind>;
using DecalId = Id<DecalKind>;
using PieceKey = Id<PieceKind>;

// A string read as an id; any other kind fails as a string read does.
template <class IdType>
Result<IdType> read_id(JsonReader& in) {
  KOLVO_TRY(std::string text, in.read_string());
  return IdType(std::move(text));
}

// The member `name` with the id's text.
template <class Kind>
Status json_field_id(ObjectWriter& object, std::string_view name, const Id<Kind>& id) {
  return json_field_str(object, name, id.text());
}

// The id's text, none for none.
template <class Kind>
std::optional<std::string> id_text(const std::optional<Id<Kind>>& id) {
  if (!id) return std::nullopt;
  return id->text();
}

// The text as an id, none for none.
template <class IdType, class Text>
std::optional<IdType> optional_id(const std::optional<Text>& text) {
  if (!text) return std::nullopt;
  return IdType(*text);
}

}  // namespace kolvo::api_model

template <class Kind>
struct std::hash<kolvo::api_model::Id<Kind>> {
  std::size_t operator()(const kolvo::api_model::Id<Kind>& id) const noexcept {
    return std::hash<std::string>{}(id.text());
  }
};
