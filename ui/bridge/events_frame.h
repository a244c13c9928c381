// The frame every `Events` handler runs in, for the files that define them:
// the application reached through the slot (its lock held only for the
// upgrade), the body run with it and the handle let go; without one the
// call ends silently. A failure inside is logged under the label and never
// reaches the widgets.
#pragma once

#include <memory>
#include <string_view>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/bridge/events.h"

namespace kolvo::ui::bridge {

template <class Body>
void Events::frame(std::string_view label, Body&& body) const {
  log::catch_logged(label, [&] {
    const std::shared_ptr<AppModel> model = slot_ ? slot_->upgrade() : nullptr;
    if (!model) return;
    body(*model);
  });
}

}  // namespace kolvo::ui::bridge
