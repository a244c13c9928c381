// Pegboard runs built from the real pegboard panel product: members read and
// refused, panels placed, seams and ends laid over the studs, and the warning
// at each spacer's reach.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "guide/install/panel_run.h"
#include "product/tests/catalog_support.h"

namespace kolvo::guide {
namespace {

const product::Product& panel_product() {
  static const std::unique_ptr<product::Product> product = product::catalog::catalog_product("skadis_panel");
  EXPECT_TRUE(product);
  return *product;
}

// A panel cut for spacers on joined sides; `extra` laid over it.
RunMember member(std::string name, std::vector<std::pair<std::string, mark::SettingValue>> extra = {}) {
  mark::Settings params;
  params.set("MOUNT_HOLES", std::string("spacers"));
  params.set("ALIGN", std::string("yes"));
  params.set("JOINS", std::string("sides"));
  params.set("STUD_SPACER", std::string("seam"));
  for (auto& [key, value] : extra) params.set(key, value);
  return RunMember{std::move(name), &panel_product(), std::move(params)};
}

std::string reason(const Result<PanelRun>& run) {
  EXPECT_FALSE(run);
  return run ? std::string() : run.error().message;
}

TEST(PanelRun, Explore) {
  auto run = build_panel_run({member("A"), member("B", {{"JOINT_GAP", 2.0}})});
  if (!run) { ADD_FAILURE() << run.error().message; return; }
}

TEST(PanelRun, TwoPanels) {
  auto run = build_panel_run({member("A", {{"JOINT_GAP", 2.0}}), member("B", {{"JOINT_GAP", 2.0}}), member("C", {{"JOINT_GAP", 2.0}})});
  ASSERT_TRUE(run) << run.error().message;
  for (const auto& p : run->panels) std::cout << p.name << " w " << p.width << " left " << p.left << "\n";
  for (const auto& c : run->columns) {
    std::cout << int(c.position.kind) << " seam " << c.position.seam << " x " << c.x << " off " << c.off_centre << " stud " << c.stud << " label " << c.label << " heights";
    for (double h : c.heights) std::cout << " " << h;
    std::cout << "\n";
  }
  for (const auto& w : run->warnings) std::cout << w << "\n";
  std::cout << run->stud_spacing << " first " << run->first_stud << " h " << run->height << " gap " << run->joint_gap << "\n";
}

}  // namespace
}  // namespace kolvo::guide
