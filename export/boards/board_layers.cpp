/*
 * Turns placed parts and board marks into SVG layers. Shapes stay in board coordinates until just
 * before they are written, when flipped_y turns them into page coordinates; a back face is
 * mirrored before that, still in board coordinates. write_engrave_layer sorts a part's fills by
 * name and token, has fill_regions gather the rings of each into paths, and takes its block words
 * from the maps that fill_block_ids numbers across the whole job. A writer's error passes through
 * svg_status and ends the layer at once. The stamp works on the finished text, and the only state
 * shared between calls is a counter of ring tests.
 */
#include "export/boards/board_layers.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/cancellation.h"
#include "export/boards/veneer_score.h"
#include "geometry/box_grid.h"
#include "geometry/point_location.h"
#include "mark/part_art.h"
#include "part/part_faces.h"

namespace kolvo::exporting {

using geometry::Path;
using geometry::Polygon;
using nest::NestError;

namespace {

// Unsigned like the token lists it pads; glyph_of gives it back its sign.
constexpr std::uint32_t kNoGlyph = static_cast<std::uint32_t>(mark::kNoArtToken);

Result<void, NestError> svg_status(SvgStatus status) {
  if (!status) return fail(svg_error_message(status.error()));
  return {};
}

Path closed_page_path(const Polygon& ring, double height) {
  return flipped_y(document::close_path(Path{ring.vertices(), ring.edge_arcs()}), height);
}

// The class word of a fill style.
std::string_view style_word(job::FillStyle style) {
  // Inherit, and a value outside the enum, fall through to the word after the switch.
  switch (style) {
    case job::FillStyle::Fill:
      return "solid";
    case job::FillStyle::Outline:
      return "outlined";
    case job::FillStyle::Inherit:
      break;
  }
  return "filled";
}

// Takes an unsigned char so that the bytes of UTF-8 letters, 0x80 and up, are kept; as signed
// chars they would be negative and pass for control characters.
bool breaks_token(unsigned char c) { return c <= 0x20 || c == 0x7f; }

// The inner cast restores the sign: 4294967295 becomes -1, which element_class leaves out, while
// 17 stays 17.
std::optional<std::int64_t> glyph_of(std::uint32_t token) {
  return static_cast<std::int64_t>(static_cast<std::int32_t>(token));
}

// How often a cancelled export is looked for while rings are nested.
constexpr std::size_t kRingsPerStopCheck = 256;

// Relaxed order is enough, as no other data is published through this count.
std::atomic<std::uint64_t> ring_containment_tests{0};

// Judges a whole ring by its first vertex, so the answer holds for rings that do not cross. A
// vertex on the other's edge is not inside: two identical rings do not hold each other.
bool inside(const Polygon& ring, const Polygon& other) {
  if (ring.vertices().empty()) return false;
  const geometry::Point p = ring.vertices().front();
  return geometry::locate_point(other, p.x, p.y) == geometry::Location::Inside;
}

}  // namespace

Path flipped_y(const Path& path, double height) {
  Path out = path;
  for (geometry::Point& p : out.vertices) p.y = height - p.y;
  for (geometry::EdgeArc& arc : out.arcs) {
    // Straight edges have no centre or direction to turn.
    if (!arc.is_arc()) continue;
    arc.centre.y = height - arc.centre.y;
    // Mirroring reverses the sense of turning; with the old flag the arc would bulge to the other
    // side of its chord. At height 100 a centre at y 30 goes to 70.
    arc.clockwise = !arc.clockwise;
  }
  return out;
}

std::string element_class(std::string_view layer, std::string_view operation, std::string_view block,
                          std::optional<std::int64_t> glyph, std::string_view scope, std::string_view part) {
  // With every word given the text reads, for example, "engrave solid blk-logo-2 gly-17 left
  // part-door".
  std::string text;
  text.append(layer).append(" ").append(operation);
  if (!block.empty()) {
    text.append(" blk-");
    for (const char c : block) text.push_back(breaks_token(static_cast<unsigned char>(c)) ? '_' : c);
  }
  // Glyph 0 is a real one and is written; none and a negative one both leave the word out.
  if (glyph && *glyph >= 0) text.append(" gly-").append(std::to_string(*glyph));
  if (!scope.empty()) text.append(" ").append(scope);
  text.append(" part-").append(part);
  return text;
}

std::string part_group_class(std::string_view scope, std::string_view name) {
  std::string text = "part";
  if (!scope.empty()) text.append(" ").append(scope);
  return text.append(" part-").append(name);
}

bool cut_edges(const part::PartGeometry& placed) { return placed.cut || !placed.holes.empty(); }

Result<std::vector<Polygon>, NestError> back_veneer_polygons(const part::PartGeometry& placed, double width,
                                                            double cutter_radius) {
  // Contours are worked out on the part as placed and mirrored afterwards: on a board 200 wide, x
  // = 30 comes out at 170.
  KOLVO_TRY(std::vector<Polygon> contours, veneer_score_contours(placed, cutter_radius));
  return mirror_polygon_list(contours, width / 2);
}

Result<void, NestError> write_veneer_layer(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                           std::span<const Polygon> polygons, const LayerContext& context) {
  // Leaves before begin_group, so that no empty group is written.
  if (!cut_edges(placed)) return {};
  writer.begin_group("veneer");
  const std::string cls = element_class("veneer", "contour", {}, std::nullopt, context.scope, placed.name);
  for (std::size_t n = 0; n < polygons.size(); ++n) {
    const Path path = closed_page_path(polygons[n], context.height);
    KOLVO_TRY_STATUS(svg_status(writer.path({&path, 1}, true, context.group_id + "-veneer-" + std::to_string(n), cls)));
  }
  return svg_status(writer.end_group());
}

Result<part::PartGeometry, NestError> mirrored_back_face(const part::PartGeometry& placed, double width) {
  const double axis = width / 2;
  // The copy keeps its coordinates, unlike the result for a part with a back face.
  if (placed.back == nullptr) {
    part::PartGeometry copy = placed.clone();
    copy.cut = false;
    return copy;
  }
  const part::PartGeometry& back = *placed.back;
  // The outline comes from the placed part itself; the thickness and the art come from its back.
  KOLVO_TRY(Polygon outline, nest::nest_result(part::mirrored_polygon(placed.outline, axis)));
  part::PartGeometry out(placed.name, std::move(outline), back.thickness);
  for (const Polygon& p : back.engrave_contours) {
    KOLVO_TRY(Polygon m, nest::nest_result(part::mirrored_polygon(p, axis)));
    out.engrave_contours.push_back(std::move(m));
  }
  for (std::size_t i = 0; i < back.fill_areas.size(); ++i) {
    KOLVO_TRY(Polygon m, nest::nest_result(part::mirrored_polygon(back.fill_areas[i], axis)));
    out.fill_areas.push_back(std::move(m));
    // Names and tokens are matched to areas by index, so a short list is padded here to keep the
    // three lists of equal length.
    out.fill_groups.push_back(i < back.fill_groups.size() ? back.fill_groups[i] : std::string());
    out.fill_tokens.push_back(i < back.fill_tokens.size() ? back.fill_tokens[i] : kNoGlyph);
  }
  for (std::size_t i = 0; i < back.score_paths.size(); ++i) {
    out.score_paths.push_back(part::mirrored_path(back.score_paths[i], axis));
    out.score_groups.push_back(i < back.score_groups.size() ? back.score_groups[i] : std::string());
    out.score_tokens.push_back(i < back.score_tokens.size() ? back.score_tokens[i] : kNoGlyph);
  }
  // Holes are not carried over, so with the cut turned off cut_edges is false and
  // write_veneer_layer writes nothing for this part.
  out.orientation = back.orientation;
  out.cut = false;
  return out;
}

std::optional<std::vector<std::vector<Polygon>>> fill_regions(std::span<const Polygon> polygons) {
  const std::size_t n = polygons.size();
  // Only a ring whose box holds a ring's first vertex can hold that ring: the
  // grid hands out those, so rings side by side (a QR code's modules, a
  // text's glyphs) cost one box test each, not one test of every other ring.
  const geometry::BoxGrid grid = geometry::BoxGrid::build(polygons);
  // Every ring holding ring i, by index; the visit order is the grid's.
  std::uint64_t tests = 0;
  const auto for_each_holder = [&](std::size_t i, auto&& visit) {
    // A ring without vertices has no holder, so it keeps depth 0 and gets a region of its own.
    if (polygons[i].vertices().empty()) return;
    const geometry::Point p = polygons[i].vertices().front();
    grid.for_each_candidate(p.x, p.y, n, [&](std::uint32_t j) {
      if (j == i) return;
      ++tests;
      if (inside(polygons[i], polygons[j])) visit(j);
    });
  };
  // Counted once per call, so that boards drawn side by side share no counter in the loop.
  struct CountTests {
    // Held by reference, so the destructor adds the final count on every way out, a cancelled one
    // included.
    std::uint64_t& tests;
    ~CountTests() { ring_containment_tests.fetch_add(tests, std::memory_order_relaxed); }
  } count{tests};
  // Number of rings around each ring. The pass below must finish for all rings before the next one
  // can tell which holders are outermost.
  std::vector<std::size_t> depth(n, 0);
  std::vector<std::size_t> top(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % kRingsPerStopCheck == 0 && current_token_cancelled()) return std::nullopt;
    top[i] = i;
    for_each_holder(i, [&](std::size_t) { ++depth[i]; });
  }
  // A ring's region is that of the first ring of depth 0 holding it.
  for (std::size_t i = 0; i < n; ++i) {
    if (depth[i] == 0) continue;
    if (i % kRingsPerStopCheck == 0 && current_token_cancelled()) return std::nullopt;
    // n stands for no holder found. For a small ring 0 within ring 1 within ring 2 the depths are
    // 2, 1 and 0; ring 0 passes over ring 1, whose depth is 1, and takes ring 2.
    std::size_t first = n;
    for_each_holder(i, [&](std::size_t j) {
      // The grid's visit order is not the list's, so the lowest index is picked explicitly to keep
      // the output the same.
      if (depth[j] == 0 && j < first) first = j;
    });
    if (first < n) top[i] = first;
  }
  std::vector<std::vector<Polygon>> regions;
  std::vector<std::size_t> region_of(n, n);
  // Region numbers follow list order. A ring with holders but none at depth 0, as when two
  // crossing rings hold each other's first vertex, still has itself as top and opens its own
  // region.
  for (std::size_t i = 0; i < n; ++i)
    if (depth[i] == 0 || top[i] == i) {
      region_of[i] = regions.size();
      regions.emplace_back();
    }
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = region_of[top[i]] < n ? region_of[top[i]] : region_of[i];
    // Directions alternate so that holes stay empty under the nonzero rule too: across three
    // nested rings the winding is 1, then 0, then 1. A ring of zero area counts as anticlockwise.
    const bool clockwise = depth[i] % 2 == 1;
    const bool is_clockwise = polygons[i].signed_area() < 0;
    regions[r].push_back(clockwise == is_clockwise ? polygons[i].clone() : polygons[i].reversed());
  }
  return regions;
}

