/*
 * Writes a part's data into one byte string and hashes it into a key for comparing pieces. The
 * larger writers are built from the smaller ones and end in raw or text, which append to the
 * shared bytes, so the order of calls is part of the key. Lists and strings are preceded by their
 * length, which keeps neighbouring fields from running into each other.
 */
#include "assembly/solids/piece_key.h"

#include <bit>

#include "base/siphash.h"

namespace kolvo::assembly {

// Compares by bits, not by value: 0.0 and -0.0 give different keys.
void PieceKeyWriter::number(double v) { raw(std::bit_cast<std::uint64_t>(v)); }

// Two hashes of the same bytes under different keys make up the digest. The bytes are left as they
// are.
KeyDigest PieceKeyWriter::digest() const {
  return {siphash13(bytes, 0x6b6f6c766f2d6b65ULL, 0x792d6669727374ULL),
          siphash13(bytes, 0x6b6f6c766f2d6b65ULL, 0x792d7365636f6e64ULL)};
}

void PieceKeyWriter::raw(std::uint64_t v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Without the length, "ab" then "c" would write the same bytes as "a" then "bc".
void PieceKeyWriter::text(const std::string& t) {
  raw(t.size());
  bytes += t;
}

void PieceKeyWriter::vec(const part::Vec3& v) {
  for (const double c : v) number(c);
}

void PieceKeyWriter::vec(const formats::Vec3& v) {
  number(v.x);
  number(v.y);
  number(v.z);
}

void PieceKeyWriter::point(const geometry::Point& p) {
  number(p.x);
  number(p.y);
}

void PieceKeyWriter::arcs(const std::vector<geometry::EdgeArc>& list) {
  raw(list.size());
  for (const geometry::EdgeArc& arc : list) {
    point(arc.centre);
    // Bit 0 is the direction and the kind sits above it: kind 2, clockwise, gives 5.
    raw((arc.clockwise ? 1u : 0u) | (static_cast<std::uint64_t>(arc.kind) << 1));
  }
}

void PieceKeyWriter::points(const std::vector<geometry::Point>& list) {
  raw(list.size());
  for (const geometry::Point& p : list) point(p);
}

void PieceKeyWriter::ring(const geometry::Polygon& polygon) {
  points(polygon.vertices());
  arcs(polygon.edge_arcs());
}

void PieceKeyWriter::rings(const std::vector<geometry::Polygon>& list) {
  raw(list.size());
  for (const geometry::Polygon& polygon : list) ring(polygon);
}

void PieceKeyWriter::texts(const std::vector<std::string>& list) {
  raw(list.size());
  for (const std::string& t : list) text(t);
}

// A field not written here cannot tell two pieces apart.
void PieceKeyWriter::piece(const part::PartGeometry& p) {
  text(p.name);
  ring(p.outline);
  rings(p.holes);
  texts(p.holes_groups);
  integers(p.block_tokens);
  integers(p.glyph_tokens);
  rings(p.engrave_contours);
  rings(p.fill_areas);
  texts(p.fill_groups);
  integers(p.fill_tokens);
  rings(p.windows);
  raw(p.score_paths.size());
  for (const geometry::Path& path : p.score_paths) {
    points(path.vertices);
    arcs(path.arcs);
  }
  texts(p.score_groups);
  integers(p.score_tokens);
  raw(p.pockets.size());
  for (const part::Pocket& pocket : p.pockets) {
    // Tells a missing countersink from one of 0.0, as both write 0.0 next.
    raw(pocket.countersink ? 1 : 0);
    number(pocket.countersink.value_or(0.0));
    ring(pocket.region);
    number(pocket.depth);
    raw((pocket.from_front ? 1u : 0u) | (pocket.second_flag ? 2u : 0u));
  }
  raw(p.edge_marks.size());
  for (const part::EdgeMark& mark : p.edge_marks) {
    point(mark.from);
    point(mark.to);
    raw((mark.tab ? 1u : 0u) | (mark.scale ? 2u : 0u));
  }
  points(p.tab_points);
  number(p.thickness);
  number(p.press);
  raw((p.cut ? 1u : 0u) | (static_cast<std::uint64_t>(p.orientation) << 1));
  raw(p.back ? 1 : 0);
  // Recurses until a piece has no back.
  if (p.back) piece(*p.back);
}

}  // namespace kolvo::assembly
