/*
 * Finds the paths of a chosen item or part by their class words, draws arrows on its placements,
 * and carries polylines from the sheet's grid into the strip. The arrows come out in the frame the
 * placement's matrix maps to, while to_board_frames expects sheet coordinates and uses the shifts
 * that build_sheet_drawing records. Nothing is kept between calls.
 */
#include "ui/core/sheet_model.h"

#include <charconv>
#include <cmath>

#include "base/unicode.h"
#include "ui/core/class_words.h"

namespace kolvo::ui {
namespace {

// Cosine and sine of 25 degrees, the angle between the arrow's shaft and each stroke of its head.
constexpr double kCos25 = 0.9063077870366499;
constexpr double kSin25 = 0.4226182617406994;

}  // namespace

std::optional<std::uint64_t> item_number_in_classes(std::string_view classes) {
  std::optional<std::uint64_t> out;
  for_each_class_word(classes, [&](std::string_view word) {
    if (!word.starts_with("item-")) return true;
    std::string_view rest = word.substr(5);
    // One plus sign is allowed, so "item-+12" reads as 12.
    if (rest.starts_with('+')) rest.remove_prefix(1);
    std::uint64_t value = 0;
    if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string_view::npos) {
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
      // A number too large for 64 bits fails here and gives nothing.
      if (error == std::errc() && end == rest.data() + rest.size()) out = value;
    }
    return false;  // only the first item- word counts
  });
  return out;
}

bool classes_select(std::string_view classes, std::uint64_t item, const std::optional<std::string>& part) {
  const std::string item_word = "item-" + std::to_string(item);
  const std::string part_word = part ? "part-" + *part : std::string();
  // Without a part the item word alone decides. Words are compared as text, so "item-012" does not
  // select item 12.
  bool has_item = false, has_part = !part;
  for_each_class_word(classes, [&](std::string_view word) {
    has_item = has_item || word == item_word;
    has_part = has_part || word == part_word;
    return !(has_item && has_part);
  });
  return has_item && has_part;
}

std::vector<PathPolyline> selection_arrows(const std::vector<client::PartPlacement>& placements,
                                           std::string_view part, std::uint64_t item) {
  std::vector<PathPolyline> out;
  for (const client::PartPlacement& p : placements) {
    if (p.name != part || item_number_in_classes(p.scope) != item) continue;
    const double w = p.local_width, h = p.local_height;
    // A part 100 by 40 gets a shaft of 12 from its centre (50, 20) to (50, 32), and head strokes
    // of 3.6.
    const double length = 0.3 * (std::isnan(h) ? w : std::min(w, h));
    const double head = 0.3 * length;
    const auto map = [&](double x, double y) {
      const SvgMatrix& m = p.affine;
      return std::pair{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
    };
    const auto line = [&](std::initializer_list<std::pair<double, double>> points) {
      PathPolyline polyline;
      for (const auto& [x, y] : points) {
        const auto [sx, sy] = map(x, y);
        polyline.push_back(sx);
        polyline.push_back(sy);
      }
      out.push_back(std::move(polyline));
    };
    const double cx = w / 2, cy = h / 2, tip = cy + length;
    line({{cx, cy}, {cx, tip}});
    // One polyline through the tip, worked out in the part's own frame, so the matrix turns it
    // along with the part.
    line({{cx - head * kSin25, tip - head * kCos25}, {cx, tip}, {cx + head * kSin25, tip - head * kCos25}});
  }
  return out;
}

std::vector<PathPolyline> to_board_frames(const std::vector<PathPolyline>& polylines,
                                          const std::vector<BoardShift>& frames, double board_width,
                                          double board_length, bool mirror) {
  std::vector<PathPolyline> out;
  for (const PathPolyline& line : polylines) {
    PathPolyline mapped;
    mapped.reserve(line.size());
    // A line is kept only if every point lies on some board; one point outside drops it whole.
    bool inside = true;
    for (std::size_t i = 0; inside && i + 1 < line.size(); i += 2) {
      const double x = line[i], y = line[i + 1];
      inside = false;
      for (const BoardShift& f : frames) {
        // Edges count as inside, and the first matching frame wins where boards touch.
        if (f.old_x <= x && x <= f.old_x + board_width && f.old_y <= y && y <= f.old_y + board_length) {
          // Mirroring measures from the board's right edge: for a board 200 wide moved from 210 to
          // 0, x = 240 becomes 30, or 170 mirrored.
          mapped.push_back(mirror ? f.new_x + board_width - (x - f.old_x) : f.new_x + (x - f.old_x));
          mapped.push_back(f.new_y + (y - f.old_y));
          inside = true;
          break;
        }
      }
    }
    if (inside) out.push_back(std::move(mapped));
  }
  return out;
}

}  // namespace kolvo::ui
