// The marks of a panel's engrave and back steps, and the inside-corner
// relief of its cut step. The engrave pass creates the groups "Engrave",
// "Centers" (one group per part under it) and "Edges" and queues one
// operation per engrave layer, owner and block; the caller flushes. Corner
// reliefs come from the cut contours' "reliefcam@" words.
#pragma once

#include <string_view>
#include <vector>

#include "cam_client/project/writes.h"
#include "cam_client/records/part.h"
#include "server/cam/send/project_writer.h"
#include "server/cam/send/records.h"

namespace kolvo::server {

// Nothing without an engrave tool, nor for a back step without engrave paths.
cam_client::CamResult<void> queue_engrave_pass(OperationQueue& queue, const std::vector<cam_client::PathDto>& paths,
                                               const SendSettings& settings, const PanelStep& step, bool laser);

// One update per cut contour path with relief marks, in path order: a relief
// per kind (in the order each kind first appears) of the given size, the
// cut side by the contour, fillet ratio 0.125, the marks at z 0.
std::vector<cam_client::PathModifierUpdate> corner_relief_modifiers(const std::vector<cam_client::PathDto>& paths,
                                                                    double relief_size,
                                                                    const cam_client::PartDto& part);

}  // namespace kolvo::server
