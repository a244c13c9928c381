#include "product/product_services.h"

#include "mark/mark_services.h"
#include "product/build/elements/outline.h"
#include "product/build/kinds/box_insert_values.h"
#include "product/build/kinds/kind_values.h"
#include "product/build/section_layouts.h"

namespace kolvo::product {

DerivedServices product_derived_services() {
  DerivedServices services;
  add_kind_layout_rows(services);
  add_box_insert_rows(services);
  add_section_layout_rows(services);
  return services;
}

void install_product_services() {
  install_derived_services(product_derived_services());
  // The marks draw `outline` holes in the part outline language.
  mark::install_mark_services(mark::MarkServices{outline_from_steps});
}

}  // namespace kolvo::product
