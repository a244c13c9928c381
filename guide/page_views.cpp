/*
 * Turns a guide's views into pictures by settling which parts to show, from which direction and in
 * what frame, and then drawing them. view_scene makes these choices for one view, and both
 * renderers go through it, so a single PNG and the picture in the PDF show the same scene. Poses
 * of one step share a centre and a radius, which keeps their pictures at one scale.
 * render_guide_views draws each file name once, in parallel, and can reuse pictures and meshes
 * through a memo that the caller owns.
 */
#include "guide/page_views.h"

#include <cmath>
#include <optional>
#include <set>

#include "assembly/bent_parts.h"
#include "assembly/render/view_png.h"
#include "base/cancellation.h"
#include "base/parallel_map.h"
#include "guide/pictures.h"

namespace kolvo::guide {
namespace {

using assembly::Point3;

// Scales a direction to length 1, so {0, 3, 4} becomes {0, 0.6, 0.8}. Written as a negated test,
// the check also catches NaN, and such a direction or a zero one comes back unchanged with no
// division.
Point3 unit(const std::array<double, 3>& d) {
  const double n = std::hypot(d[0], d[1], d[2]);
  if (!(n > 0)) return {d[0], d[1], d[2]};
  return {d[0] / n, d[1] / n, d[2] / n};
}

// Takes the centre of the box around all boxes, not the mean of their centres: spans of 0 to 10
// and 8 to 40 give 20, not 14.5. No boxes give the origin.
Point3 box_centre(const std::vector<part::Bounds3>& boxes) {
  if (boxes.empty()) return {0, 0, 0};
  part::Bounds3 all = boxes.front();
  for (const part::Bounds3& b : boxes) {
    for (int k = 0; k < 3; ++k) {
      all.min[k] = std::fmin(all.min[k], b.min[k]);
      all.max[k] = std::fmax(all.max[k], b.max[k]);
    }
  }
  return {(all.min[0] + all.max[0]) / 2, (all.min[1] + all.max[1]) / 2, (all.min[2] + all.max[2]) / 2};
}

// Finds how far the boxes reach from the centre along the view's right and up axes. The result
// never falls below the radius passed in, so calls can be chained to cover several directions.
double reach_of(const std::vector<part::Bounds3>& boxes, const Point3& centre, const Point3& direction,
                double radius) {
  const assembly::ViewBasis basis = assembly::view_basis(direction);
  for (const part::Bounds3& b : boxes) {
    // Each bit of the corner number picks min or max on one axis: corner 5 is binary 101, so max
    // x, min y and max z.
    for (int corner = 0; corner < 8; ++corner) {
      const Point3 c{(corner & 1) ? b.max[0] : b.min[0], (corner & 2) ? b.max[1] : b.min[1],
                     (corner & 4) ? b.max[2] : b.min[2]};
      const Point3 d = c - centre;
      // Takes the larger of the two axes and not the diagonal, since the picture has to hold each
      // axis separately.
      radius = std::fmax(radius, std::fmax(std::fabs(formats::dot(basis.right, d)),
                                           std::fabs(formats::dot(basis.up, d))));
    }
  }
  return radius;
}

std::vector<part::Bounds3> boxes_of(std::span<const PlacedPart> parts) {
  std::vector<part::Bounds3> out;
  out.reserve(parts.size());
  for (const PlacedPart& p : parts) out.push_back(part::placed_part_bounds_3d(p));
  return out;
}

// Parts are cloned when nothing bends, so the caller owns the result either way and may move from
// it.
Result<std::vector<PlacedPart>> posed_parts(const AssemblyPose& pose) {
  if (pose.members.empty()) return part::clone_placed_parts(pose.parts);
  const std::vector<assembly::MemberBend> bends = assembly::distinct_member_bends(pose.members);
  return assembly::bend_placed_parts(pose.parts, bends);
}

// The picture is shared and constant, so the memo and the guide's images can hold the same one.
// Without a store, solids is null.
Result<std::shared_ptr<const GuidePdfImage>> drawn_picture(const PictureScene& scene,
                                                           assembly::SolidStore* solids) {
  auto image = assembly::draw_view_image(scene.parts, scene.direction, scene.frame, solids);
  if (!image) return fail(image.error().text());
  return std::make_shared<const GuidePdfImage>(pdf_image_of_pixels(
      image->pixels.data(), static_cast<std::uint32_t>(image->width), static_cast<std::uint32_t>(image->height)));
}

}  // namespace

// The pointer belongs to the entries, so it is good only while they keep the picture; an unknown
// name gives null.
const GuidePdfImage* GuideViewImages::find(std::string_view file_name) const {
  for (const auto& [name, picture] : entries) {
    if (name == file_name) return picture.get();
  }
  return nullptr;
}

assembly::ViewFrame one_direction_frame(std::span<const PlacedPart> parts, const Point3& direction,
                                        std::uint64_t side) {
  const std::vector<part::Bounds3> boxes = boxes_of(parts);
  const Point3 centre = box_centre(boxes);
  // The floor of 1.0 keeps the frame from shrinking to nothing when there are no parts.
  return assembly::ViewFrame{centre, reach_of(boxes, centre, direction, 1.0), side};
}

std::vector<PlacedPart> shown_parts(std::span<const PlacedPart> parts, const NameSet& shown) {
  std::vector<PlacedPart> out;
  for (const PlacedPart& p : parts) {
    // A part counts under its name up to "~free", so "lid~free1" is shown when the set holds
    // "lid".
    const std::size_t free = p.name.find("~free");
    if (shown.contains(free == std::string::npos ? p.name : p.name.substr(0, free))) out.push_back(p);
  }
  return out;
}

Result<PictureScene> view_scene(const GuideDocument& document, const GuideView& view, std::uint64_t side) {
  const GuideAssembly& assembly = document.assembly;
  switch (view.kind) {
    case GuideViewKind::Layout:
    case GuideViewKind::Assembled: {
      const bool layout = view.kind == GuideViewKind::Layout;
      const auto& parts = layout ? assembly.laid_out : assembly.assembled;
      if (!parts) return fail(view.file_name + ": nothing to draw");
      // The laid-out view has a fixed direction. The assembled one's index wraps around, so a
      // number past the end of the list still picks a direction.
      const Point3 direction =
          layout ? unit(kViewDirections[0]) : unit(kViewDirections[assembly.view_direction % kViewDirections.size()]);
      const assembly::ViewFrame frame = one_direction_frame(*parts, direction, side);
      return PictureScene{part::clone_placed_parts(*parts), direction, frame};
    }
    case GuideViewKind::Pose:
      break;
  }
  const std::size_t k = view.pose;
  if (k >= assembly.poses.size()) return fail(view.file_name + ": no pose " + std::to_string(k));
  const AssemblyPose& pose = assembly.poses[k];
  std::vector<part::Bounds3> boxes;
  std::vector<Point3> directions;
  std::vector<PlacedPart> own;
  Point3 own_direction = unit(kViewDirections[0]);
  for (std::size_t j = 0; j < assembly.poses.size(); ++j) {
    // A pose without a step is framed alone; without that test, all poses that have no step would
    // match each other and share a frame.
    const bool member = j == k || (pose.step && assembly.poses[j].step == pose.step);
    if (!member) continue;
    KOLVO_TRY(std::vector<PlacedPart> posed, posed_parts(assembly.poses[j]));
    // The other poses of the step are filtered by this view's parts too, since only their boxes
    // count towards the frame.
    std::vector<PlacedPart> shown = shown_parts(posed, view.shown_parts);
    for (const part::Bounds3& b : boxes_of(shown)) boxes.push_back(b);
    const Point3 direction = unit(pose_view_direction(assembly.poses, j).value_or(kViewDirections[0]));
    directions.push_back(direction);
    if (j == k) {
      // The boxes were taken from these parts above, so they can be moved out now.
      own = std::move(shown);
      own_direction = direction;
    }
  }
  const Point3 centre = box_centre(boxes);
  double radius = 1.0;
  // This needs a second pass because the centre is known only once all boxes are gathered. Every
  // direction is measured against every box, and the radius grows to the largest reach.
  for (const Point3& d : directions) radius = reach_of(boxes, centre, d, radius);
  return PictureScene{std::move(own), own_direction, assembly::ViewFrame{centre, radius, side}};
}

Result<std::pair<std::string, std::vector<std::uint8_t>>> render_view_png(const GuideDocument& document,
                                                                         const GuideView& view, std::uint64_t side) {
  KOLVO_TRY(const PictureScene scene, view_scene(document, view, side));
  auto image = assembly::draw_view_image(scene.parts, scene.direction, scene.frame);
  if (!image) return fail(image.error().text());
  auto png = assembly::encode_view_png(*image);
  if (!png) return fail(png.error().text());
  return std::pair{view.file_name, std::move(*png)};
}

Result<GuideViewImages> render_guide_views(const GuideDocument& document, GuidePictureMemo* memo) {
  std::vector<const GuideView*> kept;
  std::set<std::string> names;
  for (const GuideView& view : document.all_views()) {
    // The first view with a given file name wins, and later ones with that name are not drawn.
    if (names.insert(view.file_name).second) kept.push_back(&view);
  }
  GuideViewImages images;
  if (kept.empty()) return images;
  // The guide's meshes, held while its pictures are drawn and let go with it.
  std::optional<assembly::SolidStore> guide_solids;
  // Built on top of the memo's meshes and declared outside the parallel work, so it outlives every
  // drawing that uses it. It stays empty without a memo, and that case returns before the store is
  // read.
  if (memo != nullptr) guide_solids.emplace(&memo->solids());
  using Entry = std::pair<std::string, std::shared_ptr<const GuidePdfImage>>;
  KOLVO_TRY(auto results,
            parallel_map(std::span<const GuideView*>(kept), [&](const GuideView*& view) -> Result<Entry> {
              // Checked as each view starts, so a cancelled job begins no further pictures.
              if (current_token_cancelled()) return fail(std::string(kCancelledText));
              KOLVO_TRY(const PictureScene scene, view_scene(document, *view, kGuidePictureSide));
              if (memo == nullptr) {
                KOLVO_TRY(auto picture, drawn_picture(scene, nullptr));
                return Entry{view->file_name, std::move(picture)};
              }
              KOLVO_TRY(auto picture, memo->get_or_draw(scene, [&] { return drawn_picture(scene, &*guide_solids); }));
              return Entry{view->file_name, std::move(picture)};
            }));
  for (auto& result : results) {
    // One failed view fails the whole set, and the pictures already drawn are not returned.
    if (!result) return fail(result.error());
    images.entries.push_back(std::move(*result));
  }
  return images;
}

}  // namespace kolvo::guide
