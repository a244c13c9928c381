// The branding engraved on a box's bottom: in the middle the maker's logo and
// a QR code of the maker's web address, on the left the maker's name, order
// and serial lines and web address reading up the strip, on the right the
// size table reading down it. Everything shares one text height, at most
// 4 mm; when it would fall below 1 mm nothing is engraved.
//
// Conventions: millimetres, y up; the branding fills the rectangle (0, 0) to
// (W, D) of the part's frame, x along the inside length W.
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

// What the part builder hands the bottom branding of a captured bottom or tray.
struct BottomBrandingSizes {
  double inside_length = 0.0;  // mm
  double inside_width = 0.0;
  double height = 0.0;         // walls.height
  double cavity_height = 0.0;
  double thickness = 0.0;
  std::string volume_text;     // "{} L", floored to half litres
};

// The volume text of a box bottom: C × L × W / 10^6 litres, floored to half
// litres, with one decimal and " L" ("1.0 L" for 1.49 litres).
std::string half_litre_volume_text(double cavity_height, double inside_length, double inside_width);

// The advance width of the text at the height in the default line font.
double measure_line_text(std::string_view text, double height);

// The text at height h × factor in the default line font, centred on x = 0
// with its top at `top`; one token per glyph.
mark_base::ArtRecord centred_line_paths(std::string_view text, double top, double factor, double h);

// Fails with the tab-led MAKER_QR sentence when the QR modules would come out
// under the 0.5 mm floor on the W × D panel.
Status check_panel_qr_modules(const mark::MakerQrMode& mode, double module_size, double width, double depth);

// The part with the branding the settings ask for (MAKER_MARK, SIZING,
// MAKER_QR and the maker's identity, art, order and serial lines), or as it
// was when nothing is asked for or there is no room for 1 mm text. Fails with
// the logo's, the QR encoder's or the module check's sentence.
Result<part::PartGeometry> engrave_bottom_branding(part::PartGeometry part, double width, double depth,
                                             const std::vector<SizeRow>& rows, const mark_base::Settings& settings);

}  // namespace kolvo::product
