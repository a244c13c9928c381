/*
 * Maps a kind's key to the function that builds parts of that kind. Builders come with or without
 * settings, so two adapters wrap both signatures into one callable type, and the builder's own
 * parameter list picks the overload. An unknown key gives an empty callable, which a caller has to
 * test for before using it.
 */
#include "product/builders/rack_kind_builders.h"

#include "product/builders/cabinet_builder.h"
#include "product/builders/frustum_builder.h"
#include "product/builders/rack_case_builders.h"
#include "product/builders/rack_member_builders.h"
#include "product/builders/rack_panel_builder.h"

namespace kolvo::product {
namespace {

// Captures the plain function pointer by value, so the returned builder depends on nothing local.
// The declared return type turns the Result, failure included, into a KindOutcome.
KindBuilder building(Result<part::PartGeometry> (*build)(definition::EvalScope&, std::string_view, const mark_base::Settings&)) {
  return [build](definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) -> KindOutcome {
    return build(scope, part, settings);
  };
}

// The same for a builder that needs no stock settings.
KindBuilder building(Result<part::PartGeometry> (*build)(definition::EvalScope&, std::string_view)) {
  return [build](definition::EvalScope& scope, std::string_view part, const mark_base::Settings&) -> KindOutcome {
    return build(scope, part);
  };
}

}  // namespace

KindBuilder rack_kind_builder(std::string_view key) {
  if (key == "rack_panel") return building(build_rack_panel);
  if (key == "frustum") return building(build_frustum);
  if (key == "cabinet") return building(build_cabinet);
  if (key == "rack_rail") return building(build_rack_rail);
  if (key == "rack_shelf") return building(build_rack_shelf);
  if (key == "rack_manager") return building(build_rack_manager_finger);
  if (key == "rack_baffle") return building(build_rack_baffle);
  if (key == "rack_cantilever") return building(build_rack_cantilever);
  if (key == "rack_mini") return building(build_rack_mini);
  return {};
}

}  // namespace kolvo::product
