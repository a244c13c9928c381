/*
 * Lays out a maker's mark as engraving art inside a box, choosing among text, QR code and logo by
 * the mode read from the settings. In a box, x is the centre line and y the top edge, with content
 * hanging towards smaller y. The stacked and the beside entry both ask the logo layouts first and
 * go on without a logo only when those return none. Logo layouts with text call back into the
 * entry points, with settings changed to text only so that the calls end. Running out of room for
 * text is a success with empty art, while QR modules that are too small can be an error.
 */
#include "product/builders/elements/maker_layout.h"

#include <cmath>
#include <utility>

#include "geometry/point.h"
#include "mark_base/art_transform.h"
#include "mark/maker_mode.h"
#include "mark/shapes.h"
#include "product/builders/elements/maker_text.h"

namespace kolvo::product {
namespace {

// Text height limits in mm: the upper one caps a roomy box, and under the lower one no text is
// laid at all.
constexpr double kMaxTextHeight = 3.5;
constexpr double kMinTextHeight = 1.0;
// Between the logo and what follows it, mm.
constexpr double kLogoGap = 1.5;
// A stacked logo takes at most this share of the box height, and this many mm.
constexpr double kLogoHeightShare = 0.3;
constexpr double kLogoMax = 25.0;
constexpr double kQrMax = 25.0;

MakerMarkLayout empty_layout() { return MakerMarkLayout{}; }

// Within the width, 0.3 of the box and 25 mm.
double stacked_logo_height(const MarkBox& box, double aspect) {
  // In a box 40 wide and 30 high, a logo of aspect 2 could be 20 high by width, 9 by share and 25
  // by the cap, so it gets 9 and is 18 wide.
  return std::fmin(std::fmin(box.w / aspect, kLogoHeightShare * box.h), kLogoMax);
}

Result<MakerMarkLayout> stacked_text_only(const mark_base::MakerIdentity& identity, const std::vector<std::string>& details,
                                          const MarkBox& box) {
  std::optional<StackedMarkPlan> kept;
  for (std::vector<std::string>& split : name_line_candidates(identity.name)) {
    // The plan is made at text height 1, so its width and height serve as divisors that give the
    // largest scale directly. A unit block 10 wide and 4 high in a 30 by 10 box allows 3 by width
    // and 2.5 by height, so s is 2.5. The split is not moved here because the winner is planned
    // again at its real size.
    const StackedMarkPlan unit = StackedMarkPlan::create(split, details, 1.0, 0.0, 0.0);
    const double by_width = box.w / widest_line(unit.lines());
    const double by_height = box.h / unit.height();
    const double s = std::fmin(std::fmin(by_width, by_height), kMaxTextHeight);
    // Fewer lines win ties: a later split must be strictly larger.
    if (s >= kMinTextHeight && (!kept || s > kept->text_height())) {
      kept = StackedMarkPlan::create(std::move(split), details, s, 0.0, 0.0);
    }
  }
  // No split reached 1 mm, which is reported as an empty layout and not as a failure.
  if (!kept) return empty_layout();
  KOLVO_TRY(mark_base::ArtRecord art, stacked_mark_block(*kept, box.x, box.y, nullptr, std::nullopt));
  return MakerMarkLayout{std::move(art), 0.0};
}

Result<MakerMarkLayout> logo_with_text(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                       const MarkArtRef& logo, const MarkBox& box, LogoArrangement arrangement) {
  // The text layouts called below would offer the box to the logo layouts again if the mode still
  // asked for a logo, and the calls would never end.
  const mark_base::Settings text_only = settings_with_text(settings, "MAKER_QR", "no");
  if (arrangement == LogoArrangement::Beside) return logo_beside_mark_text(identity, text_only, logo, box);
  const double r = art_aspect(*logo);
  const double l = stacked_logo_height(box, r);
  // What is left under the logo and its gap: a box 30 high with a logo 9 high leaves 19.5 for the
  // text. At zero or less the text stays empty and the result is an empty layout.
  const double rest = box.h - l - kLogoGap;
  MakerMarkLayout text;
  if (rest > 0) {
    KOLVO_TRY(text, layout_maker_mark(identity, text_only, MarkBox{box.x, box.y - l - kLogoGap, box.w, rest}));
  }
  // The logo is never engraved without the text it heads.
  if (!mark::paths_bounds(text.art)) return text;
  // The logo is placed by its centre, so half its height is taken from the top edge; its width
  // follows from the aspect.
  KOLVO_TRY(mark_base::ArtRecord art, fit_logo_in_box(logo, box.x, box.y - l / 2, r * l, l));
  return MakerMarkLayout{mark_base::append_path_set(art, text.art), text.module_size};
}

// Tries up to three arrangements in a fixed order and returns the first that fits: logo and code
// in one row, logo above the block, then text with logo and code side by side. A plan that does
// not fit only leads to the next try, but a failing art step ends the call.
Result<MakerMarkLayout> logo_with_text_and_qr(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                              const MarkArtRef& logo, const MarkBox& box,
                                              LogoArrangement arrangement) {
  if (arrangement == LogoArrangement::Beside) return mark_text_with_qr(identity, settings, box, logo);
  KOLVO_TRY(mark::QrSymbol qr, encode_maker_qr(identity));
  const double n = qr.size();
  const double r = art_aspect(*logo);
  // First the logo in the row beside the code.
  const std::vector<std::string> details = url_serial_lines(identity.web_address, settings);
  if (auto plan = plan_stacked_mark(identity.name, details, n, r, box.w, box.h)) {
    KOLVO_TRY(mark_base::ArtRecord art, stacked_mark_block(*plan, box.x, box.y, &qr, logo));
    return MakerMarkLayout{std::move(art), qr_module_size(plan->qr_side(), qr)};
  }
  // Then the logo above a block of text and code.
  const double l = stacked_logo_height(box, r);
  const double rest = box.h - l - kLogoGap;
  if (rest > 0) {
    const std::vector<std::string> below = url_serial_lines(identity.web_address, settings);
    // The aspect of 0 and the missing logo in the block below keep the plan from reserving room
    // for a logo, since it is already placed above.
    if (auto plan = plan_stacked_mark(identity.name, below, n, 0.0, box.w, rest)) {
      KOLVO_TRY(mark_base::ArtRecord art, fit_logo_in_box(logo, box.x, box.y - l / 2, r * l, l));
      KOLVO_TRY(mark_base::ArtRecord block, stacked_mark_block(*plan, box.x, box.y - l - kLogoGap, &qr, std::nullopt));
      return MakerMarkLayout{mark_base::append_path_set(art, block), qr_module_size(plan->qr_side(), qr)};
    }
  }
  return mark_text_with_qr(identity, settings, box, logo);
}

Result<MakerMarkLayout> logo_with_qr(const mark_base::MakerIdentity& identity, const mark::MakerQrMode& mode,
                                     const MarkArtRef& logo, const MarkBox& box) {
  KOLVO_TRY(mark::QrSymbol qr, encode_maker_qr(identity));
  const double r = art_aspect(*logo);
  // First the row: the logo at the left of the code, both q high.
  const double q = std::fmin(std::fmin(box.h, (box.w - kLogoGap) / (r + 1)), kQrMax);
  // The row is r * q + 1.5 + q wide, which the width limit on q solves for. With a box 46.5 wide
  // and 20 high and aspect 2, q is 45 / 3 = 15: a logo 30 wide, the gap and a code of 15 fill the
  // width exactly.
  const double m = qr_module_size(q, qr);
  // Too small a module in the row is no error yet, because the stacked form may give the code a
  // larger side.
  if (m >= kMakerQrModuleFloor) {
    // Left edge of the whole row, so that logo, gap and code together are centred on the box.
    const double left = box.x - (q + r * q + kLogoGap) / 2;
    KOLVO_TRY(mark_base::ArtRecord art, fit_logo_in_box(logo, left + r * q / 2, box.y - q / 2, r * q, q));
    KOLVO_TRY(mark_base::ArtRecord code, qr_block(qr, q, left + r * q + kLogoGap, box.y));
    return MakerMarkLayout{mark_base::append_path_set(art, code), m};
  }
  // Then the logo above the code.
  const double l = stacked_logo_height(box, r);
  const double rest = box.h - l - kLogoGap;
  const double side = std::fmin(std::fmin(box.w, rest), kQrMax);
  const double module = qr_module_size(side, qr);
  // This is the last arrangement for logo and code, so modules that are too small now fail the
  // call, before any art is placed.
  KOLVO_TRY_STATUS(check_field_qr_modules(mode, module, box.w, box.h));
  KOLVO_TRY(mark_base::ArtRecord art, fit_logo_in_box(logo, box.x, box.y - l / 2, r * l, l));
  KOLVO_TRY(mark_base::ArtRecord code, qr_block(qr, side, box.x - side / 2, box.y - l - kLogoGap));
  return MakerMarkLayout{mark_base::append_path_set(art, code), module};
}

Result<MakerMarkLayout> logo_alone(const MarkArtRef& logo, const MarkBox& box) {
  // Dividing the cap by the aspect only for wide art limits the larger side either way: aspect 2
  // gives at most 12.5 high and 25 wide, aspect 0.5 at most 25 high and 12.5 wide.
  const double r = art_aspect(*logo);
  // Its larger side at most 25 mm.
  const double l = std::fmin(std::fmin(box.h, box.w / r), kLogoMax / std::fmax(r, 1.0));
  KOLVO_TRY(mark_base::ArtRecord art, fit_logo_in_box(logo, box.x, box.y - l / 2, r * l, l));
  return MakerMarkLayout{std::move(art), 0.0};
}

}  // namespace

// The one key is laid over a merged result, so the caller's settings keep their own value.
mark_base::Settings settings_with_text(const mark_base::Settings& settings, std::string key, std::string text) {
  mark_base::Settings overlay;
  overlay.set(std::move(key), mark_base::SettingValue(std::move(text)));
  return mark_base::merge_settings(settings, overlay);
}

Result<MakerMarkLayout> layout_maker_mark(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                          const MarkBox& box) {
  // An engaged result is final even when its art is empty; only none lets the layouts without a
  // logo run.
  KOLVO_TRY(std::optional<MakerMarkLayout> with_logo,
            layout_maker_logo(identity, settings, box, LogoArrangement::Stacked));
  if (with_logo) return std::move(*with_logo);
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  if (mode.with_qr && !mode.with_text) return layout_maker_qr_only(identity, box);
  const std::vector<std::string> details = url_serial_lines(identity.web_address, settings);
  // The code-only mode has already returned, so what arrives here without both text and code has
  // no code to place.
  if (!(mode.with_text && mode.with_qr)) return stacked_text_only(identity, details, box);

  KOLVO_TRY(mark::QrSymbol qr, encode_maker_qr(identity));
  auto plan = plan_stacked_mark(identity.name, details, qr.size(), 0.0, box.w, box.h);
  // The beside entry asks for a logo again, but the none answer does not depend on the
  // arrangement, so it goes straight on to text and code.
  if (!plan) return layout_maker_mark_beside(identity, settings, box);
  KOLVO_TRY(mark_base::ArtRecord art, stacked_mark_block(*plan, box.x, box.y, &qr, std::nullopt));
  return MakerMarkLayout{std::move(art), qr_module_size(plan->qr_side(), qr)};
}

Result<MakerMarkLayout> layout_maker_mark_beside(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                                 const MarkBox& box) {
  KOLVO_TRY(std::optional<MakerMarkLayout> with_logo,
            layout_maker_logo(identity, settings, box, LogoArrangement::Beside));
  if (with_logo) return std::move(*with_logo);
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  if (mode.with_qr && !mode.with_text) return layout_maker_qr_only(identity, box);
  if (mode.with_qr && mode.with_text) return mark_text_with_qr(identity, settings, box, std::nullopt);

  // The name is not split here, so there is a single candidate. The measures are again those of
  // text at height 1, and the smaller ratio is the height in mm.
  const std::vector<std::string> lines = maker_mark_lines(identity, settings);
  const double by_width = box.w / widest_line(lines);
  const double by_height = box.h / lines_block_height(lines).height;
  const double s = std::fmin(std::fmin(by_width, by_height), kMaxTextHeight);
  // Written as a negated comparison so that a height that is not a number also ends in the empty
  // layout.
  if (!(s >= kMinTextHeight)) return empty_layout();
  KOLVO_TRY(mark_base::ArtRecord art, mark_row_with_qr(lines, s, box.x, box.y, MarkRow{}));
  return MakerMarkLayout{std::move(art), 0.0};
}

Result<MakerMarkLayout> layout_maker_qr_only(const mark_base::MakerIdentity& identity, const MarkBox& box) {
  KOLVO_TRY(mark::QrSymbol qr, encode_maker_qr(identity));
  const double side = std::fmin(std::fmin(box.w, box.h), kQrMax);
  const double m = qr_module_size(side, qr);
  // There are no settings to read a mode from, so the code-only mode is written out for the check
  // and its message.
  KOLVO_TRY_STATUS(check_field_qr_modules(mark::MakerQrMode{false, true, false}, m, box.w, box.h));
  KOLVO_TRY(mark_base::ArtRecord art, qr_block(qr, side, box.x - side / 2, box.y));
  return MakerMarkLayout{std::move(art), m};
}

// The outer result carries failures, and the optional tells the caller whether the box is dealt
// with. Layouts that place no text ignore the arrangement.
Result<std::optional<MakerMarkLayout>> layout_maker_logo(const mark_base::MakerIdentity& identity,
                                                         const mark_base::Settings& settings, const MarkBox& box,
                                                         LogoArrangement arrangement) {
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  if (!mode.with_logo) return std::optional<MakerMarkLayout>{};
  KOLVO_TRY(std::optional<MarkArtRef> art, maker_mark_art(settings));
  if (!art) {
    // Without art, a mode that still has text or a code is handed back to the caller; a logo-only
    // mode has nothing else to show and ends with empty art.
    if (mode.with_text || mode.with_qr) return std::optional<MakerMarkLayout>{};
    return std::optional<MakerMarkLayout>{empty_layout()};
  }
  // The branches run in a lambda so that their plain layouts are wrapped into the optional in one
  // place below.
  Result<MakerMarkLayout> laid = [&]() -> Result<MakerMarkLayout> {
    if (mode.with_text && !mode.with_qr) return logo_with_text(identity, settings, *art, box, arrangement);
    if (mode.with_text) return logo_with_text_and_qr(identity, settings, *art, box, arrangement);
    if (mode.with_qr) return logo_with_qr(identity, mode, *art, box);
    return logo_alone(*art, box);
  }();
  if (!laid) return fail(std::move(laid).error());
  return std::optional<MakerMarkLayout>{std::move(*laid)};
}

Result<MakerMarkLayout> logo_beside_mark_text(const mark_base::MakerIdentity& identity, const mark_base::Settings& settings,
                                              const MarkArtRef& logo, const MarkBox& box) {
  const double r = art_aspect(*logo);
  // The logo's width is the smaller of its full-height width and 0.3 of the box. In a box 60 by 12
  // with aspect 2 that is 18 rather than 24, so the logo is 18 by 9 and m, the text's width, is
  // 40.5.
  const double g = std::fmin(r * box.h, 0.3 * box.w);
  const double m = box.w - g - kLogoGap;
  // The text is laid first because the logo's place depends on where the text really begins, which
  // can be inside its box. With the numbers above, the text box is centred 9.75 right of the box's
  // centre and ends at its right edge.
  KOLVO_TRY(MakerMarkLayout text, layout_maker_mark_beside(
                                      identity, settings, MarkBox{box.x - box.w / 2 + g + kLogoGap + m / 2, box.y, m, box.h}));
  const auto bounds = mark::paths_bounds(text.art);
  // Empty text has no bounds, so a box too small for text returns the empty layout and no lone
  // logo.
  if (!bounds) return text;
  // The logo starts 1.5 mm before the text's real left edge; the span from
  // there to the text's right edge is centred on x.
  const double b = bounds->min_x - kLogoGap - g;
  const double centre = geometry::midpoint(b, bounds->max_x);
  // The height g / r keeps the aspect when the width limit made the logo lower than the box, and
  // its top stays at y.
  KOLVO_TRY(mark_base::ArtRecord art, fit_logo_in_box(logo, b + g / 2, box.y - (g / r) / 2, g, g / r));
  // Logo and text shift together, sideways only. For a box centred on 0, a logo 18 wide and text
  // from 0 to 20, the span runs from -19.5 to 20 with its centre at 0.25, so the pair moves by
  // -0.25.
  KOLVO_TRY(mark_base::ArtRecord moved, mark_base::transform_path_set(mark_base::append_path_set(art, text.art),
                                                            mark_base::Affine{1, 0, 0, 1, box.x - centre, 0}));
  return MakerMarkLayout{std::move(moved), text.module_size};
}

}  // namespace kolvo::product
