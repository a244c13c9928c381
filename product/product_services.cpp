/*
 * Hands the layers below what they need from the product layer in two installs, first the
 * derived-value rows and then the services of the marks. The marks reach product code through the
 * callables set here, some of them thin adapters that convert an argument or a result between the
 * layers.
 */
#include "product/product_services.h"

#include "mark/mark_services.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_lines.h"
#include "product/builders/elements/outline.h"
#include "product/builders/kinds/box_insert_values.h"
#include "product/builders/kinds/kind_values.h"
#include "product/builders/kinds/qr_plate_values.h"
#include "product/builders/kinds/rack_hub_values.h"
#include "product/builders/kinds/skadis_game_values.h"
#include "product/builders/kinds/small_goods_values.h"
#include "product/builders/patterns/part_patterns.h"
#include "product/builders/section_layouts.h"

namespace kolvo::product {

// Each adder writes into the one `services` object. A new kind's rows join here, because a
// separate install would replace the whole set.
definition::DerivedServices product_derived_services() {
  definition::DerivedServices services;
  add_kind_layout_rows(services);
  add_rack_hub_rows(services);
  add_box_insert_rows(services);
  add_skadis_game_rows(services);
  add_small_goods_rows(services);
  add_qr_plate_rows(services);
  add_section_layout_rows(services);
  return services;
}

void install_product_services() {
  definition::install_derived_services(product_derived_services());
  mark::MarkServices marks;
  // The marks draw `outline` holes in the part outline language.
  marks.outline_from_steps = outline_from_steps;
  // Face decorations tile their patterns with the part elements' patterns.
  marks.apply_patterns = [](part::PartGeometry part, const geometry::PolygonSet& region, std::string_view pattern,
                            double cell_size, std::uint8_t look) {
    // A `look` of 2 gives the inverted mode and 1 the filled one; 0 and every other value fall
    // back to the outline.
    const PatternMode mode = look == 2 ? PatternMode::Inverted : look == 1 ? PatternMode::Filled : PatternMode::Outline;
    return product::apply_patterns(std::move(part), region, tile_pattern_from_name(pattern), cell_size, {}, mode);
  };
  // The logos and brand blocks of the face marks show the maker's own art.
  auto shared = [](Result<std::optional<MarkArtRef>> (*art)(const mark_base::Settings&)) {
    // `art` is captured by value, so the callable outlives `shared`. An error from `art` is passed
    // on, while absent art is a success holding a null pointer.
    return [art](const mark_base::Settings& settings) -> Result<std::shared_ptr<const mark::Art>> {
      KOLVO_TRY(std::optional<MarkArtRef> found, art(settings));
      return found ? *found : std::shared_ptr<const mark::Art>{};
    };
  };
  marks.maker_logo_art = shared(logo_art);
  marks.maker_lettermark_art = shared(lettermark_art);
  marks.maker_mark_art = shared(product::maker_mark_art);
  marks.order_serial_lines = [](const mark_base::Settings& settings) -> Result<std::vector<std::string>> {
    return product::order_serial_lines(settings);
  };
  mark::install_mark_services(std::move(marks));
}

}  // namespace kolvo::product
