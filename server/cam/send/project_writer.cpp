/*
 * Turns groups and operations into JSON, posts them and reads back from the replica what the
 * server made. Both create methods note the revision before their post, then look for the entities
 * created between it and the answered revision. The queue functions sit on top: groups go out at
 * once, while operations collect until flush_operations sends them as one batch. The order of the
 * two kinds under one parent is kept by flushing before a new group is made there.
 */
#include "server/cam/send/project_writer.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace kolvo::server {

namespace cc = cam_client;
using cc::ordered_json;

namespace {

ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? ordered_json(*text) : ordered_json(nullptr);
}

// JSON cannot express NaN or infinity, so such a value is sent as null, just like an absent one.
ordered_json finite_or_null(const std::optional<double>& value) {
  return value && std::isfinite(*value) ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json path_ref_json(const cc::PathRefDto& ref) {
  ordered_json out = ordered_json::object();
  out["part_id"] = ref.part_id;
  out["path_id"] = ref.path_id;
  return out;
}

// An absent map becomes null and an empty one becomes {}, so the two stay distinct in the request.
ordered_json tag_map_json(const std::optional<cc::TextMap>& tags) {
  if (!tags) return nullptr;
  ordered_json out = ordered_json::object();
  for (const auto& [key, value] : *tags) out[key] = value;
  return out;
}

ordered_json selector_json(const cc::PathSelectorDto& selector) {
  ordered_json out = ordered_json::object();
  out["include_tags"] = tag_map_json(selector.include_tags);
  out["exclude_tags"] = tag_map_json(selector.exclude_tags);
  out["name_include"] = optional_text(selector.name_include);
  out["name_exclude"] = optional_text(selector.name_exclude);
  out["part_name_include"] = optional_text(selector.part_name_include);
  out["part_name_exclude"] = optional_text(selector.part_name_exclude);
  return out;
}

ordered_json tabs_json(const cc::TabsSpecDto& tabs) {
  ordered_json out = ordered_json::object();
  out["mode"] = tabs.mode;
  out["count"] = tabs.count ? ordered_json(*tabs.count) : ordered_json(nullptr);
  out["width"] = finite_or_null(tabs.width);
  out["height"] = finite_or_null(tabs.height);
  if (tabs.positions) {
    ordered_json positions = ordered_json::array();
    for (const cc::Vec3& point : *tabs.positions) {
      ordered_json p = ordered_json::object();
      p["x"] = finite_or_null(point.x);
      p["y"] = finite_or_null(point.y);
      p["z"] = finite_or_null(point.z);
      positions.push_back(std::move(p));
    }
    out["positions"] = std::move(positions);
  } else {
    out["positions"] = nullptr;
  }
  // Written only when true, unlike the optional keys above, which are always present and null when
  // unset.
  if (tabs.split_faces) out["split_faces"] = true;
  return out;
}

cc::CamError text_error(std::string text) { return cc::CamError::protocol(std::move(text)); }

}  // namespace

ordered_json new_operation_json(const NewOperation& operation) {
  ordered_json out = ordered_json::object();
  out["type"] = operation.type;
  out["name"] = operation.name;
  out["parent_group_id"] = optional_text(operation.parent_group_id);
  out["tool_preset_id"] = optional_text(operation.tool_preset_id);
  out["edge"] = operation.edge ? path_ref_json(*operation.edge) : ordered_json(nullptr);
  if (operation.islands) {
    ordered_json islands = ordered_json::array();
    for (const cc::PathRefDto& island : *operation.islands) islands.push_back(path_ref_json(island));
    out["islands"] = std::move(islands);
  } else {
    out["islands"] = nullptr;
  }
  out["properties"] = operation.properties ? *operation.properties : ordered_json(nullptr);
  out["enabled"] = operation.enabled ? ordered_json(*operation.enabled) : ordered_json(nullptr);
  // The selector and tabs keys are left out when unset, whereas the optional fields above are sent
  // as null.
  if (operation.selector) out["selector"] = selector_json(*operation.selector);
  if (operation.tabs) out["tabs"] = tabs_json(*operation.tabs);
  return out;
}

std::int64_t ProjectWriter::current_revision() const {
  // The lock is held until the number has been copied out, so code taking the same lock cannot
  // swap the snapshot during the read.
  std::lock_guard<std::mutex> hold(replica_->core()->state_lock);
  return replica_->core()->state.snapshot->project.revision;
}

