// A box bottom's branding: the logo and a QR code of the web address in the
// middle, the maker's name, order and serial lines and address reading up the
// left, the size table reading down the right. One text height, at most 4 mm;
// below 1 mm nothing is engraved. Millimetres, y up, filling (0, 0) to (W, D)
// of the part's frame, x along the inside length W.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "mark/maker_mode.h"
#include "product/builders/elements/size_table.h"
#include "part/part_geometry.h"

namespace kolvo::product {

struct BottomBrandingSizes {
  double inside_length = 0.0;  // mm
  double inside_width = 0.0;
  double height = 0.0;         // walls.height
  double cavity_height = 0.0;
  double thickness = 0.0;
  std::string volume_text;     // "{} L", floored to half litres
};

// C × L × W / 10^6 litres floored to half litres, one decimal and " L"
// ("1.0 L" for 1.49 litres).
std::string half_litre_volume_text(double cavity_height, double inside_length, double inside_width);

// Advance width in the default line font.
double measure_line_text(std::string_view text, double height);

// The text at height h × factor in the default line font, centred on x = 0
// with its top at `top`; one token per glyph.
mark_base::ArtRecord centred_line_paths(std::string_view text, double top, double factor, double h);

// Fails with the tab-led MAKER_QR sentence when the QR modules would come out
// under the 0.5 mm floor on the W × D panel.
Status check_panel_qr_modules(const mark::MakerQrMode& mode, double module_size, double width, double depth);

// As MAKER_MARK, SIZING, MAKER_QR and the maker's identity, art, order and
// serial lines ask; unchanged when nothing is asked or 1 mm text has no room.
// Fails with the logo's, the QR encoder's or the module check's sentence.
Result<part::PartGeometry> engrave_bottom_branding(part::PartGeometry part, double width, double depth,
                                             const std::vector<SizeRow>& rows, const mark_base::Settings& settings);

}  // namespace kolvo::product
