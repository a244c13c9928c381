#include "product/product_services.h"

namespace kolvo::product {

DerivedServices product_derived_services() {
  DerivedServices services;
  return services;
}

void install_product_services() { install_derived_services(product_derived_services()); }

}  // namespace kolvo::product
