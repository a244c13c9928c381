// The entity side of the SVG reader's XML layer: the DOCTYPE internal subset's
// general entities, and attribute value normalisation. Entities are only ever
// expanded inside attribute values.
//
// Expansion is bounded three ways, so that entity bombs fail quickly: each
// attribute value may draw at most 2^20 bytes of replacement text, at most 16
// levels of replacement may be open at once, and the whole document may draw
// at most 16 MiB, however many attributes share that work.
//
// Failures carry no line number; the document reader puts "line {}: " in front.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kolvo {

inline constexpr std::size_t kEntityBudget = 1048576;              // per attribute value (2^20)
inline constexpr std::size_t kDocumentEntityBudget = 16777216;     // per document (16 MiB)
inline constexpr unsigned kEntityDepth = 16;

// Name (byte for byte) -> replacement text, or nothing for an entity declared
// SYSTEM or PUBLIC (external, never expanded).
using EntityTable = std::map<std::string, std::optional<std::string>, std::less<>>;

struct InternalSubset {
  EntityTable entities;
  bool external_subset = false;  // the DOCTYPE names an external subset
};

// The DOCTYPE content after the keyword, up to its closing '>'. The first
// declaration of a name wins.
Result<InternalSubset> read_internal_subset(std::string_view content);

// Splits a markup declaration at its closing '>' (quotes respected) into the
// body and what follows. Fails with "an unterminated declaration".
struct DeclarationSplit {
  std::string_view body;
  std::string_view rest;
};
Result<DeclarationSplit> skip_declaration(std::string_view text);

// `value_left` is reset for each attribute value; `document_left` lives for
// the whole read.
struct EntityBudget {
  std::size_t value_left = kEntityBudget;
  std::size_t document_left = kDocumentEntityBudget;
};

// References replaced, tab, line feed and carriage return as spaces; a value
// without any of them or '&' comes back unchanged.
Result<std::string> normalize_attribute_value(std::string_view raw, const EntityTable& entities,
                                              bool external_subset, EntityBudget& budget,
                                              unsigned depth = kEntityDepth);

}  // namespace kolvo
