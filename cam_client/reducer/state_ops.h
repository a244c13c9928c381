// Changes the project replica applies to records it holds, from the payloads
// of the CAM application's events. A payload member is read by the record
// readers' value-tree rules; a failure is the sentence "malformed event
// payload for {name}: {message}", and the payload itself is never changed.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "cam_client/decode/cam_record.h"
#include "cam_client/records/operation.h"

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

}  // namespace kolvo::cam_client
