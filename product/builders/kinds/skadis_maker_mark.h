// The maker's mark of a Skadis panel, fitted into the clear areas the
// edge-to-edge slot pattern leaves: logo and QR code each into a pocket (round
// an empty lattice site, 31 x 21 with the 2 mm margin), each text line upright
// into a channel (between two lattice columns, 11 wide). Every piece keeps the
// margin from slots, screw holes and earlier pieces; placed logo, QR code,
// lines, each in the first free place. Millimetres, panel coordinates.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "geometry/point.h"
#include "mark_base/art_record.h"
#include "mark_base/settings.h"
#include "mark/qr/qr_code.h"
#include "product/builders/kinds/skadis_panel_layout.h"

namespace kolvo::product {

struct SkadisMarkContext {
  const SkadisPanelLayout* layout = nullptr;  // read only, outlives the context
  std::vector<geometry::Point> mounts;        // screw-hole centres
  double screw_r = 0.0;
  double margin = 0.0;  // the clear web round every piece
};

// (min x, min y, max x, max y)
using MarkPieceBox = std::array<double, 4>;

// Boxes in front coordinates.
struct MarkPlacer {
  bool back = false;
  double mirror_x = 0.0;  // the vertical mirror line of the back
  std::vector<MarkPieceBox> placed;
  mark_base::ArtRecord art;
  SkadisMarkContext context;
};

struct SkadisMakerQr {
  mark::QrSymbol code;
  double side = 0.0;
};

SkadisMarkContext skadis_mark_context(const SkadisPanelLayout& layout);

// Fails with the first piece's sentence.
Result<mark_base::ArtRecord> skadis_maker_mark(const SkadisPanelLayout& layout, const mark_base::Settings& settings);
// Each piece's box reflected about x = mirror_x, its drawing kept.
Result<mark_base::ArtRecord> skadis_maker_mark_back(const SkadisPanelLayout& layout, const mark_base::Settings& settings,
                                               double mirror_x);
// Empty unless MAKER_MARK (default "yes") is exactly "yes" and the panel has
// slots; then the logo, QR code and text lines the MAKER_QR mode asks for.
Result<mark_base::ArtRecord> draw_skadis_maker_mark(const mark_base::Settings& settings, const SkadisMarkContext& context,
                                               bool back, double mirror_x);

// None unless the mark is on, the mode has the QR code and there are slots;
// fails with the encoder's sentence, or
// "MAKER_QR={mode}: the maker QR would engrave at {m:.2} mm modules, under the 0.5 mm floor in a {side:.1} mm pocket between the slots — turn the QR off or lower MAKER_QR_EC".
Result<std::optional<SkadisMakerQr>> skadis_maker_qr(const mark_base::Settings& settings, std::size_t slot_count,
                                                     double margin);

// The piece in the first free pocket, bottom row first; fails with
// "a maker's mark drew nothing" or
// "MAKER_MARK: the maker's {label} fits no free pocket between the slots and screw holes — turn it off or make the panel larger".
Status place_in_pocket(MarkPlacer& placer, const mark_base::ArtRecord& piece, std::string_view label);

// Moved (never turned or reflected) so its bounds' min corner lands on the
// box's lower left (the reflected box's on the back); the box is recorded.
Status place_mark_piece(MarkPlacer& placer, const mark_base::ArtRecord& piece, double min_x, double min_y,
                        const MarkPieceBox& box);

}  // namespace kolvo::product
