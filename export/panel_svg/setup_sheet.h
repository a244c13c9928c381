// A panel's setup sheet: plain text telling the operator, in the order of
// work, which file to run on which machine, how to zero it, how to turn a
// two-sided board over, and which parts are weakly held. Millimetres; fixed
// decimals are rounded from the double's exact value.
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
  std::uint64_t panel_offset = 0;  // panels of the stocks exported before
  std::uint8_t score = 0;          // 0 none, 1 front, 2 front and back (0 on a laser)
};

// Panel number panel offset + board index + 1, with the panel's tab report
// (weakly held parts, parts tabbed only on a scale edge). A pinned board that
// no two holes of the pin row seat says so in place of its steps. A board with
// pockets lists its pocket file and, under "Pockets", every pocket with its
// piece, depth and face.
std::string write_setup_sheet(const SheetContext& context, const BoardExportContext& plan, std::uint64_t board_index,
                              const TabReports& report, std::span<const PocketLine> pockets = {});

}  // namespace kolvo::exporting
