// The frame every router's call runs in: the application from the slot (its
// lock held only for the upgrade), the body run, the handle let go; without
// one the call ends silently. A failure is logged under the label and never
// reaches the widgets.
#pragma once

#include <memory>
#include <string_view>

#include "base/log.h"
#include "ui/app/app_model.h"
#include "ui/bridge/event_routers.h"

namespace kolvo::ui::bridge {

template <class Body>
void EventRouter::frame(std::string_view label, Body&& body) const {
  log::catch_logged(label, [&] {
    const std::shared_ptr<AppModel> model = slot_ ? slot_->upgrade() : nullptr;
    if (!model) return;
    body(*model);
  });
}

// `done` runs on the Qt thread after the answers of every task already on
// `lane`, since each lane task posts its answer before it ends.
template <class Done>
void after_lane(AppModel& model, LaneKind lane, Done done) {
  model.context->lane(lane)([ui = model.context->ui_executor(), done = std::move(done)]() mutable {
    if (ui && *ui) (*ui)(std::move(done));
  });
}

}  // namespace kolvo::ui::bridge
