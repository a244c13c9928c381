/*
 * Builds the guide's fixed set of text styles from one regular and one bold face.
 */
#include "guide/pdf/page_model.h"

namespace kolvo::guide {

// The styles store the addresses of both arguments, so moving a font or letting its vector
// reallocate afterwards leaves them dangling.
GuideStyles make_guide_styles(const GuideFont& regular, const GuideFont& bold) {
  const Rgb black{0.0f, 0.0f, 0.0f};
  return GuideStyles{
      .body = {&regular, 10.95, black},
      .bold = {&bold, 10.95, black},
      .small = {&regular, 10.0, black},
      .line_label = {&bold, 9.0, black},
      .step_heading = {&bold, 12.0, kAccent},
      .heading = {&bold, 14.4, black},
      .section_title = {&bold, 14.4, kAccent},
      .cover_lead = {&regular, 14.4, black},
      .cover_title = {&bold, 24.88, kAccent},
      .cover_footer = {&regular, 12.0, black},
  };
}

}  // namespace kolvo::guide
