/*
 * Decodes each named PNG as a separate job of parallel_map, giving every job its own list to fill,
 * so that jobs share no output and one failure leaves the other pictures alone.
 */
#include "guide/picture_decoding.h"

#include <span>
#include <string_view>

#include "base/parallel_map.h"

namespace kolvo::guide {

Result<std::vector<Result<std::vector<GuidePdfImage>>>> decode_pictures(const std::vector<NamedPicture>& pictures) {
  std::vector<const NamedPicture*> entries;
  entries.reserve(pictures.size());
  for (const NamedPicture& entry : pictures) entries.push_back(&entry);
  return parallel_map(std::span<const NamedPicture*>(entries),
                      [](const NamedPicture*& entry) -> Result<std::vector<GuidePdfImage>> {
                        std::vector<GuidePdfImage> one;
                        // The bytes are read in place, so the pointer must not be null and the
                        // vector must outlive the call.
                        const std::vector<std::uint8_t>& png = *entry->second;
                        KOLVO_TRY_STATUS(decode_png_image(
                            one, entry->first,
                            std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
                        return one;
                      });
}

}  // namespace kolvo::guide