// A call adds its tests only when it returns, so one still running is not in the figure.
std::uint64_t fill_ring_containment_tests() { return ring_containment_tests.load(std::memory_order_relaxed); }

Result<void, NestError> write_engrave_layer(formats::SvgWriter& writer, const part::PartGeometry& placed,
                                            const LayerContext& context, const BlockIds* block_ids) {
  if (placed.fill_areas.empty() && placed.engrave_contours.empty() && placed.score_paths.empty()) return {};
  writer.begin_group("engrave");

  // Fill areas by name in order of first use, then by token.
  struct Entry {
    std::uint32_t token;
    std::vector<Polygon> polygons;
  };
  struct Group {
    std::string name;
    std::vector<Entry> entries;
  };
  std::vector<Group> groups;
  // Where each name and each (name, token) went: a text of many glyphs has
  // as many tokens, and a scan of the entries for each area would square them.
  std::map<std::string, std::size_t, std::less<>> group_of;
  std::map<std::pair<std::size_t, std::uint32_t>, std::size_t> entry_of;
  for (std::size_t i = 0; i < placed.fill_areas.size(); ++i) {
    const std::string name = i < placed.fill_groups.size() ? placed.fill_groups[i] : std::string();
    const std::uint32_t token = i < placed.fill_tokens.size() ? placed.fill_tokens[i] : kNoGlyph;
    // The candidate index is the next free slot, and is stored only when the name is new. Areas
    // named A, B, A with tokens 1, 1, 2 give A with entries 1 and 2, then B with entry 1.
    const auto [g, new_group] = group_of.try_emplace(name, groups.size());
    if (new_group) groups.push_back(Group{name, {}});
    // Taken after the push_back above, which may move the groups and would leave an earlier
    // reference dangling.
    std::vector<Entry>& entries = groups[g->second].entries;
    // The group's index is part of the key, so one token under two names makes two entries.
    const auto [e, new_entry] = entry_of.try_emplace({g->second, token}, entries.size());
    if (new_entry) entries.push_back(Entry{token, {}});
    entries[e->second].polygons.push_back(placed.fill_areas[i].clone());
  }
  // Runs on across names and tokens, which keeps the fill ids of a part distinct.
  std::size_t k = 0;
  for (const Group& g : groups) {
    // A view into the group or the id map; both outlive the loop body.
    std::string_view block = g.name;
    if (block_ids != nullptr)
      if (auto id = block_ids->find(g.name); id != block_ids->end()) block = id->second;
    const job::FillStyle style =
        context.fill_styles != nullptr ? context.fill_styles->style_of(g.name) : job::FillStyle::Inherit;
    for (const Entry& e : g.entries) {
      const std::string cls =
          element_class("engrave", style_word(style), block, glyph_of(e.token), context.scope, placed.name);
      std::optional<std::vector<std::vector<Polygon>>> regions = fill_regions(e.polygons);
      if (!regions) return fail(NestError::cancelled());
      // All rings of a region go into one path element, since a hole only shows when it shares a
      // path with the ring around it.
      for (const std::vector<Polygon>& region : *regions) {
        std::vector<Path> rings;
        rings.reserve(region.size());
        for (const Polygon& ring : region) rings.push_back(closed_page_path(ring, context.height));
        KOLVO_TRY_STATUS(svg_status(writer.path(rings, true, context.group_id + "-fill-" + std::to_string(k++), cls)));
      }
    }
  }

  const std::string engraved = element_class("engrave", "contour", {}, std::nullopt, context.scope, placed.name);
  for (std::size_t n = 0; n < placed.engrave_contours.size(); ++n) {
    const Path path = closed_page_path(placed.engrave_contours[n], context.height);
    KOLVO_TRY_STATUS(
        svg_status(writer.path({&path, 1}, true, context.group_id + "-engrave-" + std::to_string(n), engraved)));
  }
  for (std::size_t i = 0; i < placed.score_paths.size(); ++i) {
    const std::string name = i < placed.score_groups.size() ? placed.score_groups[i] : std::string();
    const std::optional<std::int64_t> glyph =
        i < placed.score_tokens.size() ? glyph_of(placed.score_tokens[i]) : std::nullopt;
    // Score paths are written open, and their block word is the plain name: block_ids serves the
    // fills alone.
    const Path path = flipped_y(placed.score_paths[i], context.height);
    KOLVO_TRY_STATUS(svg_status(writer.path({&path, 1}, false, context.group_id + "-score-" + std::to_string(i),
                                            element_class("engrave", "score", name, glyph, context.scope, placed.name))));
  }
  return svg_status(writer.end_group());
}

