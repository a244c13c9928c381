// The setup sheet of one panel of an exported job: the plain text that tells
// the operator, in the order of work, which of the panel's files to run on
// which machine, how to zero it, how to turn a two-sided board over, and
// which parts the holding tabs hold weakly. Millimetres throughout; numbers
// with a fixed count of decimals are rounded from the double's exact value.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "export/boards/board_files.h"
#include "export/panel_svg/step_files.h"
#include "export/panels/tab_warnings.h"
#include "mark_base/settings.h"

namespace kolvo::exporting {

struct SheetContext {
  const mark_base::Settings* settings = nullptr;  // the stock's; null reads every default
  std::uint64_t panel_offset = 0;  // panels of the stocks exported before this one
  std::uint8_t score = 0;          // 0 none, 1 front, 2 front and back (0 on a laser)
};

// The sheet of board `board_index` of the stock, panel number panel offset +
// board index + 1, with the panel's tab report (weakly held parts, parts
// tabbed only on a scale edge). A pinned board that no two holes of the pin
// row seat says so in place of its steps. A board with pockets lists its
// pocket file and, under "Pockets", every pocket with its piece, depth and
// face. Never fails.
std::string write_setup_sheet(const SheetContext& context, const BoardExportContext& plan, std::uint64_t board_index,
                              const TabReports& report, std::span<const PocketLine> pockets = {});

}  // namespace kolvo::exporting
