/*
 * Turns a line of UTF-8 text into glyphs in the order they stand on the page, from left to right.
 * visual_runs() has ICU split the line by direction, shape_run() splits each run further by
 * script, and HarfBuzz shapes each piece with the font held by a ShapingFace. Byte offsets into
 * the original line tie the steps together, so the whole line is passed down along with each
 * range. shape_line() does all of this in one call.
 */
#include "mark_base/text_shaping.h"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>

namespace kolvo::mark_base {
namespace {

// The line as UTF-16 with, for each unit, the byte offset of its character.
struct Utf16Line {
  std::u16string units;
  // For "Zoë" this is {0, 1, 2, 4}, since the last letter takes two bytes.
  std::vector<std::size_t> byte_of;  // one more than units: the end
};

Utf16Line utf16_line(std::string_view line) {
  Utf16Line out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(line.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(line.size(), INT32_MAX));
  std::int32_t i = 0;
  while (i < length) {
    const std::size_t at = static_cast<std::size_t>(i);
    UChar32 c;
    U8_NEXT(s, i, length, c);
    // U8_NEXT gives a negative value for malformed bytes; the replacement character keeps a unit
    // in their place, so the offsets still match the line.
    if (c < 0) c = 0xFFFD;
    if (c > 0xFFFF) {
      out.units.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.units.push_back(static_cast<char16_t>(U16_TRAIL(c)));
      // Both halves of a surrogate pair point to the first byte of their character.
      out.byte_of.push_back(at);
      out.byte_of.push_back(at);
    } else {
      out.units.push_back(static_cast<char16_t>(c));
      out.byte_of.push_back(at);
    }
  }
  // The extra entry lets a run that reaches the end of the line look up its end offset.
  out.byte_of.push_back(static_cast<std::size_t>(length));
  return out;
}

// Owns the ICU object and closes it once, hence no copying. get() is null if ICU could not
// allocate it, so callers must check.
class Bidi {
 public:
  Bidi() : bidi_(ubidi_open()) {}
  ~Bidi() {
    if (bidi_ != nullptr) ubidi_close(bidi_);
  }
  Bidi(const Bidi&) = delete;
  Bidi& operator=(const Bidi&) = delete;
  UBiDi* get() const { return bidi_; }

 private:
  UBiDi* bidi_;
};

bool is_neutral_script(UScriptCode script) {
  return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN;
}

// [begin, end) of one script each, in logical order; common letters (digits,
// spaces, punctuation) and marks go with the script before them, or after
// them at the start.
std::vector<std::pair<std::size_t, std::size_t>> script_runs(std::string_view line, std::size_t begin,
                                                             std::size_t end) {
  // For "12 ab, " followed by two Cyrillic letters, the digits wait for the Latin script and the
  // comma and space stay with it, which gives [0, 7) and [7, 11).
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  UScriptCode current = USCRIPT_COMMON;
  std::size_t start = begin;
  const auto* s = reinterpret_cast<const std::uint8_t*>(line.data());
  auto i = static_cast<std::int32_t>(begin);
  const auto stop = static_cast<std::int32_t>(end);
  while (i < stop) {
    const std::size_t at = static_cast<std::size_t>(i);
    UChar32 c;
    U8_NEXT(s, i, stop, c);
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode script = c < 0 ? USCRIPT_COMMON : uscript_getScript(c, &error);
    if (U_FAILURE(error) || is_neutral_script(script)) continue;
    if (is_neutral_script(current)) {
      current = script;
    } else if (script != current) {
      runs.emplace_back(start, at);
      start = at;
      current = script;
    }
  }
  // The last piece is added unconditionally, so a range of digits alone still gives one piece.
  runs.emplace_back(start, end);
  return runs;
}

void shape_piece(const ShapingFace& face, std::string_view line, std::size_t begin, std::size_t end,
                 bool right_to_left, std::vector<ShapedGlyph>& out) {
  hb_buffer_t* buffer = hb_buffer_create();
  // Clusters are kept per character, not per base letter with its marks, and run in one direction.
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  // HarfBuzz gets the whole line with the piece marked in it, so letters beside the piece can
  // still affect joining, and cluster values are offsets into the line, not into the piece.
  hb_buffer_add_utf8(buffer, line.data(), static_cast<int>(line.size()), static_cast<unsigned>(begin),
                     static_cast<int>(end - begin));
  hb_buffer_guess_segment_properties(buffer);
  // The guess supplies script and language, but the direction must be the one the bidirectional
  // algorithm found, or the glyphs would not fit the order of the runs.
  hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Advances as the font's metrics give them, unkerned, as every text was
  // measured before shaping; joining, ligatures and mark positions apply.
  static const hb_feature_t kNoKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  hb_shape(face.font(), buffer, &kNoKerning, 1);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  for (unsigned k = 0; k < count; ++k) {
    // After shaping, the codepoint field holds a glyph index, not a character. Positions are in
    // font units, because the font keeps its default scale.
    out.push_back(ShapedGlyph{infos[k].codepoint, infos[k].cluster, static_cast<double>(positions[k].x_advance),
                              static_cast<double>(positions[k].x_offset),
                              static_cast<double>(positions[k].y_offset)});
  }
  hb_buffer_destroy(buffer);
}

}  // namespace

ShapingFace::ShapingFace(std::string_view bytes, std::shared_ptr<const void> owner, hb_font_t* font,
                         unsigned units_per_em)
    : bytes_(bytes), owner_(std::move(owner)), font_(font), units_per_em_(units_per_em) {}

// This body runs before the members are destroyed, so the font is released while owner_ still
// holds the bytes it reads.
ShapingFace::~ShapingFace() { hb_font_destroy(font_); }

// Returns null for empty or oversized input and for bytes that hold no usable font. The bytes are
// not copied, so they must outlive the face, either through owner or by the caller's care.
std::shared_ptr<const ShapingFace> ShapingFace::create(std::string_view bytes, std::shared_ptr<const void> owner) {
  if (bytes.empty() || bytes.size() > UINT_MAX) return nullptr;
  hb_blob_t* blob =
      hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  // This drops only the local reference; the face holds its own, as the font later does on the
  // face.
  hb_blob_destroy(blob);
  const unsigned glyphs = hb_face_get_glyph_count(face);
  const unsigned upem = hb_face_get_upem(face);
  // HarfBuzz reports unreadable data as a face without glyphs, not as an error.
  if (glyphs == 0 || upem == 0) {
    hb_face_destroy(face);
    return nullptr;
  }
  hb_font_t* font = hb_font_create(face);
  hb_face_destroy(face);
  hb_font_make_immutable(font);
  return std::shared_ptr<const ShapingFace>(new ShapingFace(bytes, std::move(owner), font, upem));
}

std::uint32_t ShapingFace::glyph_of(char32_t code_point) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font_, code_point, &glyph) ? glyph : 0;
}

