// The product's pieces with their joint tab marks under one item's settings,
// built once and kept (job/product_memo.h): the admission check, the decal
// check and every rebuild ask for the same builds, and rebuilding untouched
// items took most of an edit's time. Only successes are kept. Settings with a
// read-key record are built every time, since the record must see each key
// read. A build that never read the board's size, edge, clamping border or
// spacing (SHEET_W, SHEET_L, SHEET_EDGE_STOCK, CLAMP_BORDER, KEEP_STOCK) is
// kept for every board and spacing, so an edit of them rebuilds only the
// items that read them.
#pragma once

#include <cstddef>
#include <string>
#include <memory>
#include <vector>

#include "base/memo_bounds.h"
#include "base/result.h"
#include "job/product_memo.h"
#include "mark_base/settings.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"
#include "product/product.h"

namespace kolvo::job {

// The product's cut_pieces_with_tab_marks(settings), from the store when it
// holds that build.
Result<std::vector<part::CutListEntry>> built_product_pieces(const std::shared_ptr<const product::Product>& product,
                                                                const mark_base::Settings& settings);

// Each geometry shared with the store instead of copied (never to be changed).
Result<std::vector<part::SharedCutListEntry>> shared_product_pieces(
    const std::shared_ptr<const product::Product>& product, const mark_base::Settings& settings);

// Whether the store holds the product's pieces under these settings (never
// for settings that record their reads, which are built every time).
bool product_pieces_kept(const std::shared_ptr<const product::Product>& product, const mark_base::Settings& settings);

// Kept likewise in a store of their own: warnings may build the pieces, and
// every nest asks for every item's. A catalog product whose pieces are in the
// piece store reads those instead of building them again.
Result<std::vector<std::string>> kept_product_warnings(const std::shared_ptr<const product::Product>& product,
                                                       const mark_base::Settings& settings);

// Hits are builds served from the store, misses builds made.
ProductMemoCounts piece_cache_counts();
// Drops every kept build and kept warnings (the counts too).
void clear_piece_cache();

// The store's bounds (base/memo_bounds.h says why the entries are so many).
inline constexpr std::size_t kPieceCacheEntries = kItemMemoEntries;
inline constexpr std::size_t kPieceCacheBytes = std::size_t{256} << 20;

}  // namespace kolvo::job
