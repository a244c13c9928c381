// The window's cache bounds in one place. A cache over either bound trims
// least recently used entries; what is in use (the shown level and its
// neighbours, the shown layout's outlines) never is, so a cache exceeds its
// bound only by what the window shows.
#pragma once

#include <cstddef>

namespace kolvo::ui {

struct CacheBound {
  std::size_t entries = 0;
  std::size_t bytes = 0;
};

// Flattened levels, one per power of two of zoom. A large design flattens to
// tens of megabytes a level; those about the shown one stay whatever they
// weigh.
inline constexpr CacheBound kSheetLevelCacheBound{8, std::size_t{160} << 20};

// Hand-placed pieces' outlines, across every layout and design shown.
inline constexpr CacheBound kPieceOutlineCacheBound{2048, std::size_t{32} << 20};

}  // namespace kolvo::ui
