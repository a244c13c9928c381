// The pages of a pegboard run's installation guide: tables, the layout drawing
// over the studs, boxed warnings, and numbered steps each kept on one page.
// Lengths in millimetres, short one-decimal form.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "guide/install/panel_run.h"
#include "guide/pdf/page_model.h"

namespace kolvo::guide {

struct GuideTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// "Left end", "Seam {n}", "Right end".
std::string column_position_label(const ColumnPosition& position);
// "Seam", "Seam, slotted", "Bridge", "End".
std::string_view spacer_short_name(SpacerKind kind);

GuideTable panel_width_table(const std::vector<RunPanel>& panels);
// One row per spacer kind the run uses, then always the screw row.
GuideTable hardware_table(const std::vector<SpacerColumn>& columns);
std::vector<GuideBlock> table_section(const GuideStyles& styles, const std::string& title, const GuideTable& table);
std::vector<GuideBlock> run_layout_blocks(const GuideStyles& styles, const PanelRun& run);
std::vector<std::string> installation_steps(const PanelRun& run);

// Stops at the first error.
Status place_blocks(GuidePageBuilder& builder, const std::vector<GuideBlock>& blocks);
// A new page first when the four do not fit in what is left of a page not
// fresh.
Status place_kept_together(GuidePageBuilder& builder, const std::array<GuideBlock, 4>& blocks);

// PDF bytes: with a heading, the title lines "Installing the",
// "Skadis panel run" and the heading first; then "Panels",
// "Spacers and hardware", the layout and the steps each on a new page. Fails
// with the encoding error of a character the fonts cannot show or a number
// that is not finite.
Result<std::string> installation_guide_pdf(const PanelRun& run,
                                           const std::optional<std::string>& heading = std::nullopt);

}  // namespace kolvo::guide
