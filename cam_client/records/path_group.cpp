/*
 * Handles trees of path groups: copying, comparing, releasing, reading from JSON and editing one
 * list of them. The tree walks replace recursion with a vector of pending work, popped from the
 * back, so depth costs heap space and not call stack. Copy assignment builds a full copy and hands
 * it to the move assignment, which, like the destructor, first clears the old children through
 * `release_children`. Reading goes through one field table that refers to itself for the nested
 * groups.
 */
#include "cam_client/records/path_group.h"

#include <algorithm>
#include <utility>

namespace kolvo::cam_client {

namespace {

// Moves every descendant of `group` onto one work list and lets them go one
// at a time, each after its own children were taken from it.
void release_children(std::vector<PathGroupDto>& children) {
  // Growing this vector relocates groups through their noexcept move constructor. Without
  // noexcept, the vector would copy whole subtrees instead.
  std::vector<PathGroupDto> pending = std::move(children);
  children.clear();
  while (!pending.empty()) {
    // With A holding A1 and A2 beside a childless B, the order is B, A, A2, A1. Each group has
    // lost its children by the time it is destroyed, so the nested call from its destructor finds
    // an empty list and returns at once.
    PathGroupDto last = std::move(pending.back());
    pending.pop_back();
    for (PathGroupDto& child : last.children) pending.push_back(std::move(child));
    last.children.clear();
  }
}

}  // namespace

PathGroupDto::PathGroupDto(const PathGroupDto& other) : id(other.id), name(other.name), path_ids(other.path_ids) {
  // Each pair is a copied group whose children are still to be copied from
  // the original's; the copies' addresses stay put because every children
  // list is sized once before its groups are visited.
  std::vector<std::pair<PathGroupDto*, const PathGroupDto*>> pending{{this, &other}};
  while (!pending.empty()) {
    // The pair is bound by value, because `pop_back` destroys the original.
    auto [to, from] = pending.back();
    pending.pop_back();
    to->children.resize(from->children.size());
    for (std::size_t at = 0; at < from->children.size(); ++at) {
      PathGroupDto& child = to->children[at];
      const PathGroupDto& source = from->children[at];
      child.id = source.id;
      child.name = source.name;
      child.path_ids = source.path_ids;
      pending.emplace_back(&child, &source);
    }
  }
}

// Copying first keeps the target intact if an allocation throws, and allows assigning a group from
// one of its own descendants, which the release would otherwise destroy before it was read.
PathGroupDto& PathGroupDto::operator=(const PathGroupDto& other) {
  if (this == &other) return *this;
  PathGroupDto copy(other);
  return *this = std::move(copy);
}

PathGroupDto& PathGroupDto::operator=(PathGroupDto&& other) noexcept {
  if (this == &other) return *this;
  release_children(children);
  id = std::move(other.id);
  name = std::move(other.name);
  path_ids = std::move(other.path_ids);
  children = std::move(other.children);
  return *this;
}

PathGroupDto::~PathGroupDto() { release_children(children); }

// Children are paired by position, so the same groups in another order are unequal. The sizes are
// compared before pairing, which keeps the index valid for both lists.
bool operator==(const PathGroupDto& a, const PathGroupDto& b) {
  std::vector<std::pair<const PathGroupDto*, const PathGroupDto*>> pending{{&a, &b}};
  while (!pending.empty()) {
    auto [left, right] = pending.back();
    pending.pop_back();
    if (left->id != right->id || left->name != right->name || left->path_ids != right->path_ids ||
        left->children.size() != right->children.size())
      return false;
    for (std::size_t at = 0; at < left->children.size(); ++at)
      pending.emplace_back(&left->children[at], &right->children[at]);
  }
  return true;
}

// The nested list takes this function's address, as calling it here would re-enter the static's
// own initialization.
const CamRecordSpec<PathGroupDto>& path_group_spec() {
  static const CamRecordSpec<PathGroupDto> spec = cam_record<PathGroupDto>(
      "PathGroupDto",
      {cam_field("id", FieldNeed::Defaulted, &PathGroupDto::id, TextForm{}),
       cam_field("name", FieldNeed::Defaulted, &PathGroupDto::name, TextForm{}),
       cam_field("path_ids", FieldNeed::Defaulted, &PathGroupDto::path_ids, ListForm<TextForm>{}),
       cam_field("children", FieldNeed::Defaulted, &PathGroupDto::children,
                 ListForm<RecordForm<PathGroupDto>>{{&path_group_spec}})});
  return spec;
}

Result<PathGroupDto> read_path_group_payload(const ordered_json& value) {
  return read_cam_value(path_group_spec(), value);
}

Result<std::vector<PathGroupDto>> read_path_groups_payload(const ordered_json& value) {
  return ListForm<RecordForm<PathGroupDto>>{{&path_group_spec}}.value(value);
}

Result<PathGroupDto> decode_path_group(std::string_view text) { return decode_cam_text(path_group_spec(), text); }

// Replaces the whole list of ids and does not merge; an id that matches no group changes nothing.
void set_group_path_ids(std::vector<PathGroupDto>& groups, std::string_view id,
                        const std::vector<std::string>& path_ids) {
  for (PathGroupDto& group : groups)
    if (group.id == id) group.path_ids = path_ids;
}

// A removed group takes its whole subtree with it, and the remaining ones keep their order. The
// predicate holds only a view, so `id` must refer to text outside `groups`, whose elements move
// while the comparison is still in use.
void remove_group(std::vector<PathGroupDto>& groups, std::string_view id) {
  std::erase_if(groups, [id](const PathGroupDto& group) { return group.id == id; });
}

// The view is copied into the group, so the caller's text need not outlive the call.
void rename_group(std::vector<PathGroupDto>& groups, std::string_view id, std::string_view name) {
  for (PathGroupDto& group : groups)
    if (group.id == id) group.name = std::string(name);
}

}  // namespace kolvo::cam_client
