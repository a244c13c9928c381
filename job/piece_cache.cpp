#include "job/piece_cache.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "base/cancellation.h"
#include "product/defined_product.h"
#include "product/product_checks.h"

namespace kolvo::job {

namespace {

using part::CutListEntry;
using part::PartGeometry;

bool is_left_out(std::string_view key, std::span<const std::string> left_out) {
  return std::find(left_out.begin(), left_out.end(), key) != left_out.end();
}

void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t value_hash(const mark_base::SettingValue& value) {
  std::size_t seed = value.value.index();
  if (const double* number = value.number_if()) {
    mix(seed, std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(*number)));
  } else if (const std::string* text = value.text_if()) {
    mix(seed, std::hash<std::string_view>{}(*text));
  } else if (const mark_base::SettingValue::List* list = value.list_if()) {
    for (const mark_base::SettingValue& element : *list) mix(seed, value_hash(element));
  }
  return seed;
}

// Numbers by their bits, as same_settings_bits compares them.
bool same_value(const mark_base::SettingValue& a, const mark_base::SettingValue& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const double* number = a.number_if())
    return std::bit_cast<std::uint64_t>(*number) == std::bit_cast<std::uint64_t>(*b.number_if());
  if (const std::string* text = a.text_if()) return *text == *b.text_if();
  const mark_base::SettingValue::List& left = *a.list_if();
  const mark_base::SettingValue::List& right = *b.list_if();
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i)
    if (!same_value(left[i], right[i])) return false;
  return true;
}

std::size_t polygon_bytes(const geometry::Polygon& polygon) {
  return sizeof(geometry::Polygon) + polygon.vertices().size() * sizeof(geometry::Point) * 3 +
         polygon.edge_arcs().size() * sizeof(geometry::EdgeArc);
}

std::size_t polygons_bytes(const std::vector<geometry::Polygon>& polygons) {
  std::size_t bytes = 0;
  for (const geometry::Polygon& polygon : polygons) bytes += polygon_bytes(polygon);
  return bytes;
}

// Roughly what a copy of the part holds; polygons also carry their computed
// caches, counted here as twice their vertices.
std::size_t part_bytes(const PartGeometry& part) {
  std::size_t bytes = sizeof(PartGeometry) + part.name.size() + polygon_bytes(part.outline) +
                      polygons_bytes(part.holes) + polygons_bytes(part.engrave_contours) +
                      polygons_bytes(part.fill_areas) + polygons_bytes(part.windows);
  for (const geometry::Path& path : part.score_paths)
    bytes += sizeof(path) + path.vertices.size() * sizeof(geometry::Point) + path.arcs.size() * sizeof(geometry::EdgeArc);
  for (const part::Pocket& pocket : part.pockets) bytes += sizeof(pocket) + polygon_bytes(pocket.region);
  bytes += part.edge_marks.size() * sizeof(part::EdgeMark) + part.tab_points.size() * sizeof(geometry::Point);
  bytes += (part.holes_groups.size() + part.fill_groups.size() + part.score_groups.size()) * sizeof(std::string);
  if (part.back) bytes += part_bytes(*part.back);
  return bytes;
}

// A kept build: each piece's geometry shared, read-only, with its quantity.
using KeptPieces = std::shared_ptr<const std::vector<part::SharedCutListEntry>>;
using PieceMemo = ProductMemo<KeptPieces>;

PieceMemo& piece_memo() {
  static PieceMemo* memo = new PieceMemo(kPieceCacheEntries, kPieceCacheBytes);  // asked for by threads up to exit
  return *memo;
}

// In every item's settings, though most builds never read them: a build that,
// watched as it runs, never reads them is kept under the rest of its settings.
// The board's size, its edge and clamping border and the spacing the nest
// leaves between parts, so that an edit of any rebuilds only the items that
// read it.
const std::vector<std::string>& board_keys() {
  static const std::vector<std::string> keys{"SHEET_W", "SHEET_L", "SHEET_EDGE_STOCK", "CLAMP_BORDER", "KEEP_STOCK"};
  return keys;
}
constexpr std::string_view kAnyBoard = "any board size and spacing";

mark_base::Settings::Map without_board_keys(mark_base::Settings::Map values) {
  for (const std::string& key : board_keys()) values.erase(key);
  return values;
}

// The build kept under these settings, or under the same settings but for the
// board's size and spacing by a build that never looked at them.
std::optional<KeptPieces> find_kept(const std::shared_ptr<const product::Product>& product,
                                    const mark_base::Settings& settings) {
  return piece_memo().find_first(product, settings.values(), {}, kAnyBoard, board_keys());
}

// A fresh build, and whether it looked at the board's size or spacing.
// Settings that come with a key watch of their own (a build within a watched
// one) are built as given and count as looking at them.
struct WatchedBuild {
  Result<std::vector<CutListEntry>> pieces;
  bool read_board_keys = true;
};

