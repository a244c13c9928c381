/*
 * Uses HarfBuzz to cut a fallback face down to the glyphs asked for, and to read the measurements
 * its descriptor needs. The two functions are independent: both start from the full face, and
 * neither needs the other to have run. HarfBuzz objects are released by hand, so an early return
 * added between a create and its destroy would leak.
 */
#include "guide/pdf/font_subset.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

namespace kolvo::guide {
namespace {

// The layout tables only shaping reads: a PDF places every glyph itself.
constexpr hb_tag_t kDroppedTables[] = {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                                       HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')};

// Joins two big-endian bytes and rereads them as signed: 0xFF 0x38 is 65336, which becomes -200.
std::int16_t signed_16(const char* at) {
  const auto high = static_cast<unsigned char>(at[0]);
  const auto low = static_cast<unsigned char>(at[1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

}  // namespace

Result<std::string> subset_font(const mark_base::ShapingFace& face, const std::set<std::uint16_t>& glyphs) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) return fail("the guide's fallback font could not be cut down to its glyphs");
  hb_set_t* kept = hb_subset_input_glyph_set(input);
  // Glyph 0, the missing-glyph shape, is kept even when `glyphs` is empty.
  hb_set_add(kept, 0);
  for (std::uint16_t glyph : glyphs) hb_set_add(kept, glyph);
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : kDroppedTables) hb_set_add(dropped, tag);
  // Without RETAIN_GIDS the subsetter would renumber the glyphs, and numbers already written into
  // page content would print other letters.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_face_t* subset = hb_subset_or_fail(hb_font_get_face(face.font()), input);
  // Released before the result is tested, so both outcomes free it.
  hb_subset_input_destroy(input);
  if (subset == nullptr) return fail("the guide's fallback font could not be cut down to its glyphs");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // The data belongs to the blob, so it is copied out before the blob and the face are released.
  std::string bytes(data == nullptr ? "" : std::string(data, length));
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  if (bytes.empty()) return fail("the guide's fallback font could not be cut down to its glyphs");
  return bytes;
}

FontMetrics font_metrics(const mark_base::ShapingFace& face) {
  // Turns font units into thousandths: at 2048 units per em, 1024 becomes 500.
  const double scale = 1000.0 / face.units_per_em();
  FontMetrics metrics;
  hb_blob_t* head = hb_face_reference_table(hb_font_get_face(face.font()), HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(head, &length);
  // xMin, yMin, xMax, yMax stand at bytes 36 to 43 of the head table.
  if (data != nullptr && length >= 44) {
    for (std::size_t k = 0; k < 4; ++k) metrics.bbox[k] = signed_16(data + 36 + 2 * k) * scale;
  }
  hb_blob_destroy(head);
  hb_position_t value = 0;
  // A metric the font does not supply stays 0, as does the box when the head table is too short.
  if (hb_ot_metrics_get_position(face.font(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value)) metrics.ascent = value * scale;
  if (hb_ot_metrics_get_position(face.font(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value)) metrics.descent = value * scale;
  if (hb_ot_metrics_get_position(face.font(), HB_OT_METRICS_TAG_CAP_HEIGHT, &value)) metrics.cap_height = value * scale;
  return metrics;
}

}  // namespace kolvo::guide
