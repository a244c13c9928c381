#include "mark_base/dejavu_fonts.h"

#include <cassert>
#include <memory>

namespace kolvo::mark_base {
namespace {

// One string literal of the whole file each; its terminating NUL is not the font's.
constexpr char kSans[] =
#include "mark_base/dejavu_sans_bytes.inc"
    ;
constexpr char kBold[] =
#include "mark_base/dejavu_bold_bytes.inc"
    ;

std::shared_ptr<const ShapingFace> face_of(std::string_view bytes) {
  std::shared_ptr<const ShapingFace> face = ShapingFace::create(bytes);
  assert(face != nullptr && "a built-in DejaVu font does not open");
  return face;
}

}  // namespace

std::string_view dejavu_sans_bytes() { return {kSans, sizeof kSans - 1}; }
std::string_view dejavu_sans_bold_bytes() { return {kBold, sizeof kBold - 1}; }

const ShapingFace& dejavu_sans_face() {
  static const std::shared_ptr<const ShapingFace> face = face_of(dejavu_sans_bytes());
  return *face;
}

const ShapingFace& dejavu_sans_bold_face() {
  static const std::shared_ptr<const ShapingFace> face = face_of(dejavu_sans_bold_bytes());
  return *face;
}

}  // namespace kolvo::mark_base
