// A part's path groups: a `PathGroupDto` names a group of path ids and owns
// the groups nested under it, so the groups of a part form a tree. Copying,
// comparing and releasing a tree walk it with a work list, never by
// recursion, whatever its depth.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cam_client/decode/cam_record.h"

namespace kolvo::cam_client {

struct PathGroupDto {
  std::string id;
  std::string name;
  std::vector<std::string> path_ids;
  std::vector<PathGroupDto> children;

  PathGroupDto() = default;
  PathGroupDto(const PathGroupDto& other);
  PathGroupDto(PathGroupDto&&) noexcept = default;
  PathGroupDto& operator=(const PathGroupDto& other);
  PathGroupDto& operator=(PathGroupDto&& other) noexcept;
  ~PathGroupDto();
  friend bool operator==(const PathGroupDto& a, const PathGroupDto& b);
};

const CamRecordSpec<PathGroupDto>& path_group_spec();

Result<PathGroupDto> read_path_group_payload(const ordered_json& value);
Result<std::vector<PathGroupDto>> read_path_groups_payload(const ordered_json& value);
Result<PathGroupDto> decode_path_group(std::string_view text);

// Edits of one list of groups, as the group events ask for them. Each looks at
// the groups of `groups` alone, not at their children, and acts on every group
// whose id equals `id` byte for byte.
void set_group_path_ids(std::vector<PathGroupDto>& groups, std::string_view id,
                        const std::vector<std::string>& path_ids);
void remove_group(std::vector<PathGroupDto>& groups, std::string_view id);
void rename_group(std::vector<PathGroupDto>& groups, std::string_view id, std::string_view name);

}  // namespace kolvo::cam_client
