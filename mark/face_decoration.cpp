#include "mark/face_decoration.h"

#include "base/not_built.h"

namespace kolvo::mark {

Result<product::PartGeometry> decorate_face(product::PartGeometry, const geometry::Rect&,
                                            const std::vector<geometry::Rect>&, const Settings&, std::string_view,
                                            std::string_view) {
  return not_built_yet("face decoration");
}

}  // namespace kolvo::mark