WatchedBuild build_watched(const product::Product& product, const mark_base::Settings& settings) {
  if (settings.watch() != nullptr) return {product.cut_pieces_with_tab_marks(settings), true};
  mark_base::Settings watched = settings;
  auto watch = std::make_shared<mark_base::KeyWatch>(board_keys());
  watched.set_watch(watch);
  Result<std::vector<CutListEntry>> pieces = product.cut_pieces_with_tab_marks(watched);
  return {std::move(pieces), watch->touched()};
}

// Deep copies of the kept pieces, as the build gave them.
std::vector<CutListEntry> copied_pieces(const std::vector<part::SharedCutListEntry>& kept) {
  std::vector<CutListEntry> pieces;
  pieces.reserve(kept.size());
  for (const part::SharedCutListEntry& piece : kept) pieces.push_back({piece.geometry->clone(), piece.quantity});
  return pieces;
}

std::vector<part::SharedCutListEntry> shared_pieces(std::vector<CutListEntry> built) {
  std::vector<part::SharedCutListEntry> pieces;
  pieces.reserve(built.size());
  for (CutListEntry& piece : built)
    pieces.push_back({std::make_shared<const PartGeometry>(std::move(piece.geometry)), piece.quantity});
  return pieces;
}

// The build kept, and its pieces shared with the store.
KeptPieces keep_pieces(const std::shared_ptr<const product::Product>& product, const mark_base::Settings& settings,
                       std::vector<CutListEntry> built, bool read_board_keys) {
  std::size_t bytes = 0;
  for (const CutListEntry& piece : built) bytes += part_bytes(piece.geometry);
  auto kept = std::make_shared<const std::vector<part::SharedCutListEntry>>(shared_pieces(std::move(built)));
  if (read_board_keys)
    piece_memo().keep(product, settings.values(), {}, kept, bytes);
  else
    piece_memo().keep(product, without_board_keys(settings.values()), kAnyBoard, kept, bytes);
  return kept;
}

// The builds under way, by the settings they were asked with: a thread that
// misses a build another thread is making waits for that build's outcome
// instead of making it a second time. Identical items are checked side by
// side (fifteen vented shelves opened on fifteen processors built their vents
// fifteen times, where one processor built them once).
class BuildsUnderWay {
 public:
  using Outcome = std::optional<Result<KeptPieces>>;
  struct Turn {
    bool build = false;  // the caller builds, and hands its outcome to end()
    Outcome outcome;     // else another thread's build's; none when it was cancelled
  };

  // Waits for a build of the same settings under way on another thread.
  Turn begin(const product::Product* product, const mark_base::Settings::Map& settings) {
    const std::size_t hash = product_memo_hash(product, settings, {});
    std::unique_lock lock(mutex_);
    const auto same = std::find_if(builds_.begin(), builds_.end(), [&](const Build& build) {
      return build.product == product && build.hash == hash && same_settings_bits(*build.settings, settings);
    });
    if (same == builds_.end()) {
      builds_.push_back({product, hash, &settings, std::make_shared<Slot>()});
      return {true, std::nullopt};
    }
    const std::shared_ptr<Slot> slot = same->slot;
    // A build always ends (a failure or a cancel included) and its builder
    // holds no lock while it builds, so this wait ends.
    ended_.wait(lock, [&] { return slot->done; });
    return {false, slot->outcome};
  }

  // `shared` false for a cancelled build, which those waiting do again.
  void end(const mark_base::Settings::Map& settings, const Result<KeptPieces>& outcome, bool shared) {
    {
      std::lock_guard lock(mutex_);
      const auto mine = std::find_if(builds_.begin(), builds_.end(),
                                     [&](const Build& build) { return build.settings == &settings; });
      if (shared) mine->slot->outcome = outcome;
      mine->slot->done = true;
      builds_.erase(mine);
    }
    ended_.notify_all();
  }

 private:
  struct Slot {
    bool done = false;
    Outcome outcome;
  };
  struct Build {
    const product::Product* product = nullptr;
    std::size_t hash = 0;
    const mark_base::Settings::Map* settings = nullptr;  // the builder's own, alive until end()
    std::shared_ptr<Slot> slot;
  };
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<Build> builds_;
};

BuildsUnderWay& builds_under_way() {
  static BuildsUnderWay* builds = new BuildsUnderWay();  // asked for by threads up to exit
  return *builds;
}

// The build kept, else this thread's own (kept when it succeeds), or the
// outcome of the same build made meanwhile on another thread.
Result<KeptPieces> kept_or_built(const std::shared_ptr<const product::Product>& product,
                                 const mark_base::Settings& settings) {
  for (;;) {
    if (std::optional<KeptPieces> kept = find_kept(product, settings)) return *kept;
    BuildsUnderWay::Turn turn = builds_under_way().begin(product.get(), settings.values());
    if (!turn.build) {
      if (turn.outcome) return std::move(*turn.outcome);
      continue;  // that build was cancelled: look again
    }
    Result<KeptPieces> outcome = fail(std::string("the product could not be built"));
    try {
      WatchedBuild built = build_watched(*product, settings);
      outcome = built.pieces ? Result<KeptPieces>(keep_pieces(product, settings, std::move(*built.pieces),
                                                              built.read_board_keys))
                             : Result<KeptPieces>(fail(std::move(built.pieces).error()));
    } catch (...) {
      builds_under_way().end(settings.values(), outcome, false);
      throw;
    }
    builds_under_way().end(settings.values(), outcome, !current_token_cancelled());
    return outcome;
  }
}

