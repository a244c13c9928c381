// What each of the window's caches may hold, by count of entries and by
// bytes, in one place. A cache trims its least recently used entries once it
// is over either bound; what is in use (the level the sheet shows and its
// neighbours, the outlines of the layout shown) is never trimmed, so a cache
// may stand above its bound only by what the window is showing.
#pragma once

#include <cstddef>

namespace kolvo::ui {

struct CacheBound {
  std::size_t entries = 0;
  std::size_t bytes = 0;
};

// The sheet's flattened detail levels: one per power of two of zoom. A large
// design flattens to tens of megabytes a level; the levels about the shown
// one are kept whatever their weight.
inline constexpr CacheBound kSheetLevelCacheBound{8, std::size_t{160} << 20};

// The cut outlines of hand-placed pieces, by piece id, across the layouts
// (and designs) the window has shown.
inline constexpr CacheBound kPieceOutlineCacheBound{2048, std::size_t{32} << 20};

}  // namespace kolvo::ui
