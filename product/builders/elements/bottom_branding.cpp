#include "product/builders/elements/bottom_branding.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/float_text.h"
#include "mark_base/art_transform.h"
#include "mark_base/line_font.h"
#include "mark_base/maker_identity.h"
#include "mark/module_outline.h"
#include "mark/part_art.h"
#include "mark/qr/qr_code.h"
#include "product/builders/elements/maker_art.h"
#include "product/builders/elements/maker_lines.h"
#include "product/builders/elements/maker_qr_fit.h"

namespace kolvo::product {

using part::PartGeometry;

namespace {

constexpr double kModuleFloor = 0.5;

double min3(double a, double b, double c) { return std::fmin(std::fmin(a, b), c); }

// The middle block: the logo and the QR code, H high, Bw wide in all.
struct MiddleBlock {
  double height = 0.0;  // H
  double width = 0.0;   // Bw
  double aspect = 0.0;  // r, 0 without a logo
};

MiddleBlock middle_block(bool mark, const mark::MakerQrMode& mode, double aspect, double w, double d) {
  if (!mark) return {};
  MiddleBlock block{0, 0, aspect};
  const double r = aspect;
  if (mode.with_qr) {
    const double gap = r > 0 ? 2.0 : 0.0;
    block.height = min3((0.4 * w - gap) / (r + 1), 0.7 * d, 40);
    block.width = gap + block.height + block.height * r;
  } else {
    block.height = std::fmin(0.4 * w / std::fmax(r, 1e-9), min3(0.4 * w, 0.7 * d, 40));
    block.width = block.height * r;
  }
  return block;
}

double widest(const std::vector<std::string>& texts, double height) {
  double most = 0.0;
  for (const std::string& text : texts) most = std::fmax(most, measure_line_text(text, height));
  return most;
}

// The maker's name, the order and serial lines and the web address stacked
// and centred on the origin, T thick.
mark_base::ArtRecord maker_text(const mark_base::MakerIdentity& maker, const std::vector<std::string>& lines, double h) {
  const double n = static_cast<double>(lines.size());
  const double stack = lines.empty() ? 0.0 : n * h + 0.7 * h * (n - 1);
  const double thickness = stack + 1.7 * h + 1.6 * h;
  mark_base::ArtRecord art = centred_line_paths(maker.name, thickness / 2, 1.0, h);
  double top = thickness / 2 - 1.7 * h;
  for (const std::string& line : lines) {
    art = mark_base::append_path_set(art, centred_line_paths(line, top, 1.0, h));
    top -= 1.7 * h;
  }
  const double web_top = thickness / 2 - 1.7 * h - stack - 0.7 * h;
  return mark_base::append_path_set(art, centred_line_paths(maker.web_address, web_top, 0.9, h));
}

// The rows centred on the origin: labels, then values a gap of 1.5 heights
// after the widest label.
mark_base::ArtRecord size_table_text(const std::vector<SizeRow>& rows, double label_width, double value_width, double h) {
  const mark_base::LineFont& font = mark_base::line_font();
  const double k = static_cast<double>(rows.size());
  const double table_width = h * (label_width + 1.5 + value_width);
  const double table_height = h * (k + 0.7 * (k - 1));
  const double label_x = -table_width / 2, value_x = label_x + h * (label_width + 1.5);
  mark_base::ArtRecord art;
  double top = table_height / 2;
  for (const SizeRow& row : rows) {
    art = mark_base::append_path_set(art, mark_base::flatten_glyph_paths(mark_base::stroke_text(font, row.label, label_x, top, h)));
    art = mark_base::append_path_set(art, mark_base::flatten_glyph_paths(mark_base::stroke_text(font, row.value, value_x, top, h)));
    top -= 1.7 * h;
  }
  return art;
}

// The maker's web address encoded as written: not compacted (no upper-cased
// scheme or host), so that it reads back exactly as the maker gave it.
Result<mark::QrSymbol> maker_qr_symbol(const mark_base::MakerIdentity& maker) {
  const std::string& address = maker.web_address;
  const std::string payload = address.find("://") != std::string::npos ? address : "https://" + address;
  return mark::encode_qr(payload, true, maker.qr.level);
}

// H × H with its top-left corner at (x0, top); dark modules as areas of token 0.
Result<mark_base::ArtRecord> qr_art(const mark_base::MakerIdentity& maker, const mark::MakerQrMode& mode, double x0, double top,
                               double side, double w, double d) {
  KOLVO_TRY(mark::QrSymbol symbol, maker_qr_symbol(maker));
  const double module = side / symbol.size();
  KOLVO_TRY_STATUS(check_panel_qr_modules(mode, module, w, d));
  const auto count = static_cast<std::size_t>(symbol.size());
  const mark::ModuleBitmap bitmap(count, count, symbol.modules());
  KOLVO_TRY(std::vector<geometry::Polygon> modules, mark::outline_module_matrix(x0, top, module, bitmap));
  mark_base::ArtRecord art;
  art.area_tokens.assign(modules.size(), 0);
  art.areas = std::move(modules);
  return art;
}

// The branding keeps this far from every hole (a divider's floor slots, a
// drain hole) and stays out of the strips between holes that are narrower.
constexpr double kHoleClearance = 2.0;
constexpr int kSplitDepth = 4;

struct Region {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double d = 0.0;
  double area() const { return w * d; }
};

bool meets(const geometry::Rect& box, const Region& r) {
  return box.min_x < r.x + r.w && box.max_x > r.x && box.min_y < r.y + r.d && box.max_y > r.y;
}

// The parts of `r` that no box reaches, found by cutting it where the boxes'
// spans along one axis leave gaps, then each covered run along the other
// axis, `depth` levels deep.
void free_regions(const std::vector<geometry::Rect>& boxes, const Region& r, bool along_x, int depth,
                  std::vector<Region>& out) {
  std::vector<std::pair<double, double>> spans;
  for (const geometry::Rect& box : boxes) {
    if (!meets(box, r)) continue;
    spans.emplace_back(along_x ? box.min_x : box.min_y, along_x ? box.max_x : box.max_y);
  }
  if (spans.empty()) {
    out.push_back(r);
    return;
  }
  if (depth == 0) return;
  std::sort(spans.begin(), spans.end());
  const double lo = along_x ? r.x : r.y;
  const double hi = along_x ? r.x + r.w : r.y + r.d;
  auto slab = [&](double a, double b) {
    return along_x ? Region{a, r.y, b - a, r.d} : Region{r.x, a, r.w, b - a};
  };
  double cursor = lo;
  std::size_t i = 0;
  while (i < spans.size()) {
    double start = std::fmax(spans[i].first, lo);
    double end = std::fmin(spans[i].second, hi);
    for (++i; i < spans.size() && spans[i].first <= end; ++i) end = std::fmax(end, std::fmin(spans[i].second, hi));
    if (start > cursor) out.push_back(slab(cursor, start));
    free_regions(boxes, slab(start, end), !along_x, depth - 1, out);
    cursor = std::fmax(cursor, end);
  }
  if (hi > cursor) out.push_back(slab(cursor, hi));
}

// The largest stretch of the w × d area clear of the holes; the whole area
// when no hole reaches into it.
Region branding_region(const PartGeometry& part, double w, double d) {
  std::vector<geometry::Rect> boxes;
  for (const geometry::Polygon& hole : part.holes) {
    const geometry::Rect& b = hole.bounds();
    boxes.push_back(geometry::Rect{b.min_x - kHoleClearance, b.min_y - kHoleClearance, b.max_x + kHoleClearance,
                                   b.max_y + kHoleClearance});
  }
  const Region whole{0.0, 0.0, w, d};
  std::vector<Region> found;
  free_regions(boxes, whole, true, kSplitDepth, found);
  free_regions(boxes, whole, false, kSplitDepth, found);
  Region best{0.0, 0.0, 0.0, 0.0};
  for (const Region& r : found) {
    if (r.area() > best.area()) best = r;
  }
  return best;
}

}  // namespace

double measure_line_text(std::string_view text, double height) {
  return mark_base::line_text_width(mark_base::line_font(), text, height);
}

mark_base::ArtRecord centred_line_paths(std::string_view text, double top, double factor, double h) {
  const mark_base::LineFont& font = mark_base::line_font();
  const double width = mark_base::line_text_width(font, text, factor, h);
  return mark_base::flatten_glyph_paths(mark_base::stroke_text(font, text, -width / 2, top, h * factor));
}

Status check_panel_qr_modules(const mark::MakerQrMode& mode, double module_size, double width, double depth) {
  if (module_size >= 0.499999999) return ok();
  return fail(std::string("\tMAKER_QR=") + maker_qr_mode_name(mode) + ": the maker QR would engrave at " +
              format_fixed(module_size, 2) + " mm modules, under the " + format_display(kModuleFloor) +
              " mm floor on this " + format_fixed(width, 0) + " × " + format_fixed(depth, 0) +
              " mm panel — turn the QR off, enlarge the part, or lower MAKER_QR_EC");
}

Result<PartGeometry> engrave_bottom_branding(PartGeometry part, double full_w, double full_d,
                                             const std::vector<SizeRow>& rows, const mark_base::Settings& settings) {
  // Laid out in the largest stretch of the area that the part's holes leave
  // clear, from that stretch's corner (ox, oy).
  const Region region = branding_region(part, full_w, full_d);
  const double w = region.w, d = region.d, ox = region.x, oy = region.y;
  if (!(w > 0) || !(d > 0)) return part;
  const bool mark_on = settings.text("MAKER_MARK", "yes") == "yes";
  const bool sizing = settings.text("SIZING", "yes") == "yes";
  const mark::MakerQrMode mode = mark::maker_qr_mode(settings);
  std::optional<MarkArtRef> art;
  if (mode.with_logo) {
    KOLVO_TRY(art, maker_mark_art(settings));
  }
  const mark_base::MakerIdentity maker = mark_base::maker_identity(settings);
  const std::vector<std::string> lines = order_serial_lines(settings);
  const bool table = sizing && !rows.empty();
  if (!mark_on && !table) return part;

  bool logo = mark_on && mode.with_logo && art.has_value();
  MiddleBlock middle = middle_block(mark_on, mode, logo ? art_aspect(**art) : 0.0, w, d);
  if (logo && mode.with_qr) {
    // On a narrow stretch (between a divider's floor slots) the logo beside
    // the QR can shrink it under the module floor: the QR, which the maker
    // asked to be read, keeps the middle alone then.
    KOLVO_TRY(mark::QrSymbol symbol, maker_qr_symbol(maker));
    if (middle.height / symbol.size() < 0.499999999) {
      logo = false;
      middle = middle_block(mark_on, mode, 0.0, w, d);
    }
  }
  const double strip = middle.width > 0 ? (w - middle.width) / 2 - 2 : w / 2;  // A

  double h = 4.0;
  const bool text = mark_on && mode.with_text;
  if (text) {
    const double n = static_cast<double>(lines.size());
    const double widest_line = std::fmax(std::fmax(measure_line_text(maker.name, 1), measure_line_text(maker.web_address, 0.9)),
                                         widest(lines, 1));
    const double thickness = lines.empty() ? 3.3 : n + 0.7 * (n - 1) + 3.3;
    h = min3(0.85 * d / widest_line, 0.92 * strip / thickness, 4);
  }
  double label_width = 0.0, value_width = 0.0;
  if (table) {
    for (const SizeRow& row : rows) {
      label_width = std::fmax(label_width, measure_line_text(row.label, 1));
      value_width = std::fmax(value_width, measure_line_text(row.value, 1));
    }
    const double k = static_cast<double>(rows.size());
    h = min3(h, 0.85 * d / (label_width + 1.5 + value_width), 0.92 * strip / (k + 0.7 * (k - 1)));
  }
  if (h < 1) return part;

  if (text) {
    // A quarter turn counter-clockwise into the left strip: reading upward.
    KOLVO_TRY(mark_base::ArtRecord turned,
              mark_base::transform_path_set(maker_text(maker, lines, h), mark_base::Affine{0, -1, 1, 0, ox + strip / 2, oy + d / 2}));
    KOLVO_TRY(part, mark::add_part_art(turned, std::move(part), "maker", ""));
  }
  double x0 = ox + (w - middle.width) / 2;
  if (logo) {
    const double r = middle.aspect, side = middle.height;
    KOLVO_TRY(mark_base::ArtRecord fitted, fit_logo_in_box(*art, x0 + side * r / 2, oy + d / 2, side * r, side));
    KOLVO_TRY(part, mark::add_part_art(fitted, std::move(part), "", ""));
    x0 += side * r + (r > 0 ? 2 : 0);
  }
  if (mark_on && mode.with_qr) {
    KOLVO_TRY(mark_base::ArtRecord code, qr_art(maker, mode, x0, oy + d / 2 + middle.height / 2, middle.height, w, d));
    KOLVO_TRY(part, mark::add_part_art(code, std::move(part), "", "qr"));
  }
  if (table) {
    // A quarter turn clockwise into the right strip: reading downward.
    KOLVO_TRY(mark_base::ArtRecord turned, mark_base::transform_path_set(size_table_text(rows, label_width, value_width, h),
                                                               mark_base::Affine{0, 1, -1, 0, ox + w - strip / 2, oy + d / 2}));
    KOLVO_TRY(part, mark::add_part_art(turned, std::move(part), "sizing", "sizing"));
  }
  return part;
}

std::string half_litre_volume_text(double cavity_height, double inside_length, double inside_width) {
  double litres = cavity_height * inside_length * inside_width / 1000000.0;
  double floored = 0.5 * std::floor(2.0 * litres);
  // A multiple of a half is exact in binary, so one decimal writes it exactly.
  return format_fixed(floored, 1) + " L";
}

}  // namespace kolvo::product
