/*
 * Reads pin alignment, two-sidedness and tool width out of settings and a job's placements. The
 * machine's settings come through the session's reader, while the board test works on the job and
 * settings its caller hands it. The tool width goes through `stock_export_settings`, so it is the
 * figure `export_stock_panels` cuts with.
 */
#include "server/export/panels/pin_checks.h"

#include "document/settings/machining_settings.h"
#include "export/boards/board_files.h"
#include "server/export/panels/stock_panels.h"

namespace kolvo::server {

bool pin_align_value(const mark_base::Settings& machine) {
  const mark_base::SettingValue* value = machine.find("PIN_ALIGN");
  // Noted as read even when the key is absent. Other spellings such as "Yes", and values that are
  // not text, give false.
  machine.note_read("PIN_ALIGN");
  return value != nullptr && value->text_if() != nullptr && *value->text_if() == "yes";
}

EditResult<bool> machine_aligns_on_pins(const DesignSession& session) {
  // A session without a machine reader answers false rather than failing.
  if (!session.readers.machine) return false;
  Result<mark_base::Settings> machine = session.readers.machine();
  if (!machine) return fail(invalid_from(machine.error()));
  return pin_align_value(*machine);
}

std::vector<std::uint32_t> unpinned_two_sided_boards(const job::JobNest& job, const mark_base::Settings& settings) {
  const bool every_board = document::machining_settings(settings) == document::ScoreEdges::FrontBack;
  std::vector<std::uint32_t> unpinned;
  for (std::size_t b = 0; b < job.boards.size(); ++b) {
    bool two_sided = every_board;
    for (const nest::Placement& piece : job.boards[b].placements) {
      if (two_sided) break;
      if (piece.part < 0 || static_cast<std::size_t>(piece.part) >= job.parts.size()) continue;
      const auto& geometry = job.parts[static_cast<std::size_t>(piece.part)].geometry;
      two_sided = geometry != nullptr && geometry->back != nullptr;
    }
    if (!two_sided) continue;
    // A board past the end of `board_marks` counts as having no pin holes; index 0 is reported as
    // board 1.
    if (b >= job.board_marks.size() || exporting::pin_hole_centres(job.board_marks[b]).empty())
      unpinned.push_back(static_cast<std::uint32_t>(b + 1));
  }
  return unpinned;
}

EditResult<double> stock_tool_diameter(DesignSession& session, const std::optional<std::string>& stock_id) {
  KOLVO_TRY(const mark_base::Settings settings, stock_export_settings(session, stock_id));
  return settings.number("TOOL", 3.175);
}

}  // namespace kolvo::server
