// A product for the job assembly tests: a 100 x 50 front with a 10 mm hole
// and an engraved back face, two 80 x 40 bottoms and a 60 x 30 side, in the
// stock roles "walls" (the front) and "bottom" (the bottoms); the side is in
// no role. It logs the serial and order number of every build, can cancel a
// token at a given build, and answers readouts and warnings; the rest is the
// plain stand-in product's (its cut is the cut with tab marks, empty forms,
// any settings accepted).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/cancellation.h"
#include "product/tests/stub_product.h"
#include "geometry/polygon.h"
#include "part/contour_builder.h"
#include "part/cut_list_entry.h"

namespace kolvo::job::testing {

struct FixtureLog {
  std::vector<std::string> builds;    // "SERIAL_NO|ORDER_NO|T" of each build, in order
  std::optional<CancelToken> cancel;  // cancelled by the build numbered `cancel_at` (from 1)
  std::size_t cancel_at = 0;
};

struct FixtureOptions {
  std::string id = "fixture-box";
  bool roles = true;
  bool one_part = false;                  // only the front, quantity 1
  std::optional<std::string> parts_fail;  // the cut list fails with this sentence
  std::size_t fail_from = 1;              // from this build on (counted from 1)
};

class FixtureProduct final : public product::test::PlainProduct {
 public:
  explicit FixtureProduct(FixtureOptions options = {}) : PlainProduct(options.id), options_(std::move(options)) {}

  std::vector<product::StockRole> stock_roles() const override {
    if (!options_.roles) return {};
    return {{"walls", "Walls", {"front"}}, {"bottom", "Bottom", {"bottom"}}};
  }

  Result<std::vector<part::CutListEntry>> cut_pieces_with_tab_marks(const product::Settings& s) const override {
    log->builds.push_back(s.text_or_number("SERIAL_NO", "") + "|" + s.text_or_number("ORDER_NO", "<none>") + "|" +
                          s.text_or_number("T", ""));
    if (log->cancel && log->builds.size() == log->cancel_at) log->cancel->cancel();
    if (options_.parts_fail && log->builds.size() >= options_.fail_from) return fail(*options_.parts_fail);
    std::vector<part::CutListEntry> parts;
    part::PartGeometry front =
        part::add_polygons(plate("front", 100, 50), {geometry::Polygon::circle(20, 25, 5).value()}, "", 0, 0);
    front.back = std::make_unique<part::PartGeometry>(plate("front", 100, 50));
    front.back->engrave_contours.push_back(geometry::Polygon::rect(10, 10, 20, 10).value());
    parts.push_back({std::move(front), 1});
    if (options_.one_part) return parts;
    parts.push_back({plate("bottom", 80, 40), 2});
    parts.push_back({plate("side", 60, 30), 1});
    return parts;
  }
  Result<std::vector<product::ReadoutRow>> readouts(const product::Settings&) const override {
    return std::vector<product::ReadoutRow>{{"Width", "100 mm"}};
  }
  Result<std::vector<std::string>> warnings(const product::Settings& s) const override {
    return std::vector<std::string>{"order " + s.text_or_number("ORDER_NO", "<none>")};
  }

  std::shared_ptr<FixtureLog> log = std::make_shared<FixtureLog>();

 private:
  static part::PartGeometry plate(std::string name, double w, double h) {
    return part::PartGeometry(std::move(name), geometry::Polygon::rect(0, 0, w, h).value(), 5.0);
  }
  FixtureOptions options_;
};

}  // namespace kolvo::job::testing
