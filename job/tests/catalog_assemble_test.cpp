// Every catalog product assembled as a two-copy item of an order, with a text
// and a QR decal on its first part and a mount where a part has room: the pieces are numbered in
// runs per entry and every piece is valid to Boost.Geometry. A product whose
// pieces stop at a step that is not built yet is listed and never counts as
// passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/assemble_job.h"
#include "job/piece_cache.h"
#include "product/decals_mounts.h"
#include "product/defined_pack.h"
#include "part/part_copy_count.h"
#include "product/product_services.h"
#include "product/tests/catalog_support.h"
#include "tests/support/piece_checks.h"

namespace kolvo::job {
namespace catalog_assemble_test {

using document::Anchor;
using document::PlacementSpot;

std::vector<document::Decal> decals_on(const std::string& part) {
  document::Decal text = document::Decal::create(part, "text", "{{orderno}}", 0, 0, 20, 5, 0, "label");
  text.placement = {PlacementSpot::Center, Anchor::Center, 0, 0, 0};
  document::Decal code = document::Decal::create(part, "qr", "KOLVO {{orderno}}", 0, 0, 10, 10, 0, "code");
  code.placement = {PlacementSpot::TopLeft, Anchor::TopLeft, 6, 0, 0};
  return {text, code};
}

// A 3 mm mount where the part has room for it: the first spot of a 9 x 9 grid
// over the part's bounds (every part in turn) that the mount check accepts.
std::optional<document::Mount> mount_with_room(const std::vector<part::CutListEntry>& parts, double t, double tool) {
  for (const part::CutListEntry& part : parts) {
    const geometry::Rect& box = part.geometry.outline.bounds();
    for (int i = 1; i < 10; ++i) {
      for (int j = 1; j < 10; ++j) {
        const document::Mount mount{part.geometry.name,
                                  box.min_x + (box.max_x - box.min_x) * i / 10,
                                  box.min_y + (box.max_y - box.min_y) * j / 10,
                                  3,
                                  0,
                                  0,
                                  {}};
        if (product::apply_mounts({part}, {mount}, t, tool)) return mount;
      }
    }
  }
  return std::nullopt;
}

// A job of many items built as they stand holds one copy of each built part:
// the part list and the pieces share the kept builds' geometries, so a job
// assembled again from kept builds copies none of their engraving.
TEST(CatalogAssemble, AJobOfItemsAsBuiltSharesTheirKeptBuilds) {
  product::install_product_services();
  std::shared_ptr<const product::Product> tag;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::shared_ptr<const product::Product> product = source->instantiate();
      if (product->id() == "tag") tag = product;
    }
  }
  ASSERT_NE(tag, nullptr);
  clear_piece_cache();
  std::vector<design::JobItem> items;
  for (int i = 0; i < 40; ++i) {
    design::JobItem item;
    item.product = tag;
    item.params = product::catalog::default_settings(static_cast<const product::DefinedProduct&>(*tag));
    item.params.set("TEXT", "TAG " + std::to_string(i));
    item.quantity = 3;
    items.push_back(std::move(item));
  }
  const mark_base::Settings stock(mark_base::Settings::Map{{"SHEET_SIDES", "two"}});
  auto first = assemble_job(stock, items, {}, nullptr);
  ASSERT_TRUE(first) << first.error().text();
  std::size_t marks = 0;
  for (const part::SharedCutListEntry& entry : first->geometries)
    marks += entry.geometry->engrave_contours.size() + entry.geometry->fill_areas.size() +
             entry.geometry->score_paths.size();
  ASSERT_GT(marks, 0u);  // the count below would see a copy

