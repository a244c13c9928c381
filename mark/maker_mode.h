// Which elements a maker's mark carries, from the MAKER_QR setting.
#pragma once

#include "mark_base/settings.h"

namespace kolvo::mark {

struct MakerQrMode {
  bool with_text = true;
  bool with_qr = false;
  bool with_logo = false;
  friend bool operator==(const MakerQrMode&, const MakerQrMode&) = default;
};

// "no" (default), "yes", "only", "logo", "logo_only", "logo_qr", "qr_logo",
// compared exactly; any other text is lettering only. Notes the key as read.
MakerQrMode maker_qr_mode(const mark_base::Settings& settings);

}  // namespace kolvo::mark
