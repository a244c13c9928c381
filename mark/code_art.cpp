#include "mark/code_art.h"

#include <zint.h>

#include <functional>
#include <utility>

#include "base/memo_bounds.h"
#include "base/unicode.h"
#include "mark_base/qr_level.h"
#include "mark/memo_cache.h"
#include "mark/module_outline.h"
#include "mark/qr/qr_code.h"
#include "mark/qr/qr_modules.h"

namespace kolvo::mark {
namespace {

using SharedPiece = std::shared_ptr<const ArtPiece>;
using mark_base::QrLevel;
using mark_base::art_record_bytes;
using mark_base::art_segment_count;
using mark_base::qr_level_from_letter;

constexpr int kUtf8Eci = 26;

struct QrArtKey {
  std::string payload;
  QrLevel level;
  bool verbatim;

  friend bool operator==(const QrArtKey&, const QrArtKey&) = default;
};

struct QrArtKeyHash {
  std::size_t operator()(const QrArtKey& key) const {
    std::size_t seed = std::hash<std::string>{}(key.payload);
    seed = hash_combine(seed, static_cast<std::size_t>(key.level));
    return hash_combine(seed, key.verbatim ? 1 : 0);
  }
};

// The caches hold the outliner's shared pieces themselves, so every holder
// of a code sees one object. An open draws each of a part's codes up to three
// times (its check, the item's admission, the first build), so the caches
// hold a design's codes (base/memo_bounds.h), of a few kilobytes' outline
// each; their bytes bound keeps a design of large codes (a version 40 code
// outlines to some hundreds of kilobytes) from holding more than a few
// hundred of them.
constexpr std::size_t kCodeMemoEntries = kItemMemoEntries;
constexpr std::size_t kCodeMemoBytes = std::size_t{64} << 20;

std::size_t piece_bytes(const SharedPiece& piece) {
  return sizeof(ArtPiece) + (piece ? art_record_bytes(piece->geometry()) : 0);
}

MemoCache<QrArtKey, SharedPiece, QrArtKeyHash>& qr_cache() {
  static MemoCache<QrArtKey, SharedPiece, QrArtKeyHash> cache(
      kCodeMemoEntries, kCodeMemoBytes, piece_bytes, [](const QrArtKey& key) { return key.payload.size(); });
  return cache;
}

MemoCache<std::string, SharedPiece>& datamatrix_cache() {
  static MemoCache<std::string, SharedPiece> cache(kCodeMemoEntries, kCodeMemoBytes, piece_bytes,
                                                   [](const std::string& payload) { return payload.size(); });
  return cache;
}

// A code of at most this many modules (a QR code to version 11, a Data
// Matrix to 64 × 64) is outlined into its art's memo when it is counted: its
// outline is a few tens of kilobytes, most such codes pass the budget and
// are drawn, and so each is encoded once. A larger one is counted alone.
constexpr std::size_t kOutlinedWhenCounted = 4096;

// The counts keep their payloads, so they are bounded in bytes as well.
constexpr std::size_t kCountMemoEntries = 16384;
constexpr std::size_t kCountMemoBytes = std::size_t{48} << 20;

MemoCache<QrArtKey, std::size_t, QrArtKeyHash>& qr_count_cache() {
  static MemoCache<QrArtKey, std::size_t, QrArtKeyHash> cache(
      kCountMemoEntries, kCountMemoBytes, [](std::size_t) { return sizeof(std::size_t); },
      [](const QrArtKey& key) { return sizeof(QrArtKey) + key.payload.size(); });
  return cache;
}

MemoCache<std::string, std::size_t>& datamatrix_count_cache() {
  static MemoCache<std::string, std::size_t> cache(
      kCountMemoEntries, kCountMemoBytes, [](std::size_t) { return sizeof(std::size_t); },
      [](const std::string& payload) { return sizeof(std::string) + payload.size(); });
  return cache;
}

bool printable_latin1(char32_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF); }

class ZintSymbol {
 public:
  ZintSymbol() : symbol_(ZBarcode_Create()) {}
  ZintSymbol(const ZintSymbol&) = delete;
  ZintSymbol& operator=(const ZintSymbol&) = delete;
  ~ZintSymbol() { ZBarcode_Delete(symbol_); }
  zint_symbol* get() const { return symbol_; }

 private:
  zint_symbol* symbol_;
};

}  // namespace

Result<std::shared_ptr<const ArtPiece>> render_qr_art(std::string_view payload, std::string_view qr_level,
                                                      std::string_view qr_encoding) {
  QrArtKey key{std::string(payload), qr_level_from_letter(qr_level), qr_encoding == "verbatim"};
  auto piece = qr_cache().get_or_render(key, [&]() -> Result<SharedPiece> {
    auto symbol = encode_qr(payload, key.verbatim, key.level);
    if (!symbol) return fail(symbol.error());
    return module_matrix_art(QrSymbolModules(*symbol));
  });
  if (!piece) return fail(piece.error());
  return **piece;
}

