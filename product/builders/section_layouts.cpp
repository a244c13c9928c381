/*
 * Registers three functions in the services table by assignment, so a repeated call replaces the
 * same entries instead of adding more.
 */
#include "product/builders/section_layouts.h"

#include "product/builders/kinds/cabinet_layout.h"
#include "product/builders/captured_bottom.h"
#include "product/builders/readers/rib_layout.h"

namespace kolvo::product {

void add_section_layout_rows(definition::DerivedServices& services) {
  services.kinds.insert_or_assign("cabinet", cabinet_value);
  services.captured_bottom_tabs = captured_bottom_tabs;
  services.rib_positions = rib_positions;
}

}  // namespace kolvo::product
