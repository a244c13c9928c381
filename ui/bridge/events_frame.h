// The frame every `Events` method runs in, shared by the files that hold
// the methods (the header of this folder only; the widgets never see it).
#pragma once

#include <memory>
#include <string_view>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/bridge/events.h"

namespace kolvo::ui::bridge {

// Reaches the application (the slot's lock held only for the upgrade), runs
// the body with it and lets it go; without one the call ends silently. A
// failure inside is logged under the label and never reaches the widgets.
template <class Body>
void Events::frame(std::string_view label, Body&& body) const {
  log::catch_logged(label, [&] {
    const std::shared_ptr<AppModel> model = slot_ ? slot_->upgrade() : nullptr;
    if (!model) return;
    body(*model);
  });
}

}  // namespace kolvo::ui::bridge
