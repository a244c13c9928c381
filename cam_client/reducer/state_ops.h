// Changes the project replica applies to records it holds, from the payloads
// of the CAM application's events, and the helpers that keep the operations
// in tree order. A payload member is read by the record readers' value-tree
// rules; a failure is the sentence "malformed event payload for {name}:
// {message}", and the payload itself is never changed.
//
// The operations list is the depth-first listing of the group tree: a group's
// node (an operation with the group's id) is followed directly by all its
// descendants. Parent links come from the CAM application and may form a
// cycle; every walk up them stops after as many steps as the list has
// entries, as if the link had named no operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cam_client/decode/cam_record.h"
#include "cam_client/records/operation.h"
#include "cam_client/records/project_state.h"
#include "cam_client/rest/cam_error.h"

namespace kolvo::cam_client {

// The member `name` of a payload (null when the payload is not an object or
// lacks it), for decode_payload_member.
const ordered_json& payload_member(const ordered_json& payload, std::string_view name);

// Reads one payload member by `read` (a callable from a value tree to a
// Result), naming `what` in its failure.
template <class Read>
auto decode_payload_member(const ordered_json& member, std::string_view what, Read read) {
  auto result = read(member);
  if (!result) result = fail("malformed event payload for " + std::string(what) + ": " + result.error().message);
  return result;
}

// Every member of `source`, in its order, into `target`: a name the target
// has keeps its place and takes the new value (null included), any other is
// appended. Nothing is removed. Both must be objects.
void merge_object_members(ordered_json& target, ordered_json source);

// An "operation.properties.changed" payload (or one entry of an
// "operations.properties.changed" list) applied to the operation:
//   1. its `properties` must be an object (else nothing changes);
//   2. an `opEntryStrategy` member is taken out of it, the last member moving
//      into its place, and replaces the operation's entry strategy (null:
//      none); one that does not read changes nothing;
//   3. the rest merges into the operation's properties;
//   4. a `resolved` object, unless absent or null, merges into its resolved
//      values; one that does not read fails, the earlier steps kept.
Status apply_properties_change(OperationDto& operation, const ordered_json& payload);

// What a reducer answers for an event type: it claimed and applied the event
// (also when its ids matched nothing), or the type is none of its own and
// nothing was read or changed. A failure is a Protocol CamError.
enum class Reduced : std::uint8_t { Applied, NotHandled };
using ReduceResult = CamResult<Reduced>;

// The member `name` of a payload, or nullptr when the payload is not an
// object or lacks it.
const ordered_json* find_payload_member(const ordered_json& payload, std::string_view name);

// "event payload has no {key}" and "malformed event payload for {what}:
// {message}", as Protocol errors.
Unexpected<CamError> payload_has_no(std::string_view key);
Unexpected<CamError> malformed_payload(std::string_view what, const Error& reason);

// The text of a required payload member by value_as_text, or "event payload
// has no {key}".
CamResult<std::string> required_text(const ordered_json& payload, std::string_view key);
// An optional text member: absent or null is none, anything else value_as_text.
std::optional<std::string> optional_text(const ordered_json& payload, std::string_view key);

// An operation out of a payload member (nullptr: the member is absent, read
// as null); failure names "OperationDto".
CamResult<OperationDto> decode_operation_payload(const ordered_json* member);
// An entry strategy out of a payload member; failure names "EntryStrategyDto".
CamResult<EntryStrategyDto> decode_entry_strategy_payload(const ordered_json& member);

// A "resolved" object of operation ids to their resolved properties: each
// member's object replaces `resolved` of every operation with that id. An
// absent value, or one that is no object, changes nothing; a member whose
// value is no object fails naming "resolved", the members before it applied.
CamResult<void> apply_resolved_properties(std::vector<OperationDto>& operations, const ordered_json* resolved);

// Operation id to its index in the list; of two operations with one id the
// later wins. Valid while the list is unchanged.
using OperationIndex = std::unordered_map<std::string_view, std::size_t>;
OperationIndex index_operations_by_id(const std::vector<OperationDto>& operations);

// Inserts the operation as the last entry of its parent node's subtree,
// after nested groups and their contents; at the end when it has no parent
// or the parent names no operation.
void insert_operation(std::vector<OperationDto>& operations, OperationDto operation);

// Every group's `child_ids` from the operations' parent links, in list
// order; a group no operation names gets the empty list. With no groups,
// nothing changes.
void rebuild_group_children(ProjectStateDto& state);

}  // namespace kolvo::cam_client
