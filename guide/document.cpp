/*
 * Gathers references to the guide's pictures in the order they are shown; they point into the
 * document, which must outlive the list and keep its view vectors unchanged meanwhile.
 */
#include "guide/document.h"

namespace kolvo::guide {

std::vector<std::reference_wrapper<const GuideView>> GuideDocument::all_views() const {
  std::vector<std::reference_wrapper<const GuideView>> out;
  if (assembled_view) out.emplace_back(*assembled_view);
  for (const GuideView& view : views) out.emplace_back(view);
  for (const GuideSection& section : sections) {
    for (const GuideStep& step : section.steps) {
      for (const GuideView& view : step.views) out.emplace_back(view);
    }
  }
  return out;
}

}  // namespace kolvo::guide
