// The assembly model of a 40-copy item: a finger-jointed box of five faces,
// 33 dividers standing in slots across its bottom, and a lid with a handle
// stacked onto it. Goal: under 10 ms, since the assembled preview is rebuilt
// after every edit.
#include <benchmark/benchmark.h>

#include <vector>

#include "assembly/model.h"
#include "product/builders/joinery/finger_box.h"
#include "part/body_side.h"

namespace {

using namespace kolvo;
using part::CutListEntry;
using part::MateKind;
using part::PartGeometry;
using part::TabSlotMate;

// The two inputs of build_assembly_model(). Joints refer to parts by name, so each tabPart and
// slotPart must match a name in parts.
struct Item {
  std::vector<CutListEntry> parts;
  std::vector<TabSlotMate> joints;
};

// For the mates added by hand, all with depth 3; those of the box itself come from
// finger_box_mates().
TabSlotMate mate(MateKind kind, const char* tab, const char* slot, part::Line2 edge, part::Line2 line) {
  TabSlotMate m;
  m.kind = kind;
  m.tabPart = tab;
  m.slotPart = slot;
  m.tabEdge = edge;
  m.slotLine = line;
  m.depth = 3;
  return m;
}

// The forty are 5 faces, 33 dividers, a lid and a handle.
Item forty_copies() {
  product::FingerBox box;
  // The same 6 is the cut's material thickness and the thickness given to each face's PartGeometry
  // below; change them together.
  box.thickness = 6;
  box.cut.material_thickness = 6;
  box.cut.joint_fit = 0.2;
  box.length = 200;
  box.width = 100;
  box.front_height = 80;
  box.height = 80;
  box.finger_width = 18;
  Item item;
  for (const char* face : {"bottom", "front", "back", "left_side", "right_side"}) {
    item.parts.push_back(CutListEntry{PartGeometry(face, product::finger_box_face(box, face).value(), 6), 1});
  }
  item.joints = product::finger_box_mates(box).value();
  const int dividers = 33;
  // One entry with a count of 33, not 33 entries.
  item.parts.push_back(CutListEntry{PartGeometry("divider", geometry::Polygon::rect(0, 0, 80, 70).value(), 3),
                                    static_cast<std::uint32_t>(dividers)});
  for (int i = 0; i < dividers; ++i) {
    // Runs from 12 to 12 + 5.5 * 32 = 188, inside the box length of 200. Dividers 3 thick at a
    // pitch of 5.5 leave 2.5 between them.
    const double x = 12 + 5.5 * i;
    TabSlotMate m = mate(MateKind::TabSlot, "divider", "bottom", {{{0, 0}, {80, 0}}}, {{{x, 10}, {x, 90}}});
    // The dividers share one part name, so the copy index, 0 to 32, is what tells their mates
    // apart.
    m.tabCopy = i;
    item.joints.push_back(m);
  }
  item.parts.push_back(CutListEntry{PartGeometry("lid", geometry::Polygon::rect(0, 0, 200, 100).value(), 3), 1});
  item.parts.push_back(CutListEntry{PartGeometry("handle", geometry::Polygon::rect(0, 0, 60, 20).value(), 3), 1});
  item.joints.push_back(mate(MateKind::Layer, "lid", "bottom", {{{0, 0}, {200, 0}}}, {{{0, 0}, {200, 0}}}));
  // The 60 long edge lies on the line from x 70 to 130 at y 50, the middle of the 200 by 100 lid.
  item.joints.push_back(mate(MateKind::TabSlot, "handle", "lid", {{{0, 0}, {60, 0}}}, {{{70, 50}, {130, 50}}}));
  return item;
}

void BM_AssemblyModelFortyCopies(benchmark::State& state) {
  // Built once outside the loop, so the timing covers build_assembly_model() and not the making of
  // the box.
  const Item item = forty_copies();
  const assembly::FoldPlan fold{"bottom", {}, part::Frame3{{200, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::size_t copies = 0;
  for (auto _ : state) {
    auto model = assembly::build_assembly_model(item.parts, item.joints, fold);
    if (!model) {
      state.SkipWithError(model.error().message.c_str());
      return;
    }
    copies = model->built.size();
    benchmark::DoNotOptimize(model);
  }
  state.counters["copies"] = static_cast<double>(copies);
}
BENCHMARK(BM_AssemblyModelFortyCopies)->Unit(benchmark::kMillisecond);

}  // namespace
