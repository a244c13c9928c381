// The pieces of a product printed or supplied as ready models rather than cut
// from sheet (round standoffs, tetrahedral dice, shipped pegboard spacers),
// each with its copies per product; the job export writes each as a STEP file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "formats/solid.h"
#include "product/product.h"

namespace kolvo::product {

class DefinedProduct;

struct ModelBody {
  std::optional<formats::Rgb> colour;
  formats::Solid solid;  // closed, planar faces, mm
};

struct PrintedModel {
  std::string name;                    // "standoff", "die", or the shipped file name less "skadis_"
  std::vector<ModelBody> bodies;       // empty for a shipped model
  std::vector<ModelBody> accents;      // the die's marked tips, in a second colour
  std::optional<std::string> step_text;  // a shipped model's whole STEP text
  std::uint32_t count = 0;             // copies per product
};

inline constexpr int kStandoffSectors = 48;

// The shipped model's STEP text by file name ("skadis_end_spacer"), none for
// any other; written at build time by the program's own STEP writer.
std::optional<std::string_view> shipped_printed_model(std::string_view file);

// The tube from z = 0 to `length`, outer and bore diameters `d` and `bore`,
// in 48 sectors of four faces each; the solid builder's message on failure.
Result<formats::Solid> standoff_solid(double d, double bore, double length);

// The regular tetrahedron of edge `edge` with its corners C and D cut off a
// quarter of the way along their edges: the body and the two tips.
struct DieSolids {
  formats::Solid body;
  formats::Solid tip_c;
  formats::Solid tip_d;
};
Result<DieSolids> die_solids(double edge);

// The definition's `printed` entries whose `when` holds, in list order, those
// of count 0 left out. Fails with "no printed part {}", "no shipped printed part {}",
// "step_file has no file", "{} is not a whole number from 0 to 1000", a missing
// number's "{} has no {}" or a solid's message.
Result<std::vector<std::shared_ptr<const PrintedModel>>> product_printed_models(const DefinedProduct& product,
                                                                                 const Settings& settings);

}  // namespace kolvo::product
