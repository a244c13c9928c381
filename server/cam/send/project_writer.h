// How a machining step creates groups and operations in its CAM project: one
// request per group and per batch of operations, each followed by a wait until
// the project's replica has applied the answered revision, so what comes back
// is what the CAM application created, read from the replica.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cam_client/project/replica.h"
#include "cam_client/records/operation.h"
#include "cam_client/rest/client.h"

namespace kolvo::server {

struct NewOperation {
  std::string type;
  std::string name;
  std::optional<std::string> parent_group_id;
  std::optional<std::string> tool_preset_id;
  std::optional<cam_client::PathRefDto> edge;
  std::optional<std::vector<cam_client::PathRefDto>> islands;
  std::optional<cam_client::ordered_json> properties;  // an object
  std::optional<bool> enabled;
  std::optional<cam_client::PathSelectorDto> selector;
  std::optional<cam_client::TabsSpecDto> tabs;
  friend bool operator==(const NewOperation&, const NewOperation&) = default;
};

// Members in order: type, name, parent_group_id, tool_preset_id, edge,
// islands, properties, enabled (null when unset), then selector (all six
// members) and tabs ("split_faces" only when set) only when set. Non-finite
// numbers are null.
cam_client::ordered_json new_operation_json(const NewOperation& operation);

// Behind an interface so the operation queue does not depend on how the
// writes are sent.
class ProjectWrites {
 public:
  virtual ~ProjectWrites() = default;
  // As the replica shows it.
  virtual cam_client::CamResult<cam_client::GroupDto> create_group(const std::string& name,
                                                                   const std::optional<std::string>& parent_group_id,
                                                                   const cam_client::ordered_json& properties) = 0;
  // One request; the operations as the replica shows them, oldest first.
  virtual cam_client::CamResult<std::vector<cam_client::OperationDto>> create_operations(
      const std::vector<NewOperation>& operations) = 0;
};

// Borrows one open project's replica (and through it the project id and the
// client) for one step.
class ProjectWriter final : public ProjectWrites {
 public:
  explicit ProjectWriter(const cam_client::ProjectReplica& replica) : replica_(&replica) {}

  // POST /projects/{id}/groups {"name", "parent_group_id" when given,
  // "properties" when not empty}; then the group the newest revision in
  // (before, answered] recorded as created ("no created entity in revisions ({}, {}]",
  // "created entity {} absent from replica").
  cam_client::CamResult<cam_client::GroupDto> create_group(const std::string& name,
                                                           const std::optional<std::string>& parent_group_id,
                                                           const cam_client::ordered_json& properties) override;
  // POST /projects/{id}/operations:batch {"operations": […]}; then what each
  // revision in (before, answered] created, oldest first, those absent from
  // the replica skipped.
  cam_client::CamResult<std::vector<cam_client::OperationDto>> create_operations(
      const std::vector<NewOperation>& operations) override;

 private:
  std::int64_t current_revision() const;
  // Once the replica has applied it; an answer without "revision" fails
  // "the server answered with an empty body".
  cam_client::CamResult<std::int64_t> write_and_wait(const std::string& path, const cam_client::ordered_json& body);

  const cam_client::ProjectReplica* replica_;
};

// One step's queued operations, oldest first, and the writes they go out by.
struct OperationQueue {
  explicit OperationQueue(ProjectWrites& writes) : writer(&writes) {}
  ProjectWrites* writer;
  std::vector<NewOperation> queued;
};

// Under `parent_group_id` (none: the top), properties {"auto_optimize",
// "tool_preset_id"}. Operations queued under that parent are sent first, so
// they stand before the group; a failed send ends the call, no group made.
cam_client::CamResult<cam_client::GroupDto> create_operation_group(OperationQueue& queue, const std::string& name,
                                                                   const std::optional<std::string>& parent_group_id,
                                                                   bool auto_optimize,
                                                                   const std::string& tool_preset_id);

// One batch; the queue is empty afterwards, success or not. Nothing is sent
// for an empty queue.
cam_client::CamResult<void> flush_operations(OperationQueue& queue);

}  // namespace kolvo::server
