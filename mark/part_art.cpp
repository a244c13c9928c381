/*
 * Appends art to the parallel lists of a part: score_paths, score_groups and score_tokens share an
 * index, as do fill_areas, fill_groups and fill_tokens, so a function that touches one set grows
 * its three lists by the same count. add_part_art splits a record over the list functions, and the
 * part travels through them by move. art_from_lists and merge_polygon_lists shape a record and
 * keep its token lists parallel to its geometry.
 */
#include "mark/part_art.h"

#include <iterator>
#include <utility>

namespace kolvo::mark {

using geometry::Path;
using geometry::Polygon;
using mark_base::ArtRecord;
using part::PartGeometry;

namespace {

// No reserve of the exact new size: a part that takes many decals one after
// another would move all it holds at each, where the vector's own growth
// moves it a few times in all.
template <class T>
void append_moved(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  // The insert leaves moved-from elements behind; clearing them makes the source list empty, which
  // merge_polygon_lists needs for its areas.
  from.clear();
  from.shrink_to_fit();
}

void append_tokens(std::vector<std::uint32_t>& to, const std::vector<std::int32_t>& tokens) {
  for (std::int32_t token : tokens) to.push_back(static_cast<std::uint32_t>(token));
}

}  // namespace

Result<PartGeometry> add_named_paths(PartGeometry part, std::vector<Path> paths, const std::string& group,
                                     std::vector<std::int32_t> tokens) {
  if (paths.size() != tokens.size()) return fail(kTokensNotParallel);
  // The groups go in before the paths because append_moved empties `paths`, and its size would
  // then be 0.
  part.score_groups.insert(part.score_groups.end(), paths.size(), group);
  append_moved(part.score_paths, paths);
  append_tokens(part.score_tokens, tokens);
  return part;
}

Result<PartGeometry> add_named_polygons(PartGeometry part, std::vector<Polygon> areas, const std::string& group,
                                        std::vector<std::int32_t> tokens) {
  if (areas.size() != tokens.size()) return fail(kTokensNotParallel);
  part.fill_groups.insert(part.fill_groups.end(), areas.size(), group);
  append_moved(part.fill_areas, areas);
  append_tokens(part.fill_tokens, tokens);
  return part;
}

PartGeometry append_polygons(PartGeometry part, std::vector<Polygon> polygons) {
  append_moved(part.engrave_contours, polygons);
  return part;
}

PartGeometry add_named_path(PartGeometry part, Path path, const std::string& group, std::int32_t token) {
  part.score_paths.push_back(std::move(path));
  part.score_groups.push_back(group);
  part.score_tokens.push_back(static_cast<std::uint32_t>(token));
  return part;
}

PartGeometry add_named_polygon(PartGeometry part, Polygon area, const std::string& group, std::int32_t token) {
  part.fill_areas.push_back(std::move(area));
  part.fill_groups.push_back(group);
  part.fill_tokens.push_back(static_cast<std::uint32_t>(token));
  return part;
}

Result<PartGeometry> add_part_art(ArtRecord art, PartGeometry part, const std::string& stroke_group,
                                  const std::string& fill_group) {
  KOLVO_TRY(part, add_named_paths(std::move(part), std::move(art.paths), stroke_group, std::move(art.path_tokens)));
  part = append_polygons(std::move(part), std::move(art.polygons));
  // Unequal area counts show only here, after the strokes and contours have gone in; the caller
  // then gets the error alone, not a half-filled part.
  return add_named_polygons(std::move(part), std::move(art.areas), fill_group, std::move(art.area_tokens));
}

ArtRecord art_from_lists(std::vector<Path> paths, std::vector<Polygon> polygons, std::vector<Polygon> areas) {
  ArtRecord art;
  // Both token lists take their lengths before the geometry is moved out of the parameters below.
  art.path_tokens.assign(paths.size(), -1);
  art.area_tokens.assign(areas.size(), -1);
  art.paths = std::move(paths);
  art.polygons = std::move(polygons);
  art.areas = std::move(areas);
  return art;
}

ArtRecord merge_polygon_lists(ArtRecord art) {
  if (art.areas.empty()) return art;
  append_moved(art.polygons, art.areas);
  // Emptied along with the areas: leftover tokens would make add_named_polygons fail, for example
  // on 0 areas against 3 tokens.
  art.area_tokens.clear();
  return art;
}

}  // namespace kolvo::mark
