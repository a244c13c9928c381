// The job nest of catalog products: every product that builds its pieces at
// its defaults nests through `nest_parts` into a layout that passes the
// independent layout check, its boards marked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "job/job_nest.h"
#include "job/nest_parts.h"
#include "mark_base/settings.h"
#include "nest/tests/layout_check/layout_check.h"
#include "product/defined_pack.h"
#include "product/tests/catalog_product.h"
#include "product/product_services.h"

namespace kolvo::job {
namespace catalog_nest_test {

using product::catalog::catalog_product;

TEST(CatalogNest, ProductsNestIntoValidMarkedLayouts) {
  product::install_product_services();
  struct Case {
    const char* id;
    std::uint32_t copies;
  };
  int nested_products = 0;
  for (const Case& c : {Case{"plate", 12}, Case{"tag", 20}, Case{"tray", 2}, Case{"stackable_bin", 2},
                        Case{"cutting_board", 1}, Case{"ruler", 3}}) {
    auto item = catalog_product(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    auto pieces = item->cut_pieces(mark_base::Settings({}, std::make_shared<mark_base::ReadKeyRecord>()));
    if (!pieces || pieces->empty()) continue;  // not every kind builds its pieces yet
    std::vector<part::CutListEntry> entries = *pieces;
    for (auto& e : entries) e.quantity *= c.copies;
    auto nested = nest_parts(entries, 1220, 610, 9.35);
    ASSERT_TRUE(nested) << c.id << ": " << nested.error().text();
    EXPECT_FALSE(nested->boards.empty()) << c.id;
    ++nested_products;
    auto parts = to_nest_parts(nested->parts);
    ASSERT_TRUE(parts);
    const OrderNestOptions options = order_nest_options(nested->sheet);
    const auto problems = nest::layout_check::check_layout(
        *parts, nest_options_of(options, options.board_width, options.board_length),
        {nested->boards, nested->unplaced});
    EXPECT_TRUE(problems.empty()) << c.id << ": " << (problems.empty() ? "" : problems.front());
    ASSERT_EQ(nested->board_marks.size(), nested->boards.size());
    for (const auto& marks : nested->board_marks) EXPECT_FALSE(marks.empty()) << c.id;  // the datum marks at least
  }
  EXPECT_GE(nested_products, 2);
}

}  // namespace
}  // namespace kolvo::job