double ShapingFace::advance_of(std::uint32_t glyph) const {
  return static_cast<double>(hb_font_get_glyph_h_advance(font_, glyph));
}

std::vector<DirectionRun> visual_runs(std::string_view line) {
  std::vector<DirectionRun> runs;
  if (line.empty()) return runs;
  const Utf16Line text = utf16_line(line);
  Bidi bidi;
  UErrorCode error = U_ZERO_ERROR;
  if (bidi.get() != nullptr && text.units.size() <= static_cast<std::size_t>(INT32_MAX)) {
    // The paragraph takes its direction from the first strong letter, and left to right if there
    // is none. ICU keeps a pointer to the units, so text must outlive the calls below.
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.units.data()),
                  static_cast<std::int32_t>(text.units.size()), UBIDI_DEFAULT_LTR, nullptr, &error);
  } else {
    error = U_MEMORY_ALLOCATION_ERROR;
  }
  const std::int32_t count = U_SUCCESS(error) ? ubidi_countRuns(bidi.get(), &error) : 0;
  if (U_FAILURE(error)) {
    // If ICU fails, the line is still returned, as a single left-to-right run.
    runs.push_back({0, line.size(), false});
    return runs;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t start = 0;
    std::int32_t length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    const auto first = static_cast<std::size_t>(start);
    const auto last = static_cast<std::size_t>(start + length);
    // In "Zoë שלום 42" the number starts at unit 9 with length 2, which maps to bytes 14 to 16.
    runs.push_back({text.byte_of[first], text.byte_of[last], direction == UBIDI_RTL});
  }
  return runs;
}

std::vector<ShapedGlyph> shape_run(const ShapingFace& face, std::string_view line, const DirectionRun& run) {
  std::vector<ShapedGlyph> glyphs;
  // HarfBuzz takes lengths as int, so a longer line gives no glyphs, as does an empty run.
  if (line.size() > static_cast<std::size_t>(INT_MAX) || run.begin >= run.end) return glyphs;
  std::vector<std::pair<std::size_t, std::size_t>> pieces = script_runs(line, run.begin, run.end);
  // Right to left, the first piece read stands rightmost.
  if (run.right_to_left) std::reverse(pieces.begin(), pieces.end());
  for (const auto& [begin, end] : pieces) shape_piece(face, line, begin, end, run.right_to_left, glyphs);
  return glyphs;
}

std::vector<ShapedGlyph> shape_line(const ShapingFace& face, std::string_view line) {
  std::vector<ShapedGlyph> glyphs;
  for (const DirectionRun& run : visual_runs(line)) {
    std::vector<ShapedGlyph> shaped = shape_run(face, line, run);
    // The runs already come leftmost first, so appending keeps the order on the page.
    glyphs.insert(glyphs.end(), shaped.begin(), shaped.end());
  }
  return glyphs;
}

// Adds up advances in font units; mark offsets do not count, and no glyphs give 0.
double shaped_width(const std::vector<ShapedGlyph>& glyphs) {
  double width = 0.0;
  for (const ShapedGlyph& glyph : glyphs) width += glyph.x_advance;
  return width;
}

}  // namespace kolvo::mark_base
