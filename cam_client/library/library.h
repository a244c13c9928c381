// The CAM application's library as the client mirrors it: four lists read
// whole by `seed_library` (GET /machines, /tools, /materials, /tool_presets,
// one after the other) and changed one entry at a time by the library's
// events ("library.{kind}.{action}"). A snapshot is a plain value; the replica
// publishes copies and never changes a published one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cam_client/library/machine.h"
#include "cam_client/records/job.h"
#include "cam_client/rest/calls.h"

namespace kolvo::cam_client {

struct MaterialDto {
  std::string id;
  std::string name;
  std::optional<std::string> category;
  LibraryMeta meta;
  friend bool operator==(const MaterialDto&, const MaterialDto&) = default;
};
const CamRecordSpec<MaterialDto>& material_spec();

struct LibrarySnapshot {
  std::vector<MachineDto> machines;
  std::vector<ToolDto> tools;
  std::vector<MaterialDto> materials;
  std::vector<ToolPresetDto> tool_presets;
  friend bool operator==(const LibrarySnapshot&, const LibrarySnapshot&) = default;
};

// The four lists; the first request that fails ends the seed with its error
// (an empty body is an empty list, anything else must be one JSON array of
// the records: "internal: malformed JSON response: …").
CamResult<LibrarySnapshot> seed_library(const CamClient& client);

// The preset's "materials" property split at commas, each piece trimmed of
// white space, empty pieces dropped; anything but a text there gives none.
std::vector<std::string> tool_preset_materials(const ToolPresetDto& preset);

// The decoded record of an upsert.
using LibraryEntry = std::variant<std::unique_ptr<MachineDto>, ToolDto, MaterialDto, ToolPresetDto>;

struct LibraryEvent {
  std::string kind;
  std::string action;
  std::string id;  // from the raw payload
  std::optional<LibraryEntry> entry;  // none for a delete
};

// One event applied to the working copy: the action "deleted" removes every
// entry of the payload's "{kind}_id"; any other action decodes the payload's
// "{kind}" member and replaces the first entry of its id, or appends it. A
// record that does not decode fails "malformed library {kind}: {message}"
// with the copy untouched.
CamResult<LibraryEvent> apply_library_event(std::string_view kind, std::string_view action, const ordered_json& payload,
                                            LibrarySnapshot& snapshot);

}  // namespace kolvo::cam_client
