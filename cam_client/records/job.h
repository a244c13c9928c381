// What the CAM application reports beside a project's geometry: toolpath
// jobs with their progress and failure, the tool presets of its library with
// their bookkeeping, and a project's undo state. All are only read; a job's
// state and an error's kind are the CAM application's words, held as sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/timestamp.h"
#include "cam_client/decode/cam_record.h"

namespace kolvo::cam_client {

// An RFC 3339 date-time with its UTC offset; one that does not parse is
// refused with the date-time reader's own sentence.
struct TimestampForm {
  using Value = Timestamp;
  Result<Timestamp> text(JsonReader& in) const;
  Result<Timestamp> value(const ordered_json& v) const;
  Result<Timestamp> buffered(BufferedValue& v) const;
};

struct JobProgress {
  std::optional<std::string> current_operation_name;
  std::int32_t current = 0;
  std::int32_t total = 0;
  std::int32_t overall_percent = 0;
  friend bool operator==(const JobProgress&, const JobProgress&) = default;
};

struct JobError {
  std::string kind;
  std::string message;
  friend bool operator==(const JobError&, const JobError&) = default;
};

struct JobDto {
  std::string id;
  std::string project_id;
  std::string state;
  std::optional<JobProgress> progress;
  std::optional<JobError> error;
  Timestamp created_at;  // the epoch when absent
  std::optional<Timestamp> completed_at;
  std::int64_t revision_at_start = 0;
  friend bool operator==(const JobDto&, const JobDto&) = default;
};

struct LibraryMeta {
  bool is_default = false;
  bool is_user_modified = false;
  friend bool operator==(const LibraryMeta&, const LibraryMeta&) = default;
};

struct ToolPresetDto {
  std::string id;
  std::string tool_id;
  ordered_json properties = ordered_json::object();  // its display name under "name"
  LibraryMeta meta;
  friend bool operator==(const ToolPresetDto&, const ToolPresetDto&) = default;
};

struct UndoStateDto {
  bool can_undo = false;
  bool can_redo = false;
  std::optional<std::string> next_undo_description;
  std::optional<std::string> next_redo_description;
  friend bool operator==(const UndoStateDto&, const UndoStateDto&) = default;
};

const CamRecordSpec<JobProgress>& job_progress_spec();
const CamRecordSpec<JobError>& job_error_spec();
const CamRecordSpec<JobDto>& job_spec();
const CamRecordSpec<LibraryMeta>& library_meta_spec();
const CamRecordSpec<ToolPresetDto>& tool_preset_spec();
const CamRecordSpec<UndoStateDto>& undo_state_spec();

// A whole answer text holding one record.
Result<ToolPresetDto> decode_tool_preset(std::string_view text);
Result<LibraryMeta> decode_library_meta(std::string_view text);
// From one value of an event's value tree.
Result<JobDto> read_job_payload(const ordered_json& value);
Result<ToolPresetDto> read_tool_preset_payload(const ordered_json& value);
Result<UndoStateDto> read_undo_state_payload(const ordered_json& value);

}  // namespace kolvo::cam_client