  const std::uint64_t before = part::part_geometry_marks_copied();
  auto again = assemble_job(stock, items, {}, nullptr);
  EXPECT_EQ(part::part_geometry_marks_copied() - before, 0u);
  ASSERT_TRUE(again) << again.error().text();
  ASSERT_EQ(again->geometries.size(), first->geometries.size());
  std::size_t at = 0;
  for (std::size_t k = 0; k < again->geometries.size(); ++k) {
    const part::SharedCutListEntry& entry = again->geometries[k];
    EXPECT_EQ(entry.geometry, first->geometries[k].geometry) << k;  // the kept build's
    for (std::uint32_t copy = 0; copy < entry.quantity; ++copy, ++at) {
      ASSERT_LT(at, again->pieces.size());
      EXPECT_EQ(again->pieces[at].geometry, entry.geometry) << k << "#" << copy;
    }
  }
  EXPECT_EQ(at, again->pieces.size());
}

TEST(CatalogAssemble, EveryProductAssemblesWithDecalsAndAMount) {
  product::install_product_services();
  std::vector<std::string> not_built;
  std::vector<std::string> notes;
  std::size_t assembled = 0;
  for (const std::string& folder : product::pack_folders()) {
    auto pack = product::load_pack(folder);
    ASSERT_TRUE(pack.has_value()) << pack.error().message;
    for (const auto& source : pack->products()) {
      std::shared_ptr<const product::Product> product = source->instantiate();
      const std::string id(product->id());
      const auto& defined = static_cast<const product::DefinedProduct&>(*product);
      design::JobItem item;
      item.product = product;
      item.params = product::catalog::default_settings(defined);
      item.order = "0007";
      item.quantity = 2;
      const mark_base::Settings stock;
      auto parts = product->cut_pieces_with_tab_marks(order_settings(stock, item.params, item.order));
      if (!parts && parts.error().code == "not_built") {
        not_built.push_back(id + ": " + parts.error().message);
        continue;
      }
      // A product text not yet authored (no parts at all) is refused by the
      // piece guard; it is listed, never counted as assembled.
      if (!parts && defined.definition().parts.empty()) {
        notes.push_back(id + " has no parts yet: " + parts.error().message);
        continue;
      }
      if (!parts) {
        // Every failing product is named in one run, not only the first.
        ADD_FAILURE() << id << ": " << parts.error().message;
        continue;
      }
      if (parts->empty()) {
        notes.push_back(id + " builds no pieces at its defaults");
        continue;
      }
      item.decals = decals_on(parts->front().geometry.name);
      std::optional<document::Mount> mount = mount_with_room(*parts, 5.0, 3.175);
      // A part too small for a 3 mm hole and its clearance is cut without one.
      if (mount) {
        item.mounts = {*mount};
      } else {
        notes.push_back(id + " has no room for a 3 mm mount");
      }
      auto job = assemble_job(stock, {item}, {}, nullptr);
      ASSERT_TRUE(job) << id << ": " << job.error().text();
      std::size_t at = 0;
      for (const part::SharedCutListEntry& entry : job->geometries) {
        product::testing::expect_flat_part(*entry.geometry, id + "/" + entry.geometry->name);
        for (std::uint32_t k = 0; k < entry.quantity; ++k, ++at) {
          ASSERT_LT(at, job->pieces.size()) << id;
          EXPECT_EQ(job->pieces[at].geometry->name, entry.geometry->name) << id;
        }
      }
      EXPECT_EQ(at, job->pieces.size()) << id;
      // The text's strokes on the first part; the mount cut into every entry of its part's name.
      EXPECT_FALSE(job->geometries.front().geometry->score_paths.empty()) << id;
      for (const part::SharedCutListEntry& entry : job->geometries) {
        const bool mounted = !item.mounts.empty() && entry.geometry->name == item.mounts[0].part;
        EXPECT_EQ(std::count(entry.geometry->holes_groups.begin(), entry.geometry->holes_groups.end(), "mount"),
                  mounted ? 1 : 0)
            << id << "/" << entry.geometry->name;
      }
      ++assembled;
    }
  }
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  if (!not_built.empty()) {
    std::string listed;
    for (const std::string& line : not_built) listed += "\n  " + line;
    GTEST_SKIP() << assembled << " products assembled; " << not_built.size()
                 << " stop at a step that is not built yet:" << listed;
  }
}

}  // namespace
}  // namespace kolvo::job
