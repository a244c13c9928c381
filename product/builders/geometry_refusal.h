// A polygon library refusal ("invalid argument: Polygon requires at least 2 vertices, got 1")
// names no item, part or fix, so the cut list turns it into the maker's
// sentence here; the raw text goes only to the log, for a developer.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/definition.h"
#include "mark_base/settings.h"

namespace kolvo::product {

// Not a sentence a builder wrote for the maker.
bool is_geometry_library_sentence(std::string_view message);

// `part` is its definition key (empty when no one part failed). Names the
// product, the part and the settings at an end of their range (where
// degenerate shapes come from), else asks for other sizes; logs `raw`. A
// non-library error is returned as it stands.
Error maker_geometry_refusal(const definition::Definition& definition, const mark_base::Settings& settings, std::string_view part,
                             const Error& raw);

}  // namespace kolvo::product
