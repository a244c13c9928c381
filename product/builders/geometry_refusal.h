// A product's part whose geometry fails inside the polygon library ("invalid
// argument: Polygon requires at least 2 vertices, got 1") must not hand that
// sentence to the maker: it names no item, no part and nothing to change. The
// cut list turns it into the maker's sentence here; the raw text goes to the
// log only, where a developer can still find which call failed.
#pragma once

#include <string_view>

#include "base/result.h"
#include "definition/definition.h"
#include "mark_base/settings.h"

namespace kolvo::product {

// Whether a refusal's text is the geometry library's own wording rather than
// a sentence a builder wrote for the maker.
bool is_geometry_library_sentence(std::string_view message);

// The maker's sentence for a part (its key in the definition; empty when the
// failing step drew no one part) whose geometry failed with `raw`. It names
// the product and the part, and the settings that sit at an end of their range
// (where degenerate shapes come from); otherwise it asks for other sizes. The
// raw text is logged. An error that is not the library's own is returned as it
// stands.
Error maker_geometry_refusal(const definition::Definition& definition, const mark_base::Settings& settings, std::string_view part,
                             const Error& raw);

}  // namespace kolvo::product
