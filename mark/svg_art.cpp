/*
 * Turns SVG markup into one piece of engraving art. The text is size-checked and read into shapes,
 * each path is closed into a ring and mirrored to y up, and the rings are sorted into fills and
 * outlines while one bounding box grows round them. That work sits behind a process-wide memo
 * keyed by the whole text, which the release functions trim. Artwork from a file joins the same
 * path once its text is read, so both entry points share pieces. A failure at any step ends the
 * parse and is returned as a message.
 */
#include "mark/svg_art.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "base/xml/checked_file.h"
#include "mark/decal_art.h"
#include "mark/memo_cache.h"
#include "mark/part_art.h"
#include "mark/svg_art_matrix.h"

namespace kolvo::mark {
namespace {

using geometry::EdgeArc;
using geometry::Point;
using geometry::Polygon;
using mark_base::Affine;
using mark_base::ArtRecord;
using mark_base::art_record_bytes;
using mark_base::transform_polygon;

// Built on first use and shared by the functions below. The two lambdas price an entry: the piece
// with its geometry, and the key's capacity, since the memo keeps each text too.
MemoCache<std::string, ArtPiece>& svg_memo() {
  static MemoCache<std::string, ArtPiece> memo(
      64, kSvgMemoBytes, [](const ArtPiece& piece) { return sizeof piece + art_record_bytes(piece.geometry()); },
      [](const std::string& text) { return text.capacity(); });
  return memo;
}

std::string unsupported_message(const std::vector<formats::UnsupportedElement>& elements) {
  std::string message = "SVG artwork contains unsupported ";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) message += ", ";
    message += '<';
    message += elements[i].name;
    if (elements[i].own_label) {
      message += " id=\"";
      message += *elements[i].own_label;
      message += '"';
    }
    message += '>';
  }
  message += "; convert text to paths, and embed or trace images and used symbols, before importing";
  return message;
}

// The shape's outline as a closed ring (its last vertex joined to its first),
// or nothing for a ring too small to be one.
Result<std::optional<Polygon>> ring_of(const geometry::Path& path) {
  std::vector<Point> vertices = path.vertices;
  // A path may repeat its first point at the end. The ring closes itself, so the repeat would
  // leave an edge of no length: a square given as five points becomes four.
  if (vertices.size() >= 2 && std::abs(vertices.back().x - vertices.front().x) < 1e-9 &&
      std::abs(vertices.back().y - vertices.front().y) < 1e-9) {
    vertices.pop_back();
  }
  std::vector<EdgeArc> edges;
  bool any_arc = false;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Edge i leaves vertex i and the last one returns to vertex 0. Edges beyond the end of the
    // path's arc list are taken as straight.
    edges.push_back(i < path.arcs.size() ? path.arcs[i] : EdgeArc::straight());
    any_arc = any_arc || edges.back().is_arc();
  }
  if (!any_arc) {
    if (vertices.size() < 3) return std::optional<Polygon>{};
    auto ring = Polygon::create(std::move(vertices));
    if (!ring) return fail(ring.error().text());
    return std::optional<Polygon>{std::move(*ring)};
  }
  // Two vertices are enough once an edge is curved: two half circles make a full disc, while two
  // straight edges enclose nothing.
  if (vertices.size() < 2) return std::optional<Polygon>{};
  auto ring = Polygon::with_arcs(std::move(vertices), std::move(edges));
  if (!ring) return fail(ring.error().text());
  return std::optional<Polygon>{std::move(*ring)};
}

// Comparisons that pass over a value that is not a number.
void widen(geometry::Rect& box, const geometry::Rect& more) {
  box.min_x = std::fmin(box.min_x, more.min_x);
  box.min_y = std::fmin(box.min_y, more.min_y);
  box.max_x = std::fmax(box.max_x, more.max_x);
  box.max_y = std::fmax(box.max_y, more.max_y);
}

