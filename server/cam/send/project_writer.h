// How a machining step creates groups and operations in its CAM project: one
// request per group and one per batch of operations, each followed by the
// wait until the project's replica has applied the answered revision, so
// that what comes back is what the CAM application created, read from the
// replica and not from the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cam_client/project/replica.h"
#include "cam_client/records/operation.h"
#include "cam_client/rest/client.h"

namespace kolvo::server {

// One CAM operation to create.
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

// The request form: type, name, parent_group_id, tool_preset_id, edge,
// islands, properties, enabled (null when unset), then selector (its six
// members always written) and tabs ("split_faces" only when set) only when
// set. Numbers that are not finite are null.
cam_client::ordered_json new_operation_json(const NewOperation& operation);

// The two writes the operation queue makes, behind an interface so that the
// queue does not depend on how they are sent.
class ProjectWrites {
 public:
  virtual ~ProjectWrites() = default;
  // One group, as the replica shows it.
  virtual cam_client::CamResult<cam_client::GroupDto> create_group(const std::string& name,
                                                                   const std::optional<std::string>& parent_group_id,
                                                                   const cam_client::ordered_json& properties) = 0;
  // A batch in one request; the operations the replica shows, oldest first.
  virtual cam_client::CamResult<std::vector<cam_client::OperationDto>> create_operations(
      const std::vector<NewOperation>& operations) = 0;
};

// The writer of one open project: borrows its replica (and through it the
// project id and the client) for one step.
class ProjectWriter final : public ProjectWrites {
 public:
  explicit ProjectWriter(const cam_client::ProjectReplica& replica) : replica_(&replica) {}

  // POST /projects/{id}/groups {"name", "parent_group_id" when given,
  // "properties" when not empty}; then the group that the newest revision
  // in (before, answered] recorded as created ("no created entity in
  // revisions ({}, {}]", "created entity {} absent from replica").
  cam_client::CamResult<cam_client::GroupDto> create_group(const std::string& name,
                                                           const std::optional<std::string>& parent_group_id,
                                                           const cam_client::ordered_json& properties) override;
  // POST /projects/{id}/operations:batch {"operations": […]}; then the
  // operations each revision in (before, answered] created, oldest first,
  // those not in the replica skipped.
  cam_client::CamResult<std::vector<cam_client::OperationDto>> create_operations(
      const std::vector<NewOperation>& operations) override;

 private:
  std::int64_t current_revision() const;
  // The write's answered revision once the replica has applied it; an answer
  // without "revision" fails "the server answered with an empty body".
  cam_client::CamResult<std::int64_t> write_and_wait(const std::string& path, const cam_client::ordered_json& body);

  const cam_client::ProjectReplica* replica_;
};

// The queued operations of one step, oldest first, with the writes they go
// out through.
struct OperationQueue {
  explicit OperationQueue(ProjectWrites& writes) : writer(&writes) {}
  ProjectWrites* writer;
  std::vector<NewOperation> queued;
};

// A new group under `parent_group_id` (none: the top), its properties
// {"auto_optimize", "tool_preset_id"}. Operations queued under that same
// parent are sent first, so that they stand before the new group; a failed
// send ends the call and no group is created.
cam_client::CamResult<cam_client::GroupDto> create_operation_group(OperationQueue& queue, const std::string& name,
                                                                   const std::optional<std::string>& parent_group_id,
                                                                   bool auto_optimize,
                                                                   const std::string& tool_preset_id);

// Every queued operation in one batch; the queue is empty afterwards,
// whether or not the batch succeeded. Nothing is sent for an empty queue.
cam_client::CamResult<void> flush_operations(OperationQueue& queue);

}  // namespace kolvo::server
