// Moving engraving art into a part: strokes to its score lists, filled areas to
// its fill lists, each with its own copy of a group name (its CAM block) and
// its token; plain polygons to the engraved contours without a name.
//
// The part is taken by value and handed back; on a failure it is dropped. Art
// tokens are signed with -1 for "no group"; the part keeps them as u32, so -1
// is stored as 0xFFFFFFFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "geometry/path.h"
#include "geometry/polygon.h"
#include "mark_base/art_record.h"
#include "part/part_geometry.h"

namespace kolvo::mark {

// For geometry of no glyph or art piece.
inline constexpr std::int32_t kNoArtToken = -1;

inline constexpr char kTokensNotParallel[] = "block/glyph tokens must be parallel to their geometry";

// The whole record added: strokes under `stroke_group`, plain polygons to the
// engraved contours, areas under `fill_group`. Fails when either token list is
// not parallel to its geometry (strokes are checked first). The record's lists
// are moved into the part, so a record passed as an rvalue is not copied.
Result<part::PartGeometry> add_part_art(mark_base::ArtRecord art, part::PartGeometry part,
                                           const std::string& stroke_group, const std::string& fill_group);

// Strokes under one group, one token each; fails before touching the part when
// the counts differ.
Result<part::PartGeometry> add_named_paths(part::PartGeometry part, std::vector<geometry::Path> paths,
                                              const std::string& group, std::vector<std::int32_t> tokens);

// Areas under one group, one token each; fails as add_named_paths does.
Result<part::PartGeometry> add_named_polygons(part::PartGeometry part, std::vector<geometry::Polygon> areas,
                                                 const std::string& group, std::vector<std::int32_t> tokens);

// Plain engraved contours appended; cannot fail.
part::PartGeometry append_polygons(part::PartGeometry part, std::vector<geometry::Polygon> polygons);

part::PartGeometry add_named_path(part::PartGeometry part, geometry::Path path, const std::string& group,
                                     std::int32_t token);
part::PartGeometry add_named_polygon(part::PartGeometry part, geometry::Polygon area, const std::string& group,
                                        std::int32_t token);

// Every path and area gets the token -1.
mark_base::ArtRecord art_from_lists(std::vector<geometry::Path> paths, std::vector<geometry::Polygon> polygons,
                         std::vector<geometry::Polygon> areas);

// An outline finish: every area moved to the end of the plain polygons, the
// areas and their tokens emptied; a record without areas is returned untouched.
mark_base::ArtRecord merge_polygon_lists(mark_base::ArtRecord art);

}  // namespace kolvo::mark
