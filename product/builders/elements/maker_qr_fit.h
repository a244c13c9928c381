// Fitting a maker's mark that carries a QR code of the web address: sizes of
// code, logo and text in a layout's box, refusal of modules too small to
// engrave, and the stacked plan (largest legible text above logo and code).
// Boxes are in mm, y up.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark_base/art_record.h"
#include "mark_base/maker_identity.h"
#include "mark_base/settings.h"
#include "mark/maker_mode.h"
#include "mark/qr/qr_code.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_text.h"

namespace kolvo::product {

struct MarkBox {
  double x = 0.0;  // vertical centre line
  double y = 0.0;  // top edge
  double w = 0.0;
  double h = 0.0;
};

// Art in the part's coordinates; module_size is one QR module's side, mm (0
// without a code). An empty art engraves nothing.
struct MakerMarkLayout {
  mark_base::ArtRecord art;
  double module_size = 0.0;
};

// The smallest QR module a mark engraves, mm, compared with this slack.
inline constexpr double kMakerQrModuleFloor = 0.499999999;

// The MAKER_QR value that selects the flags: with the logo, "logo_qr", "logo",
// "qr_logo" or "logo_only"; without it "yes", "only" or "no". Every maker's-mark
// message names the mode by this one table.
std::string maker_qr_mode_name(const mark::MakerQrMode& mode);

// The web address, behind "https://" unless it contains "://", encoded with
// the identity's options. Fails with "payload does not fit any QR version".
Result<mark::QrSymbol> encode_maker_qr(const mark_base::MakerIdentity& identity);

// 0 for a code under one module.
double qr_module_size(double side, const mark::QrSymbol& qr);

// Nothing when m ≥ kMakerQrModuleFloor; else the tab-led sentence
// "MAKER_QR=…: the maker QR would engrave at {m} mm modules, under the 0.5 mm floor in this {w} × {h} mm field — …".
Status check_field_qr_modules(const mark::MakerQrMode& mode, double m, double w, double h);

// The maker's lines beside the code (the logo, when given, as high as the
// code), text as large as the box allows up to 3.5 mm. Fails with the module
// sentence, or the tab-led "no room for legible text" one under 1 mm text.
Result<MakerMarkLayout> mark_text_with_qr(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                          const MarkBox& box, const std::optional<MarkArtRef>& logo);

// Over the name's line splits, the largest text height (3.5 mm down by 3 %
// steps to 1 mm; fewer lines win ties) whose code is at least four text
// heights (or the box's width) with modules at least the floor; none when no
// split fits. q is the code's side in modules.
std::optional<StackedMarkPlan> plan_stacked_mark(std::string_view name, const std::vector<std::string>& details,
                                                 double q, double logo_aspect, double w, double h);

}  // namespace kolvo::product