Result<ArtPiece> render_svg_art(std::string_view text) {
  if (text.size() > kSvgArtMaxBytes) {
    return fail("SVG artwork of " + std::to_string(text.size()) + " bytes is more than the " +
                std::to_string(kSvgArtMaxBytes) + " bytes one artwork may have");
  }
  // The read stops at the cap: entities can make a small file far more path
  // data than an artwork may have, and reading all of it costs seconds.
  auto shapes = formats::read_svg_shapes(text, kSvgArtMaxSegments);
  // The reader's failures are told apart by message text, so these two checks have to come before
  // the general one, which would report a cancelled read as a parse error.
  if (!shapes && shapes.error().message == formats::kSvgReadCancelledText) return fail(std::string(kArtCancelledText));
  if (!shapes && shapes.error().message == formats::kSvgVertexCapText) {
    return fail("SVG artwork has more than " + std::to_string(kSvgArtMaxSegments) +
                " segments, the most one artwork may have; simplify it before importing");
  }
  if (!shapes) return fail("cannot parse SVG artwork: " + shapes.error().message);
  // One unsupported element refuses the whole artwork, so no logo is engraved with parts missing.
  if (!shapes->unsupported.empty()) return fail(unsupported_message(shapes->unsupported));

  // SVG keeps y pointing down; art has it up.
  const Affine flip = affine_from_svg({1, 0, 0, -1, 0, 0});
  std::vector<Polygon> outlines;
  std::vector<Polygon> fills;
  // Starts inside out, so the first ring sets all four sides.
  geometry::Rect bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const formats::SvgShape& shape : shapes->shapes) {
    KOLVO_TRY(std::optional<Polygon> ring, ring_of(shape.path));
    if (!ring) continue;
    KOLVO_TRY(Polygon flipped, transform_polygon(*ring, flip));
    widen(bounds, flipped.bounds());
    (fill_is_visible(&shape.properties) ? fills : outlines).push_back(std::move(flipped));
  }
  const bool none = outlines.empty() && fills.empty();
  // Written as "not greater" so that an extent that is not a number also counts as flat. Such art
  // succeeds as an empty piece with a zero box.
  if (none || !(bounds.max_x - bounds.min_x > 1e-9) || !(bounds.max_y - bounds.min_y > 1e-9)) {
    return ArtPiece(ArtRecord{}, geometry::Rect{0, 0, 0, 0}, true);
  }
  return ArtPiece(art_from_lists({}, std::move(outlines), std::move(fills)), bounds, true);
}

}  // namespace

// A missing fill counts as visible because SVG fills shapes by default. " None " is trimmed and
// lowered to "none", so it hides the fill.
bool fill_is_visible(const formats::SvgProperties* properties) {
  if (properties == nullptr) return true;
  const auto fill = properties->find("fill");
  if (fill == properties->end()) return true;
  const std::string value = unicode::to_lower(unicode::trim_white_space(fill->second));
  return value != "none" && value != "transparent";
}

void release_svg_memo_unused_since(std::uint64_t time) { svg_memo().drop_unused_since(time); }
std::size_t svg_memo_bytes() { return svg_memo().bytes(); }

void release_svg_memo_of(std::string_view text) {
  svg_memo().drop_if([&](const std::string& key, const ArtPiece&) { return key == text; });
}

// The key is a copy because the memo outlives the caller's view; rendering reads the view itself.
Result<std::shared_ptr<const ArtPiece>> parse_svg_art(std::string_view text) {
  return svg_memo().get_or_render(std::string(text), [&] { return render_svg_art(text); });
}

// The file is read on each call and the memo is keyed by its contents, not its path: an edited
// file is parsed afresh, and equal files share a piece.
Result<std::shared_ptr<const ArtPiece>> read_svg_artwork(std::string_view path) {
  auto text = read_checked_file(path, CheckedFileKind::Svg);
  if (!text) return fail("cannot read SVG artwork: " + text.error().message);
  return parse_svg_art(*text);
}

}  // namespace kolvo::mark
