// A named table of a product definition: a node (a joint, a printed part, a
// feature or mark of a part, the walls' plan and corner) or a builder section.
// The builders read its arguments by key; the reader only shapes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "definition/scalar.h"
#include "definition/toml_value.h"

namespace kolvo::definition {

struct SpecTable {
  std::string name;               // for a node: the kind it names
  TomlTable table;                // the arguments, in the order of the text, without `id` and `when`
  std::optional<std::string> id;
  std::optional<Scalar> when;

  // The argument under `key`, or null.
  const TomlValue* arg(std::string_view key) const;

  // Builds from a name and a table's entries: `id` must be a string ("expected
  // text, got {}"), `when` a string, integer, float or boolean ("expected a
  // scalar, got {}"); both are lifted out, every other entry copied in order.
  // Fails with the message text alone.
  static Result<SpecTable> from_pairs(std::string name, const TomlTable& entries);

  // Builds from a node: exactly one key other than `id` and `when` names the
  // kind ("a node names one kind, got [..]"), whose value is a table of
  // arguments ("{} takes a mapping of arguments, got {}"). An `id` or `when`
  // among the arguments wins over one beside the kind.
  static Result<SpecTable> from_node(const TomlTable& node);

  friend bool operator==(const SpecTable&, const SpecTable&) = default;
};

}  // namespace kolvo::definition
