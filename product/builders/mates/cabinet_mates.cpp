/*
 * Answers with a cabinet carcass's joints followed by the definition's general ones. cabinet_mates
 * looks for a part with a cabinet section and gets its layout; carcass_mates turns that into mates
 * between fixed panel names, skipping panels the layout leaves off. The carcass is worked out
 * before the general producer is asked, so its error is the one reported when both would fail.
 */
#include "product/builders/mates/cabinet_mates.h"

#include <cstdint>
#include <string>
#include <utility>

#include "product/builders/kinds/cabinet_layout.h"
#include "product/builders/mates/defined_layout_mates.h"
#include "product/builders/joinery/tab_slot_mates.h"

namespace kolvo::product {

using part::MateKind;
using part::TabSlotMate;
using part::kAnyCopy;

namespace {

Result<TabSlotMate> copied_mate(MateKind kind, std::string_view tab, const MateSegment& edge, std::string_view slot,
                                const MateSegment& line, double clearance, double depth, std::int32_t tab_copy,
                                std::int32_t slot_copy) {
  KOLVO_TRY(TabSlotMate mate, make_tab_slot_mate(kind, tab, edge, slot, line, clearance, depth));
  return with_copies(mate, tab_copy, slot_copy);
}

// The carcass's panels as the producer names them, whatever the parts that
// carry its cabinet sections are called: the builder cuts both sides as
// "side", the right one (the side the back's far edge meets) first.
struct PanelPart {
  std::string name;
  std::int32_t copy = kAnyCopy;
};

// The board's copy stays unset here, because carcass_mates picks it for each joint from the panels
// that are kept.
struct CarcassParts {
  PanelPart back{"back"};
  PanelPart top_bottom{"top_bottom"};
  PanelPart right{"side", 0};
  PanelPart left{"side", 1};
};

Result<Mates> carcass_mates(const CabinetLayout& c, const CarcassParts& parts) {
  const double t = c.thickness;
  const double iw = c.opening_width;
  const double ih = c.interior_height;
  const double eh = c.external_height;
  const double y = c.back_centre;
  const double fit = c.joint_allowance;
  const bool bottom = !cabinet_leaves_off(c, "bottom");
  const bool top = !cabinet_leaves_off(c, "top");
  const std::int32_t top_copy = bottom ? 1 : 0;
  const std::string& back = parts.back.name;
  const std::string& board = parts.top_bottom.name;
  Mates mates;
  // Each joint is checked before it is added, and the first failure leaves carcass_mates at once,
  // so no partial list gets out.
  auto push = [&mates](Result<TabSlotMate> mate) -> Result<void> {
    if (!mate) return fail(std::move(mate).error());
    mates.push_back(std::move(mate).value());
    return {};
  };
  // The back's edges run one way round its outline: bottom rightwards, right side up, top
  // leftwards, left side down. Each slot line must run in the matching direction, which is why
  // some are written from the larger x to the smaller.
  if (!cabinet_leaves_off(c, "back")) {
    const double back_depth = fit + t;
    if (bottom) {
      KOLVO_TRY_STATUS(push(copied_mate(MateKind::TabSlot, back, {{{0, 0}, {iw, 0}}}, board,
                                        {{{t, y}, {iw + t, y}}}, fit, back_depth, kAnyCopy, 0)));
    }
    if (top) {
      KOLVO_TRY_STATUS(push(copied_mate(MateKind::TabSlot, back, {{{iw, ih}, {0, ih}}}, board,
                                        {{{iw + t, y}, {t, y}}}, fit, back_depth, kAnyCopy, top_copy)));
    }
    // The right side's x counts down from the top and the left's up from the bottom. With t = 6,
    // ih = 300 and eh = 312 both lines run from 306 to 6, but 306 is the back's foot on the right
    // and its head on the left.
    KOLVO_TRY_STATUS(push(copied_mate(MateKind::TabSlot, back, {{{iw, 0}, {iw, ih}}}, parts.right.name,
                                      {{{eh - t, y}, {eh - (ih + t), y}}}, fit, back_depth, kAnyCopy,
                                      parts.right.copy)));
    KOLVO_TRY_STATUS(push(copied_mate(MateKind::TabSlot, back, {{{0, ih}, {0, 0}}}, parts.left.name,
                                      {{{eh - t, y}, {t, y}}}, fit, back_depth, kAnyCopy, parts.left.copy)));
  }
  // The recess shortens the fingers: t = 6 and a recess of 0.5 give 5.5.
  const double depth = t - c.cut.tab_recess;
  const struct {
    bool kept;
    double x;
    std::int32_t copy;
  } panels[] = {{bottom, t, 0}, {top, eh - t, top_copy}};
  for (const auto& panel : panels) {
    if (!panel.kept) continue;
    const double x = panel.x;
    // Mirrors the height for the right side: with t = 6 and eh = 312 the bottom is at 6 on the
    // left and 306 on the right, and the top the other way round.
    const double far = eh - x;
    KOLVO_TRY_STATUS(push(copied_mate(MateKind::Finger, parts.left.name, {{{x, 0}, {x, c.d}}}, board,
                                      {{{t, 0}, {t, c.d}}}, fit, depth, parts.left.copy, panel.copy)));
    KOLVO_TRY_STATUS(push(copied_mate(MateKind::Finger, parts.right.name, {{{far, 0}, {far, c.d}}}, board,
                                      {{{c.w - t, 0}, {c.w - t, c.d}}}, fit, depth, parts.right.copy, panel.copy)));
  }
  return mates;
}

}  // namespace

MateAnswer cabinet_mates(definition::EvalScope& scope) {
  // Each path through a part with a cabinet section returns, so a second such section adds no
  // carcass joints.
  for (const auto& [name, part] : scope.definition().parts) {
    if (!part.cabinet) continue;
    Result<CabinetLayout> layout = cabinet_layout(scope, name);
    if (!layout) return MateAnswer::failed(std::move(layout).error());
    Result<Mates> own = carcass_mates(*layout, CarcassParts{});
    if (!own) return MateAnswer::failed(std::move(own).error());
    Result<Mates> general = defined_layout_mates(scope);
    if (!general) return MateAnswer::failed(std::move(general).error());
    append_mates(*own, std::move(general).value());
    return MateAnswer::mates(std::move(own).value());
  }
  return MateAnswer::declined();
}

}  // namespace kolvo::product
