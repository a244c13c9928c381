// QR and Data Matrix (ECC 200) decals as art in module units, row 0 at the top
// (y up, top edge at y = rows), bounds (0, 0, columns, rows), no quiet zone.
// Each dark region is a filled, hole-free polygon.
//
// Memoised process-wide (1,024 entries and 64 MiB each kind): QR by payload,
// level and verbatim flag, Data Matrix by payload. Equal codes are one shared
// piece, so placement's fit memo sees one art. No lock while encoding or outlining.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "mark/art_fit.h"

namespace kolvo::mark {

inline constexpr std::string_view kDataMatrixTooLong = "payload does not fit a DataMatrix: TooMuchOrIllegalData";

// The level is read with qr_level_from_letter ("H", "M", "Q"; anything else
// L); the payload is encoded verbatim only when `qr_encoding` is exactly
// "verbatim". encode_qr's failure passes through unchanged.
Result<std::shared_ptr<const ArtPiece>> render_qr_art(std::string_view payload, std::string_view qr_level,
                                                      std::string_view qr_encoding);

// Row-major from the top, nonzero for dark; finder, clock track and region
// separators included.
struct DataMatrixSymbol {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<std::uint8_t> modules;
  bool utf8_eci = false;  // the data went behind ECI 26 as UTF-8
};

// The smallest square symbol (10 × 10 to 144 × 144). UTF-8 in (invalid as
// U+FFFD); printable Latin-1 is encoded as Latin-1 bytes, anything else as
// UTF-8 behind ECI 26. Fails with kDataMatrixTooLong when no square holds it,
// "payload does not fit a DataMatrix: " and the encoder's text otherwise.
Result<DataMatrixSymbol> encode_datamatrix(std::string_view payload);

// encode_datamatrix, outlined; its failure passes through.
Result<std::shared_ptr<const ArtPiece>> render_datamatrix_art(std::string_view payload);

// art_segment_count of the code's art, or its failure, without outlining a
// large code not in the art memo: its outline's corners are counted (a small
// one is outlined into the art memo, to be drawn without encoding again).
// Memoised apart (16,384 codes, a few bytes each besides the payload), so many
// large codes are charged once each without holding their outlines.
Result<std::size_t> qr_art_segments(std::string_view payload, std::string_view qr_level,
                                    std::string_view qr_encoding);
Result<std::size_t> datamatrix_art_segments(std::string_view payload);

// How many codes the memos have rendered, for tests.
std::uint64_t qr_art_render_count();
std::uint64_t datamatrix_art_render_count();
// How many codes the segment memos have counted, for tests.
std::uint64_t code_segment_count_renders();

}  // namespace kolvo::mark
