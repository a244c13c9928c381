/*
 * Works out how large a QR code, a logo and text can be inside a box, and turns down sizes too
 * small to engrave. mark_text_with_qr sizes the code first, gives the text what is left and draws
 * the row; plan_stacked_mark picks the text height first, gives the code what is left and returns
 * sizes only. The first reports a misfit as an error, the second as an empty optional, so its
 * caller has to handle that case.
 */
#include "product/builders/elements/maker_qr_fit.h"

#include <cmath>

#include "base/float_text.h"
#include "mark/mark_template.h"

namespace kolvo::product {
namespace {

constexpr double kMaxTextHeight = 3.5;
constexpr double kMinTextHeight = 1.0;
constexpr double kRowGap = 1.5;

// Whole millimetres, for messages only: the checks compare the unrounded values.
std::string mm(double value) { return format_fixed(value, 0); }

}  // namespace

std::string maker_qr_mode_name(const mark::MakerQrMode& mode) {
  if (mode.with_logo) {
    if (mode.with_text && mode.with_qr) return "logo_qr";
    if (mode.with_text) return "logo";
    if (mode.with_qr) return "qr_logo";
    return "logo_only";
  }
  if (mode.with_text && mode.with_qr) return "yes";
  if (mode.with_qr) return "only";
  // Without logo and code the answer is "no" whether or not the text flag is set.
  return "no";
}

Result<mark::QrSymbol> encode_maker_qr(const mark_base::MakerIdentity& identity) {
  return mark::encode_qr(mark::url_with_scheme(identity.web_address), identity.qr.verbatim, identity.qr.level);
}

double qr_module_size(double side, const mark::QrSymbol& qr) {
  return qr.size() >= 1 ? side / qr.size() : 0.0;
}

Status check_field_qr_modules(const mark::MakerQrMode& mode, double m, double w, double h) {
  // The floor sits a hair under 0.5, so a module meant to be exactly 0.5 still passes after
  // rounding in the division.
  if (m >= kMakerQrModuleFloor) return ok();
  return fail("\tMAKER_QR=" + maker_qr_mode_name(mode) + ": the maker QR would engrave at " + format_fixed(m, 2) +
              " mm modules, under the 0.5 mm floor in this " + mm(w) + " × " + mm(h) +
              " mm field — turn the QR off, enlarge the part, or lower MAKER_QR_EC");
}

Result<MakerMarkLayout> mark_text_with_qr(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                          const MarkBox& box, const std::optional<MarkArtRef>& logo) {
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  const std::vector<std::string> lines = maker_mark_lines(identity, settings);
  KOLVO_TRY(mark::QrSymbol qr, encode_maker_qr(identity));

  // With a logo as high as the code beside it, the pair may take more of the
  // width.
  const double share = logo ? 0.55 : 0.4;
  // The width of logo and code together, counted in code sides. A logo twice as wide as high gives
  // 3, so in a 100 × 30 box the side is (55 - 1.5) / 3, about 17.8.
  const double units = logo ? art_aspect(**logo) + 1.0 : 1.0;
  const double gap = logo ? kRowGap : 0.0;
  const double side = std::fmin(box.h, (share * box.w - gap) / units);
  const double module = qr_module_size(side, qr);
  // Checked before the text, so a box that fails both ways reports the modules.
  KOLVO_TRY_STATUS(check_field_qr_modules(mode, module, box.w, box.h));

  const double by_height = box.h / lines_block_height(lines).height;
  // Takes off the same widths and gaps that mark_row_with_qr adds up; a change to one needs the
  // other, or the row outgrows the box.
  const double by_width = (box.w - units * side - gap - kRowGap) / widest_line(lines);
  const double s = std::fmin(std::fmin(by_height, by_width), kMaxTextHeight);
  if (!(s >= kMinTextHeight)) {
    return fail("\tMAKER_QR=" + maker_qr_mode_name(mode) +
                ": the maker QR leaves no room for legible text beside it in this " + mm(box.w) + " × " +
                mm(box.h) + " mm field — turn the QR off or enlarge the part");
  }
  KOLVO_TRY(mark_base::ArtRecord art, mark_row_with_qr(lines, s, box.x, box.y, MarkRow{&qr, side, logo}));
  return MakerMarkLayout{std::move(art), module};
}

std::optional<StackedMarkPlan> plan_stacked_mark(std::string_view name, const std::vector<std::string>& details,
                                                 double q, double logo_aspect, double w, double h) {
  const double gap = logo_aspect > 0 ? kRowGap : 0.0;
  const double widest_code = (w - gap) / (logo_aspect + 1.0);
  std::optional<StackedMarkPlan> best;
  for (const std::vector<std::string>& split : name_line_candidates(name)) {
    // Tries 3.5, 3.395, 3.293 and so on; the last height is about 1.004, as the next step falls
    // below 1.
    for (double t = kMaxTextHeight; t >= 0.999999999; t *= 0.97) {
      // A side of 0 will do for the trial, because height() counts the text lines and not the row.
      const StackedMarkPlan trial = StackedMarkPlan::create(split, details, t, 0.0, logo_aspect);
      // 3 mm: the gaps above and below the row of logo and code.
      const double side = std::fmin(std::fmin(widest_code, h - trial.height() - 2 * kRowGap), 25.0);
      const double text_width = widest_line(trial.lines()) * t;
      // The code needs four text heights, 14 mm under 3.5 mm text, unless the width allows less:
      // with room for only 12 mm, 12 is enough.
      const bool fits = w >= text_width && side >= std::fmin(widest_code, 4 * t) && side / q >= kMakerQrModuleFloor;
      if (!fits) continue;
      if (!best || t > best->text_height()) best = StackedMarkPlan::create(split, details, t, side, logo_aspect);
      // Heights only fall, so the first fit is this split's largest and smaller ones need no
      // trial.
      break;
    }
  }
  return best;
}

}  // namespace kolvo::product
