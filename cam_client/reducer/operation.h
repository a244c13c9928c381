// The operation and group events applied to a working copy of a project
// state. The replica offers an event it does not handle itself to these
// three in turn; the first that claims it (by its type alone, before the
// payload is looked at) applies it or fails, and the others are not asked.
// A failure may leave earlier changes of the same event in the working copy:
// the caller drops the copy and rebuilds the groups' children only after an
// applied event.
#pragma once

#include <string_view>
#include <vector>

#include "cam_client/reducer/state_ops.h"

namespace kolvo::cam_client {

// "operation.created", "operation.duplicated", "operation.deleted",
// "operation.renamed", "operation.group.changed", "operation_order.changed"
// and the field events ("operation.enabled.changed", ".surface.", ".image.",
// ".tool_preset.", ".entry_point.", ".entry_strategy.", ".target.",
// ".tabs.", ".selector." and ".properties.changed").
ReduceResult apply_operation_event(ProjectStateDto& state, std::string_view type, const ordered_json& payload);

// "operations.properties.changed": each change of the "changes" array applied
// to the first operation of its "operation_id".
ReduceResult apply_operations_properties_event(std::vector<OperationDto>& operations, std::string_view type,
                                               const ordered_json& payload);

// "group.created", "group.renamed", "group.deleted" and
// "group.properties.changed".
ReduceResult apply_group_event(ProjectStateDto& state, std::string_view type, const ordered_json& payload);

// "operation_order.changed"'s reordering: with a group id, the group's direct
// children named in `order` move, each with its subtree, to the place of the
// first of them, in the order given; without one, the top-level entries move
// so, those not named following in their old order. Ids given twice or
// naming nothing are passed over.
void reorder_operations(std::vector<OperationDto>& operations, const std::vector<std::string>& order,
                        const std::optional<std::string>& group_id);

}  // namespace kolvo::cam_client
