// A stock's send plan as the CAM send takes it: the plan's steps become the
// send's panel steps and each planned operation one machining layer; the
// plan's tools, lasers, depths and switches carry over member by member.
// The V-bit the send resolves from the library is left for the send.
#pragma once

#include "server/cam/send/records.h"
#include "server/export/cam/send_plan.h"

namespace kolvo::server {

// One planned operation as a layer: group → name, tool → preset (empty when
// none), selector → class token, cut side → side.
PanelLayer layer_from_op_spec(const OpSpec& op);

// Pure; cannot fail. The plan's order and serial lines become the notes every
// project of the send begins with.
SendSettings send_settings_from_plan(const SendPlan& plan);

}  // namespace kolvo::server
