// Product-layer operations the marks call upward (the part elements' outline
// language, for instance). The product layer installs them once at start-up,
// beside the derived-value services; until it does, a call fails as not built
// yet rather than with a made-up shape.
#pragma once

#include <functional>
#include <memory>

#include "base/result.h"
#include "geometry/polygon.h"
#include "product/definition/toml_value.h"
#include "product/expr/eval_scope.h"

namespace kolvo::mark {

struct MarkServices {
  // A closed outline from a part definition's outline description (rectangle,
  // rounded, arrow, mirror, start, path steps), evaluated in the scope.
  std::function<Result<geometry::Polygon>(product::EvalScope& scope, const product::TomlValue& outline)>
      outline_from_steps;
};

// Replaces the installed services. Call at start-up, before marks are built on
// other threads; calls already running keep the set they started with.
void install_mark_services(MarkServices services);

// The installed services (an empty set until something is installed).
std::shared_ptr<const MarkServices> mark_services();

// The installed outline_from_steps, or "the outline language is not built yet"
// (code not_built) when nothing is installed.
Result<geometry::Polygon> outline_from_steps(product::EvalScope& scope, const product::TomlValue& outline);

}  // namespace kolvo::mark