cc::CamResult<std::int64_t> ProjectWriter::write_and_wait(const std::string& path, const ordered_json& body) {
  const cc::CamClient& client = replica_->client();
  KOLVO_TRY(const cc::CamRequest request, cc::json_request(client, "POST", path, body));
  KOLVO_TRY(const cc::CamAnswer answer, cc::execute(client, request));
  // The status is judged before the body, because a refusal carries an error and not a revision to
  // decode.
  if (!cc::is_success(answer)) return cc::cam_fail(cc::error_from_response(answer));
  if (answer.body.empty()) return cc::cam_fail(text_error("the server answered with an empty body"));
  Result<cc::RevisionAck> ack = cc::decode_cam_text(cc::revision_ack_spec(), answer.body);
  if (!ack) return cc::cam_fail(cc::malformed_response_error(answer.status, ack.error().message));
  // The record reads an absent revision as 0; the write needs it present.
  const ordered_json tree = ordered_json::parse(answer.body, nullptr, false);
  // With exceptions off, text that does not parse yields a discarded value, which is no object and
  // so ends here as well.
  if (!tree.is_object() || !tree.contains("revision"))
    return cc::cam_fail(text_error("the server answered with an empty body"));
  KOLVO_TRY_STATUS(replica_->wait_for_created_revision(ack->revision));
  return ack->revision;
}

cc::CamResult<cc::GroupDto> ProjectWriter::create_group(const std::string& name,
                                                        const std::optional<std::string>& parent_group_id,
                                                        const ordered_json& properties) {
  // Must be read before the post, or the new group's own revision could fall outside the range
  // searched below.
  const std::int64_t before = current_revision();
  ordered_json body = ordered_json::object();
  body["name"] = name;
  if (parent_group_id) body["parent_group_id"] = *parent_group_id;
  if (properties.is_object() && !properties.empty()) body["properties"] = properties;
  KOLVO_TRY(const std::string project, cc::path_segment(replica_->project_id()));
  KOLVO_TRY(const std::int64_t answered, write_and_wait("/projects/" + project + "/groups", body));
  // From the newest revision down to before + 1; the first that created an entity decides, and if
  // that is no group in the snapshot the call fails.
  for (std::int64_t revision = answered; revision > before; --revision) {
    std::optional<std::string> id = replica_->take_created_entity(revision);
    if (!id) continue;
    const std::shared_ptr<const cc::ProjectStateDto> state = replica_->snapshot();
    for (const cc::GroupDto& group : state->groups)
      if (group.id == *id) return group;
    return cc::cam_fail(text_error("created entity " + *id + " absent from replica"));
  }
  return cc::cam_fail(text_error("no created entity in revisions (" + std::to_string(before) + ", " +
                                 std::to_string(answered) + "]"));
}

cc::CamResult<std::vector<cc::OperationDto>> ProjectWriter::create_operations(const std::vector<NewOperation>& operations) {
  const std::int64_t before = current_revision();
  ordered_json list = ordered_json::array();
  for (const NewOperation& operation : operations) list.push_back(new_operation_json(operation));
  ordered_json body = ordered_json::object();
  body["operations"] = std::move(list);
  KOLVO_TRY(const std::string project, cc::path_segment(replica_->project_id()));
  KOLVO_TRY(const std::int64_t answered, write_and_wait("/projects/" + project + "/operations:batch", body));
  std::vector<cc::OperationDto> created;
  const std::shared_ptr<const cc::ProjectStateDto> state = replica_->snapshot();
  // Upwards, unlike create_group, because a batch makes several entities and the result follows
  // the order of their revisions. With before 20 and answered 23 it asks 21, 22 and 23; a revision
  // that created nothing is passed over.
  for (std::int64_t revision = before + 1; revision <= answered; ++revision) {
    std::optional<std::string> id = replica_->take_created_entity(revision);
    if (!id) continue;
    for (const cc::OperationDto& operation : state->operations) {
      if (operation.id == *id) {
        created.push_back(operation);
        break;
      }
    }
  }
  return created;
}

cc::CamResult<cc::GroupDto> create_operation_group(OperationQueue& queue, const std::string& name,
                                                   const std::optional<std::string>& parent_group_id, bool auto_optimize,
                                                   const std::string& tool_preset_id) {
  // Operations already queued under this parent must reach the server before the new group, or the
  // group would be created ahead of them. Operations queued under other parents do not force a
  // flush, nor does a group without a parent.
  if (parent_group_id) {
    for (const NewOperation& queued : queue.queued) {
      if (queued.parent_group_id == parent_group_id) {
        KOLVO_TRY_STATUS(flush_operations(queue));
        // One match is enough, since the flush sends the whole queue. The loop must also end here,
        // because the flush has emptied the vector it walks.
        break;
      }
    }
  }
  ordered_json properties = ordered_json::object();
  properties["auto_optimize"] = auto_optimize;
  properties["tool_preset_id"] = tool_preset_id;
  return queue.writer->create_group(name, parent_group_id, properties);
}

cc::CamResult<void> flush_operations(OperationQueue& queue) {
  // With nothing queued no request is made, so callers may flush without checking first.
  if (queue.queued.empty()) return {};
  // The queue is emptied before the request goes out, so a batch that fails is not sent again by a
  // later flush. The clear() is needed because a moved-from vector has no guaranteed content.
  std::vector<NewOperation> batch = std::move(queue.queued);
  queue.queued.clear();
  KOLVO_TRY(const std::vector<cc::OperationDto> created, queue.writer->create_operations(batch));
  (void)created;
  return {};
}

}  // namespace kolvo::server