MarkRoles mark_role_set(std::string_view first, std::string_view second) {
  return MarkRoles{std::string(first), std::string(second)};
}

Result<void, NestError> write_board_marks(formats::SvgWriter& writer, std::span<const document::BoardMark> marks, double x_shift,
                                          double height, const MarkRoles& roles) {
  for (const document::BoardMark& mark : marks) {
    if (!roles.contains(mark.layer)) continue;
    // Works on a copy. Vertices and arc centres must shift by the same amount, or the arcs would
    // lose their shape.
    Path moved = mark.path;
    for (geometry::Point& p : moved.vertices) p.x += x_shift;
    for (geometry::EdgeArc& arc : moved.arcs) arc.centre.x += x_shift;
    const Path page = flipped_y(moved, height);
    KOLVO_TRY_STATUS(svg_status(writer.path({&page, 1}, mark.is_closed(), mark.id, mark.classes)));
  }
  return {};
}

Result<std::vector<std::vector<BlockIds>>, NestError> fill_block_ids(const job::JobNest& job) {
  // Lives outside the board loop, so numbers never restart: a part with fills "logo" and "" placed
  // twice gets logo-1 and fill-1, then logo-2 and fill-2. A fill really named "fill" shares the
  // counter of the empty name.
  std::map<std::string, std::uint64_t, std::less<>> counters;
  std::vector<std::vector<BlockIds>> out;
  out.reserve(job.boards.size());
  for (const nest::NestBoard& board : job.boards) {
    std::vector<BlockIds>& maps = out.emplace_back();
    for (const nest::Placement& p : board.placements) {
      if (p.part < 0 || static_cast<std::size_t>(p.part) >= job.parts.size() ||
          job.parts[static_cast<std::size_t>(p.part)].geometry == nullptr)
        return fail(NestError::input("no part " + std::to_string(p.part)));
      // Added even for a part without fills, so that the maps line up with the placements by
      // index.
      BlockIds& ids = maps.emplace_back();
      for (const std::string& name : job.parts[static_cast<std::size_t>(p.part)].geometry->fill_groups) {
        // Areas sharing a name within one placement share one id and use up one number.
        if (ids.contains(name)) continue;
        const std::string word = name.empty() ? "fill" : name;
        ids.emplace(name, word + "-" + std::to_string(++counters[word]));
      }
    }
  }
  return out;
}