using WarningsMemo = ProductMemo<std::vector<std::string>>;

WarningsMemo& warnings_memo() {
  static WarningsMemo* memo = new WarningsMemo(kPieceCacheEntries * 4, std::size_t{16} << 20);
  return *memo;
}

}  // namespace

std::size_t product_memo_hash(const product::Product* product, const mark_base::Settings::Map& settings,
                              std::string_view extra, std::span<const std::string> left_out) {
  std::size_t seed = std::hash<const void*>{}(product);
  for (const auto& [key, value] : settings) {
    if (is_left_out(key, left_out)) continue;
    mix(seed, std::hash<std::string_view>{}(key));
    mix(seed, value_hash(value));
  }
  mix(seed, std::hash<std::string_view>{}(extra));
  return seed;
}

bool same_settings_bits(const mark_base::Settings::Map& a, const mark_base::Settings::Map& b,
                        std::span<const std::string> left_out) {
  if (left_out.empty() && a.size() != b.size()) return false;
  auto left = a.begin();
  auto right = b.begin();
  const auto skip = [&](auto& at, const mark_base::Settings::Map& map) {
    while (at != map.end() && is_left_out(at->first, left_out)) ++at;
  };
  for (;; ++left, ++right) {
    skip(left, a);
    skip(right, b);
    if (left == a.end() || right == b.end()) return left == a.end() && right == b.end();
    if (left->first != right->first || !same_value(left->second, right->second)) return false;
  }
}

Result<std::vector<CutListEntry>> built_product_pieces(const std::shared_ptr<const product::Product>& product,
                                                       const mark_base::Settings& settings) {
  if (product == nullptr) return fail("the item has no product");
  if (settings.read_keys() != nullptr) return product->cut_pieces_with_tab_marks(settings);
  KOLVO_TRY(const KeptPieces kept, kept_or_built(product, settings));
  return copied_pieces(*kept);
}

Result<std::vector<part::SharedCutListEntry>> shared_product_pieces(
    const std::shared_ptr<const product::Product>& product, const mark_base::Settings& settings) {
  if (product == nullptr) return fail("the item has no product");
  if (settings.read_keys() != nullptr) {
    KOLVO_TRY(std::vector<CutListEntry> built, product->cut_pieces_with_tab_marks(settings));
    return shared_pieces(std::move(built));
  }
  KOLVO_TRY(const KeptPieces kept, kept_or_built(product, settings));
  return *kept;
}

bool product_pieces_kept(const std::shared_ptr<const product::Product>& product, const mark_base::Settings& settings) {
  if (product == nullptr || settings.read_keys() != nullptr) return false;
  const mark_base::Settings::Map& values = settings.values();
  return piece_memo().holds(product, values, {}) || piece_memo().holds(product, values, kAnyBoard, board_keys());
}

Result<std::vector<std::string>> kept_product_warnings(const std::shared_ptr<const product::Product>& product,
                                                       const mark_base::Settings& settings) {
  if (product == nullptr) return fail("the item has no product");
  if (settings.read_keys() != nullptr) return product->warnings(settings);
  if (std::optional<std::vector<std::string>> kept = warnings_memo().find(product, settings.values(), {}))
    return std::move(*kept);
  // The item's check and the rebuild have most often kept the pieces these
  // warnings look at: they are read, not built a second time.
  const std::optional<KeptPieces> kept = find_kept(product, settings);
  const std::optional<std::vector<CutListEntry>> built =
      kept ? std::optional<std::vector<CutListEntry>>(copied_pieces(**kept)) : std::nullopt;
  // The catalog's products look at their pieces for the board's warnings;
  // any other product is asked as it is.
  const auto* defined = dynamic_cast<const product::DefinedProduct*>(product.get());
  Result<std::vector<std::string>> warnings = built && defined != nullptr
                                                  ? product::product_warnings(*defined, settings, &*built)
                                                  : product->warnings(settings);
  if (!warnings) return warnings;
  std::size_t bytes = sizeof(std::vector<std::string>);
  for (const std::string& warning : *warnings) bytes += sizeof(std::string) + warning.size();
  warnings_memo().keep(product, settings.values(), {}, *warnings, bytes);
  return warnings;
}

ProductMemoCounts piece_cache_counts() { return piece_memo().counts(); }

void clear_piece_cache() {
  piece_memo().clear();
  warnings_memo().clear();
}

}  // namespace kolvo::job
