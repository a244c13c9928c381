/*
 * Makes one layer mate between two stacked parts, using the same line from the centre on both and
 * shortening it to the smallest reach found.
 */
#include "product/builders/mates/capture_mate.h"

#include <cmath>
#include <string>

#include "product/builders/joinery/tab_slot_mates.h"
#include "product/builders/readers/spec_readers.h"

namespace kolvo::product {

Result<part::TabSlotMate> capture_mate(definition::EvalScope& scope, const definition::SpecTable& joint) {
  KOLVO_TRY(double t, scope.number("t"));
  const std::string part = literal_text(joint, "part", "");
  const std::string on = literal_text(joint, "on", "");
  KOLVO_TRY(double reach, scope.number("walls.apothem"));
  for (const std::string* name : {&part, &on}) {
    KOLVO_TRY(double flats, scope.number(*name + ".flats"));
    // fmin drops a NaN operand, so a part without a usable flat does not spoil the reach: 60, then
    // 48, then NaN leaves 48.
    reach = std::fmin(reach, flats);
  }
  const bool held = joint.name == "capture";
  const std::string& tab = held ? on : part;
  const std::string& slot = held ? part : on;
  const MateSegment line{{{0, 0}, {reach, 0}}};
  return make_tab_slot_mate(part::MateKind::Layer, tab, line, slot, line, 0.0, t);
}

}  // namespace kolvo::product
