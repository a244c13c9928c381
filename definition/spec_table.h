// A named table of a product definition: a node (a joint, a printed part, a
// part's feature or mark, the walls' plan and corner) or a builder section.
// The builders read its arguments; the reader only shapes it.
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

  const TomlValue* arg(std::string_view key) const;

  // `id` must be a string ("expected text, got {}"), `when` a string, integer,
  // float or boolean ("expected a scalar, got {}"); both are lifted out, other
  // entries copied in order. Fails with the message text alone.
  static Result<SpecTable> from_pairs(std::string name, const TomlTable& entries);

  // Exactly one key other than `id` and `when` names the kind
  // ("a node names one kind, got [..]"), its value a table of arguments
  // ("{} takes a mapping of arguments, got {}"). An `id` or `when` among the
  // arguments wins over one beside the kind.
  static Result<SpecTable> from_node(const TomlTable& node);

  friend bool operator==(const SpecTable&, const SpecTable&) = default;
};

}  // namespace kolvo::definition