Result<DataMatrixSymbol> encode_datamatrix(std::string_view payload) {
  const std::u32string code_points = unicode::decode_utf8(payload);
  bool latin1 = true;
  for (char32_t c : code_points) latin1 = latin1 && printable_latin1(c);
  std::string data;
  if (latin1) {
    for (char32_t c : code_points) data.push_back(static_cast<char>(static_cast<unsigned char>(c)));
  } else {
    for (char32_t c : code_points) unicode::append_utf8(data, c);
  }

  ZintSymbol holder;
  zint_symbol* symbol = holder.get();
  if (symbol == nullptr) return fail("payload does not fit a DataMatrix: the encoder could not start");
  symbol->symbology = BARCODE_DATAMATRIX;
  symbol->option_3 = DM_SQUARE;
  symbol->input_mode = DATA_MODE;
  if (!latin1) symbol->eci = kUtf8Eci;
  if (data.size() > static_cast<std::size_t>(INT32_MAX)) return fail(std::string(kDataMatrixTooLong));
  const int status =
      ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  if (status == ZINT_ERROR_TOO_LONG) return fail(std::string(kDataMatrixTooLong));
  if (status >= ZINT_ERROR) return fail("payload does not fit a DataMatrix: " + std::string(symbol->errtxt));
  if (symbol->rows < 1 || symbol->width < 1 || symbol->rows > 200 || symbol->width > 144 * 8) {
    return fail("payload does not fit a DataMatrix: the encoder gave no symbol");
  }

  DataMatrixSymbol out;
  out.rows = static_cast<std::size_t>(symbol->rows);
  out.columns = static_cast<std::size_t>(symbol->width);
  out.utf8_eci = !latin1;
  out.modules.reserve(out.rows * out.columns);
  for (std::size_t row = 0; row < out.rows; ++row) {
    for (std::size_t column = 0; column < out.columns; ++column) {
      // zint packs each row's modules as bits, the lowest bit first.
      out.modules.push_back((symbol->encoded_data[row][column >> 3] >> (column & 7)) & 1);
    }
  }
  return out;
}

Result<std::shared_ptr<const ArtPiece>> render_datamatrix_art(std::string_view payload) {
  auto piece = datamatrix_cache().get_or_render(std::string(payload), [&]() -> Result<SharedPiece> {
    auto symbol = encode_datamatrix(payload);
    if (!symbol) return fail(symbol.error());
    return module_matrix_art(ModuleBitmap(symbol->rows, symbol->columns, std::move(symbol->modules)));
  });
  if (!piece) return fail(piece.error());
  return **piece;
}

Result<std::size_t> qr_art_segments(std::string_view payload, std::string_view qr_level,
                                    std::string_view qr_encoding) {
  QrArtKey key{std::string(payload), qr_level_from_letter(qr_level), qr_encoding == "verbatim"};
  if (auto drawn = qr_cache().find(key)) return art_segment_count((*drawn)->geometry());
  auto count = qr_count_cache().get_or_render(key, [&]() -> Result<std::size_t> {
    auto symbol = encode_qr(payload, key.verbatim, key.level);
    if (!symbol) return fail(symbol.error());
    const auto side = static_cast<std::size_t>(symbol->size());
    if (side * side <= kOutlinedWhenCounted) {
      KOLVO_TRY(auto piece, qr_cache().get_or_render(key, [&]() -> Result<SharedPiece> {
                  return module_matrix_art(QrSymbolModules(*symbol));
                }));
      return art_segment_count((*piece)->geometry());
    }
    return count_module_segments(symbol->modules(), side, side);
  });
  if (!count) return fail(count.error());
  return **count;
}

Result<std::size_t> datamatrix_art_segments(std::string_view payload) {
  const std::string key(payload);
  if (auto drawn = datamatrix_cache().find(key)) return art_segment_count((*drawn)->geometry());
  auto count = datamatrix_count_cache().get_or_render(key, [&]() -> Result<std::size_t> {
    auto symbol = encode_datamatrix(payload);
    if (!symbol) return fail(symbol.error());
    if (symbol->rows * symbol->columns <= kOutlinedWhenCounted) {
      KOLVO_TRY(auto piece, datamatrix_cache().get_or_render(key, [&]() -> Result<SharedPiece> {
                  return module_matrix_art(ModuleBitmap(symbol->rows, symbol->columns, std::move(symbol->modules)));
                }));
      return art_segment_count((*piece)->geometry());
    }
    return count_module_segments(symbol->modules, symbol->rows, symbol->columns);
  });
  if (!count) return fail(count.error());
  return **count;
}

std::uint64_t code_segment_count_renders() {
  return qr_count_cache().render_count() + datamatrix_count_cache().render_count();
}

std::uint64_t qr_art_render_count() { return qr_cache().render_count(); }
std::uint64_t datamatrix_art_render_count() { return datamatrix_cache().render_count(); }

}  // namespace kolvo::mark