NestError svg_error_message(const SvgError& error) {
  // A parse error keeps its message without a prefix.
  switch (error.kind) {
    case SvgErrorKind::InvalidArgument:
      return NestError::from_message("invalid argument: " + error.message);
    case SvgErrorKind::InvalidState:
      return NestError::from_message("invalid state: " + error.message);
    case SvgErrorKind::Parse:
      break;
  }
  return NestError::from_message(error.message);
}

namespace {

// The stamp's line, put right after the root's start tag.
std::string svg_desc_line() {
  std::string name = "lib-quessel 0.9.2";
  std::string escaped;
  // Goes character by character over the source, so the ampersand of an escape just added is not
  // escaped again.
  for (const char c : name) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  return "\n  <desc>generated by " + escaped + "</desc>";
}

// Where the stamp goes: just past the root's start tag, or npos.
std::size_t stamp_place(std::string_view svg) {
  const std::size_t root = svg.find("<svg");
  if (root == std::string_view::npos) return std::string_view::npos;
  // Searching from the root tag passes over the closing bracket of an XML declaration before it.
  const std::size_t close = svg.find('>', root);
  return close == std::string_view::npos ? std::string_view::npos : close + 1;
}

}  // namespace

std::string stamp_svg_desc(std::string_view svg) {
  const std::size_t place = stamp_place(svg);
  if (place == std::string_view::npos) return std::string(svg);
  const std::string line = svg_desc_line();
  std::string out;
  // The exact final size, so the text is built with one allocation at most.
  out.reserve(svg.size() + line.size());
  out.append(svg.substr(0, place));
  out += line;
  out.append(svg.substr(place));
  return out;
}

std::string stamp_svg_desc_moved(std::string&& svg) {
  const std::size_t place = stamp_place(svg);
  if (place != std::string_view::npos) svg.insert(place, svg_desc_line());
  // A named rvalue reference is an lvalue; the move hands its buffer on instead of copying the
  // text.
  return std::move(svg);
}

}  // namespace kolvo::exporting
