/*
 * Assembles a QR plate from two layouts: the plate's measures are read from the definition, then
 * converted into the input that places the code and its text lines. The outline becomes the part,
 * and the code, the text strokes and the maker's mark are added to it in that order.
 */
#include "product/builders/qr_plate_builder.h"

#include <string>
#include <utility>
#include <vector>

#include "mark/module_outline.h"
#include "mark/part_art.h"
#include "mark/qr/qr_modules.h"
#include "mark/qr/qr_plate.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_mark.h"
#include "product/builders/kinds/qr_plate_layout.h"

namespace kolvo::product {

namespace {

// A rectangular plate's corners, whatever its size.
constexpr double kCornerRadius = 3.0;

// A round plate takes its diameter from the width alone; the height is not read.
Result<geometry::Polygon> plate_outline(const QrPlateLayout& layout) {
  const double w = layout.width;
  if (layout.round) {
    auto disc = geometry::Polygon::circle(w / 2, w / 2, w / 2);
    if (!disc) return fail(disc.error().to_error());
    return std::move(disc).value();
  }
  return mark::rounded_rect(0, 0, w, layout.height, kCornerRadius);
}

}  // namespace

Result<part::PartGeometry> build_qr_plate_part(definition::EvalScope& scope, std::string_view part, const mark_base::Settings& settings) {
  KOLVO_TRY(QrPlateLayout layout, qr_plate_layout(scope, part, settings));
  // Two types share a name here: mark::QrPlateLayout holds the placed symbol and strokes, while
  // this namespace's QrPlateLayout holds the plate's measures.
  KOLVO_TRY(mark::QrPlateLayout plate, mark::build_qr_plate(qr_plate_of(layout)));
  KOLVO_TRY(double t, scope.number("t"));
  KOLVO_TRY(geometry::Polygon outline, plate_outline(layout));
  part::PartGeometry geometry(std::string(part), std::move(outline), t);
  // The width of one module: a side of 42 mm with a symbol 21 modules across gives 2 mm.
  const double module = plate.side / plate.symbol.size();
  KOLVO_TRY(std::vector<geometry::Polygon> modules,
            mark::outline_module_matrix(plate.x, plate.y, module, mark::QrSymbolModules(plate.symbol)));
  for (geometry::Polygon& area : modules) {
    geometry = mark::add_named_polygon(std::move(geometry), std::move(area), "qr", mark::kNoArtToken);
  }
  KOLVO_TRY(geometry, mark::add_part_art(plate.top_strokes, std::move(geometry), "top_text", ""));
  KOLVO_TRY(geometry, mark::add_part_art(plate.bottom_strokes, std::move(geometry), "bottom_text", ""));
  return add_maker_marks(std::move(geometry), scope, part, settings);
}

}  // namespace kolvo::product
