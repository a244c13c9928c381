/*
 * Rewrites parameter rows of dice towers and vents with numbers computed from the values that each
 * item stores. Each migration gathers the set ids of its items and finishes that query before it
 * writes, then reads one set at a time into a map, computes, and writes back. Lookups carry a
 * fallback for keys that are not stored. Vent sizes come from a closed formula or, for patterns
 * with a tiling, from a search for the cell scale. A failed database call returns at once, with
 * earlier sets already written, so the caller's transaction has to undo them.
 */
#include "design/store/code_migrations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "design/store/param_rows.h"
#include "product/builders/patterns/tile_pattern.h"
#include "product/builders/patterns/tiling.h"

namespace kolvo::design::store {

namespace {

// The angles of the tower's ramps, as the file format's numbers fix them.
constexpr double TAN_35 = 0.7002075382097097;
constexpr double COS_35 = 0.8191520442889918;
constexpr double SIN_25 = 0.42261826174069944;
constexpr double COS_25 = 0.9063077870366499;

// A count read from a file: NaN gives 0, anything above the cap the cap.
long long baffle_count(double rounded) {
  // The saturating cast comes first because converting a huge double straight to an integer is
  // undefined. So 1e30 gives 1000, while a negative count passes through and must be handled by
  // the caller.
  return std::min(saturating_cast<long long>(rounded), MAX_BAFFLES);
}

// The ids are collected in full before the caller changes any row, so no query is open over the
// tables during the writes. Two items sharing a set would list it twice.
Result<std::vector<std::int64_t>> item_sets(Connection& connection, std::string_view product) {
  KOLVO_TRY(Statement query, connection.prepare("SELECT param_set FROM item WHERE product = ?1"));
  KOLVO_TRY_STATUS(query.bind(1, product));
  std::vector<std::int64_t> sets;
  while (true) {
    KOLVO_TRY(bool row, query.step());
    if (!row) break;
    KOLVO_TRY(std::int64_t set, query.integer("param_set"));
    sets.push_back(set);
  }
  return sets;
}

// Deleting a key that is not there changes nothing, so callers need not look first.
Status delete_param(Connection& connection, std::int64_t set_id, std::string_view key) {
  KOLVO_TRY(Statement remove, connection.prepare("DELETE FROM param WHERE set_id = ?1 AND key = ?2"));
  KOLVO_TRY_STATUS(remove.bind(1, set_id));
  KOLVO_TRY_STATUS(remove.bind(2, key));
  return remove.run();
}

Result<ParamMap> stock_map(Connection& connection) {
  KOLVO_TRY(std::int64_t stock_set, design_stock_set(connection));
  return read_param_map(connection, stock_set);
}

// ---------------------------------------------------------------------------
// V21: the vent cell size. One row per product and key prefix, in this order.

struct VentRow {
  std::string_view product;
  // Put before each key name, so the two rack_blank rows visit the same sets but touch separate
  // keys, VENT_SIZE and BAFFLE_VENT_SIZE.
  std::string_view prefix;
  // This and the two numbers below stand in where the item stores no value of its own.
  double web;
  double open;
  double hole;
};

constexpr std::array<VentRow, 8> VENT_ROWS = {{
    {"coaster", "", 2, 0.55, 4},
    {"desk_sign", "", 2.5, 0.55, 5},
    {"leaflet_display", "", 3, 0.55, 12},
    {"produce_box", "", 3, 0.7, 20},
    {"rack_shelf", "", 3, 0.55, 8},
    {"rack_shelf_cantilever", "", 3, 0.55, 8},
    {"rack_blank", "", 2.5, 0.55, 5},
    {"rack_blank", "BAFFLE_", 2.5, 0.55, 5},
}};

// Doubling a positive scale reaches infinity within about 2100 steps; the
// cap also ends the search for a web of 0, whose scale never grows.
constexpr int MAX_DOUBLINGS = 2200;

// The cell scale at which the tiling's open fraction with half web `inset`
// reaches `open`; infinite when no scale does (an open fraction of 1 or more).
double tiled_scale(const product::Tiling& tiling, double web, double open) {
  // The search relies on the open fraction growing with the scale. Doubling finds a bracket in
  // which lo is still too closed and hi is open enough: for a web of 2 and an answer near 6, hi
  // goes 2, 4, 8 and lo ends at 4.
  double inset = web / 2;
  double lo = web / 2;
  double hi = web;
  int doublings = 0;
  while (open > product::tiling_open_fraction(tiling, hi, inset)) {
    if (!std::isfinite(hi) || ++doublings > MAX_DOUBLINGS) return INFINITY;
    lo = hi;
    hi *= 2;
  }
  // Eighty halvings exceed the 53 bits of a double, so the bracket shrinks as far as it can
  // without a tolerance to choose. Returning hi keeps the side that reaches the wanted fraction.
  for (int i = 0; i < 80; ++i) {
    double mid = geometry::midpoint(lo, hi);
    if (open > product::tiling_open_fraction(tiling, mid, inset)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}

double vent_size(double web, double open, double hole, std::string_view pattern) {
  const product::Tiling* tiling = product::vent_tiling(product::tile_pattern_from_name(pattern));
  // No cell is all hole: an open fraction of 1 or more has no scale, though
  // the search would stop at a huge one once the web rounds away beside it.
  if (tiling != nullptr && !(open < 1)) return hole;
  // Without a tiling the cell is treated as a square: a web of 2 and an open fraction of 0.25 give
  // s = 2 / ((1 - 0.5) * 2) = 2.
  double s = tiling != nullptr ? tiled_scale(*tiling, web, open) : web / ((1 - std::sqrt(open)) * 2);
  // An open fraction of 1 or more has no cell size; the hole size stands.
  if (!std::isfinite(s)) return hole;
  // The scale is half a cell, so the opening is twice what the half web leaves: s = 2 and web 2
  // give 2. The old hole size is the lower limit, and the result is rounded to hundredths.
  double size = std::max(2 * (s - web / 2), hole);
  return std::round(size * 100) / 100;
}

Status convert_vent(Connection& connection, std::int64_t set_id, const VentRow& row) {
  const std::string prefix(row.prefix);
  KOLVO_TRY(ParamMap item, read_param_map(connection, set_id));
  // Only the item's own values are consulted; the stock's play no part in this conversion.
  const ParamMap* chain[] = {&item};
  bool has_vent = false;
  for (std::string_view key : {"VENT_OPEN", "VENT_HOLE", "VENT_WEB", "VENT_PATTERN"}) {
    if (item.contains(prefix + std::string(key))) has_vent = true;
  }
  // An item with none of the four keys gets no VENT_SIZE. One key is enough, even the pattern
  // alone, since the others have fallbacks.
  if (!has_vent) return ok();
  double web = param_number(prefix + "VENT_WEB", row.web, chain);
  double open = param_number(prefix + "VENT_OPEN", row.open, chain);
  double hole = param_number(prefix + "VENT_HOLE", row.hole, chain);
  std::string pattern = param_text(prefix + "VENT_PATTERN", "hex", chain);
  return set_real_param(connection, set_id, prefix + "VENT_SIZE", vent_size(web, open, hole, pattern));
}

}  // namespace

Status v10_dice_tower_size(Connection& connection) {
  KOLVO_TRY(std::vector<std::int64_t> sets, item_sets(connection, "dice_tower"));
  KOLVO_TRY(ParamMap stock, stock_map(connection));
  for (std::int64_t set_id : sets) {
    KOLVO_TRY(ParamMap item, read_param_map(connection, set_id));
    const ParamMap* item_only[] = {&item};
    const ParamMap* stock_then_item[] = {&stock, &item};
    std::string dice = param_text("DICE", "d6", item_only);
    // A custom die has no known size to compute from, so the tower keeps its stored dimensions.
    if (dice == "custom") continue;

    double t = param_number("T", 5, stock_then_item);
    double tool = param_number("TOOL", 3.175, stock_then_item);
    // A snug fit has no clearance. On a laser the kerf already provides part of it, so the default
    // 0.5 becomes 0.3, and never less than 0.
    double c = param_text("SNUG", "no", stock_then_item) == "yes" ? 0.0 : param_number("CLR", 0.5, stock_then_item);
    if (param_text("MACHINING", "router", stock_then_item) == "laser") {
      c = std::max(c - param_number("KERF", 0.2, stock_then_item), 0.0);
    }

    double j = dice == "d20" ? 22 : 16;
    long long n = baffle_count(std::floor(param_number("BAFFLES", 3, item_only) + 0.5));
    // Rounded to whole numbers: a 16 die gives 51.2 and so 51, a d20 gives 70.4 and so 70.
    double l = std::floor(3.2 * j + 0.5);

    // Each baffle adds its slope's height, and each after the first a gap of t + 2. Three baffles
    // with l = 51 and t = 5 give 3 * 22.14 + 2 * 7 = 80.42. A count of 0 or less adds nothing.
    double b = 0;
    for (long long i = 0; i < n; ++i) {
      b += l * 0.62 * TAN_35;
      if (i > 0) b += t + 2;
    }
    double a = t + std::min(t, tool) + 0.5 * std::max(t + c, tool) + 2;
    double top = std::max(t + a + 1 + (l - 1) / COS_25 * SIN_25, a + 1.8 * j);
    double m = std::max(j, 15.0);
    // With the fallbacks this is 5 + 16 + 80.42 + 16 + 42.24 = 159.66, rounded up to 160. The
    // brackets fix the order of the additions; near a whole number another order could round up
    // differently.
    double h = std::ceil(t + (m + (b + (m + top))));

    KOLVO_TRY_STATUS(set_real_param(connection, set_id, "W", l));
    KOLVO_TRY_STATUS(set_real_param(connection, set_id, "D", l));
    KOLVO_TRY_STATUS(set_real_param(connection, set_id, "H", h));
  }
  return ok();
}

Status v16_dice_tower_passages(Connection& connection) {
  std::vector<std::pair<std::int64_t, std::int64_t>> towers;
  {
    KOLVO_TRY(Statement query, connection.prepare("SELECT param_set, retained_set FROM item WHERE product = ?1"));
    KOLVO_TRY_STATUS(query.bind(1, "dice_tower"));
    while (true) {
      KOLVO_TRY(bool row, query.step());
      if (!row) break;
      KOLVO_TRY(std::int64_t own, query.integer("param_set"));
      KOLVO_TRY(std::int64_t kept, query.integer("retained_set"));
      towers.emplace_back(own, kept);
    }
  }
  KOLVO_TRY(ParamMap stock, stock_map(connection));
  for (auto [set_id, retained] : towers) {
    // The value must be kept aside before the deletion below, after which there would be nothing
    // left to copy.
    KOLVO_TRY_STATUS(retain_param(connection, set_id, retained, "HOOKS"));
    {
      KOLVO_TRY(Statement remove, connection.prepare("DELETE FROM param WHERE set_id = ?1 AND key = 'HOOKS'"));
      KOLVO_TRY_STATUS(remove.bind(1, set_id));
      KOLVO_TRY_STATUS(remove.run());
    }
    KOLVO_TRY(ParamMap item, read_param_map(connection, set_id));
    const ParamMap* item_only[] = {&item};
    const ParamMap* stock_then_item[] = {&stock, &item};

    double t = param_number("T", 5, stock_then_item);
    double tool = param_number("TOOL", 3.175, stock_then_item);
    std::string fit = param_text("JOINT_FIT", "loose", stock_then_item);
    double v = (fit == "tight" || fit == "none") ? 0.0 : std::max(param_number("FIT_LOOSE", 0.2, stock_then_item), 0.0);

    std::string dice = param_text("DICE", "d6", item_only);
    double top_room, drop, under;  // t, d and u of the tower's formula
    if (dice == "custom") {
      // Fixed room for a custom die; a 16 die gets 16, 28.8 and 24 from the formulas below.
      top_room = 16;
      drop = 40;
      under = 24;
    } else {
      double j = dice == "d20" ? 22 : 16;
      top_room = std::max(j, 15.0);
      drop = 1.8 * j;
      under = 1.5 * j;
    }

    double width = param_number("W", 51, item_only);
    double depth = param_number("D", 51, item_only);
    // At least one baffle is assumed here, so a stored 0 or a NaN counts as 1, unlike in
    // v10_dice_tower_size.
    long long n = std::max(baffle_count(std::round(param_number("BAFFLES", 3, item_only))), 1LL);
    bool mixed = param_text("BAFFLE_STYLE", "mixed", item_only) == "mixed";
    double height = param_number("H", 160, item_only);

    double e = 0;
    for (long long i = 0; i < n; ++i) {
      // In the mixed style every second baffle runs across the width, the others across the depth.
      double s = (mixed && i % 2 == 1) ? width : depth;
      // A baffle takes 62% of its span unless that leaves too little passage: for 51 and a 16 die,
      // min(31.62, 51 - 1 - 24) = 26, which rises 18.2.
      e += TAN_35 * std::min(0.62 * s, s - 1 - under);
    }
    double f = 0;
    if (n > 1) {
      double h = (t + under) / COS_35;
      double g = t + 2;
      if (mixed) {
        // There is one gap fewer than there are baffles. For t = 5 and under = 24 a gap is 29 /
        // COS_35 = 35.4, and never below t + 2.
        f = static_cast<double>(n - 1) * std::max(h, g);
      } else {
        double d_drop = std::min(0.62 * depth, depth - 1 - under);
        // With a negative drop the range is empty: no overlap.
        double overlap = TAN_35 * kolvo::clamp(depth - 2 - d_drop, 0.0, d_drop);
        if (d_drop < 0) overlap = 0;
        f = static_cast<double>(n - 1) * std::max(h - overlap, g);
      }
    }
    double a = t + std::min(t, tool) + 0.5 * std::max(t + v, tool) + 2;
    double widest = std::max(t + 1 + a + (depth - 1) / COS_25 * SIN_25, drop + a);
    // With the fallback values this comes to 42.09 + 24 + 16 + 5 + 54.62 + 70.8 = 212.51, so 213,
    // and a tower of 160 is raised.
    double need = std::ceil(widest + under + top_room + t + e + f);

    // The height only ever grows; a tower that is already tall enough keeps its H and has nothing
    // set aside for it.
    if (need > height) {
      KOLVO_TRY_STATUS(retain_param(connection, set_id, retained, "H"));
      KOLVO_TRY_STATUS(set_real_param(connection, set_id, "H", need));
    }
  }
  return ok();
}

Status v21_vent_size(Connection& connection) {
  for (const VentRow& row : VENT_ROWS) {
    KOLVO_TRY(std::vector<std::int64_t> sets, item_sets(connection, row.product));
    const std::string prefix(row.prefix);
    for (std::int64_t set_id : sets) {
      // The conversion reads the two keys deleted next, so it has to come first. VENT_WEB and
      // VENT_PATTERN stay.
      KOLVO_TRY_STATUS(convert_vent(connection, set_id, row));
      KOLVO_TRY_STATUS(delete_param(connection, set_id, prefix + "VENT_OPEN"));
      KOLVO_TRY_STATUS(delete_param(connection, set_id, prefix + "VENT_HOLE"));
    }
  }
  return ok();
}

}  // namespace kolvo::design::store
