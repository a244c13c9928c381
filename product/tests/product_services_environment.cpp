// The product tests start as the program does: with the product layer's
// derived-value services installed.

#include <gtest/gtest.h>

#include "product/product_services.h"

namespace kolvo::product {
namespace {

class ProductServices : public ::testing::Environment {
 public:
  void SetUp() override { install_product_services(); }
};

[[maybe_unused]] ::testing::Environment* const kProductServices =
    ::testing::AddGlobalTestEnvironment(new ProductServices);

}  // namespace
}  // namespace kolvo::product
