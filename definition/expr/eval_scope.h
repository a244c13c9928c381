// The evaluation scope of one product operation on one item: names come, in
// this order, from the item's values, the stock's cut-parameter names, the
// stock.{role}.{key} names, the let values and the derived-value hub.
//
// Invariants:
//  1. `memo` holds exactly the names resolved successfully so far; it only grows.
//  2. `stack` holds the names being resolved right now, outermost first, and is
//     empty again after every top-level resolution, failed or not.
//  3. Every failure of a name comes back as "{name}: {error}", so a deep failure
//     reads from the outside in; a failed name is never memoised.
// A scope belongs to one thread at a time; the definition it reads is shared
// read-only and must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "definition/definition.h"
#include "definition/expr/eval.h"
#include "definition/expr/expr_value.h"
#include "definition/expr/stock_values.h"
#include "definition/kind_records/cut_params.h"
#include "definition/kind_records/wall_ring.h"

namespace kolvo::definition {

// The longest chain of names resolving inside one another.
inline constexpr std::size_t kMaxNameChain = 100;

class EvalScope : public NameResolver {
 public:
  // `definition` is kept by reference; `values` hold parameters by name,
  // settings by key, role settings as role:KEY. Fails with the cut parameters'
  // message.
  static Result<EvalScope> create(const Definition& definition, ValueMap values);

  // With cut parameters the caller has already derived.
  EvalScope(const Definition& definition, ValueMap values, CutParams cut_params);

  // Memoised. A name met again while being resolved fails with
  // "{name} reads itself: {a -> b -> ...}"; one asked for while kMaxNameChain
  // names are being resolved with
  // "{name}: values depend on each other more than 100 levels deep". Names in
  // messages are excerpts (message_excerpt).
  Result<ExprValue> resolve(std::string_view name) override;

  // resolve, requiring a Num: "expected a number, got {v}".
  Result<double> number(std::string_view name);

  // stock.{role}.t when a later stock role lists the part, else t.
  Result<double> part_thickness(std::string_view part);

  // Names that follow from the walls, joints and parts; asked only by resolve,
  // after every other source declined the name.
  Result<ExprValue> derived_value(std::string_view name);

  // The walls section; each fails with "the product has no walls" without
  // one. Sides: 4 for a rect plan; 0, 1 or 2 are accepted here.
  Result<std::uint32_t> wall_count();
  // The ring record of a regular plan (a rect plan needs an apothem key here).
  Result<WallRing> wall_ring();
  // Per ring position, the part standing there, "" where none; later entries
  // of the sides list overwrite earlier ones.
  Result<std::vector<std::string>> wall_sides();
  // The plan's length for a part on an even side, its width on an odd one.
  Result<double> wall_side_length(std::string_view part);

  // The parts a derived product keeps of its base, when it names them; the
  // others are not cut.
  const std::optional<std::vector<std::string>>& kept_parts() const { return kept_parts_; }
  void set_kept_parts(std::optional<std::vector<std::string>> parts) { kept_parts_ = std::move(parts); }

  const std::vector<std::string>& stack() const { return stack_; }
  const CutParams& cut_params() const { return cut_params_; }
  const Definition& definition() const { return *definition_; }
  const ValueMap& values() const { return values_; }
  const ValueMap& memo() const { return memo_; }

 private:
  Result<ExprValue> lookup(std::string_view name);
  Result<ExprValue> stock_value(std::string_view name);

  std::vector<std::string> stack_;
  CutParams cut_params_;
  const Definition* definition_;
  ValueMap values_;
  ValueMap memo_;
  std::optional<std::vector<std::string>> kept_parts_;
};

// t, web, tool, strain, fit.lift, fit.grip, fit.joint, fit.slide, bit_radius,
// window_gap, corner_radius (`values` give TOOL); nothing for another name.
std::optional<Result<ExprValue>> cut_value(std::string_view name, const CutParams& cut, const ValueMap& values);

}  // namespace kolvo::definition
