// The cut step's tree of groups and operations: a group "Cut"; under it one
// group per part in cutting order (an inner part before the part whose cutout
// holds it); under a part with interior work a group "Interior" holding the
// interior operations (depth pockets, countersinks, cutouts, bores, pocket
// clears, slugs with tabs, cutouts holding a nested part), the part's outside
// contours after it. Decisions are read from the imported paths' class words.
// Groups are created at once, operations only queued: the caller flushes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cam_client/records/part.h"
#include "cam_client/records/path.h"
#include "cam_client/records/project.h"
#include "server/cam/send/project_writer.h"
#include "server/cam/send/records.h"

namespace kolvo::server {

// Part key → that part's paths, keys in byte order, paths in their order.
using PartPaths = std::map<std::string, std::vector<cam_client::PathDto>>;

PartPaths group_paths_by_part(std::vector<cam_client::PathDto> paths);

// The groups created at once, the operations appended to the queue; the
// first failure of a group creation (or of the flush it makes) is returned.
cam_client::CamResult<void> build_operation_tree(OperationQueue& queue, const cam_client::PartStateDto& part,
                                                 const SendSettings& settings, const PanelStep& step, bool laser);

// One waste area ("INSIDE", the end depth −depth) per path whose class has
// the word "cut" and holds the text "contour_inside", in path order.
std::vector<cam_client::WasteAreaDto> inside_cutout_waste_areas(const std::vector<cam_client::PathDto>& paths,
                                                                double depth);

}  // namespace kolvo::server
