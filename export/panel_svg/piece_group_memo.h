// The piece and skeleton groups of a sheet view's last document, so that after
// an edit only the groups of the pieces it moved or changed, and of their
// boards, are written again. A group's text follows from its key alone, so a
// group found under an equal key is the group the writer would write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "export/boards/board_layers.h"
#include "job/fill_styles.h"
#include "part/part_geometry.h"

namespace kolvo::exporting {

struct PieceGroupKey {
  // Held, so that the address cannot be reused by another part while the
  // group is kept; a geometry is never changed once made.
  std::shared_ptr<const part::PartGeometry> geometry;
  std::string item;
  job::JobItemRecord fill_styles;  // the item's, copied (none: the default record)
  double x = 0;                    // the piece's placed corner on the page, before the flip
  double y = 0;
  std::uint32_t turns = 0;
  std::int64_t part = 0;
  double flip_y = 0;
  bool collision = false;
  BlockIds block_ids;

  auto tied() const {
    return std::tie(geometry, item, fill_styles.blocks, fill_styles.default_style, x, y, turns, part, flip_y, collision,
                    block_ids);
  }
  friend bool operator<(const PieceGroupKey& a, const PieceGroupKey& b) { return a.tied() < b.tied(); }
};

// The web left round a board's pieces follows from their geometries and
// placements and the board's place alone.
struct SkeletonGroupKey {
  struct Piece {
    std::shared_ptr<const part::PartGeometry> geometry;  // held, as a piece's
    double x = 0;
    double y = 0;
    std::int32_t turns = 0;
    std::int64_t part = 0;
    auto tied() const { return std::tie(geometry, x, y, turns, part); }
    friend bool operator<(const Piece& a, const Piece& b) { return a.tied() < b.tied(); }
  };
  std::vector<Piece> pieces;  // in the board's order
  std::string id;
  double sheet_width = 0;
  double sheet_length = 0;
  double web = 0;
  double x_offset = 0;
  double flip_y = 0;

  auto tied() const { return std::tie(pieces, id, sheet_width, sheet_length, web, x_offset, flip_y); }
  friend bool operator<(const SkeletonGroupKey& a, const SkeletonGroupKey& b) { return a.tied() < b.tied(); }
};

using GroupKey = std::variant<PieceGroupKey, SkeletonGroupKey>;

// One view's memo, shared by its renders: a render takes it whole for its
// duration (`Use`), one that finds it taken renders without it. It keeps only
// the last completed document's groups, about one document's text; renders
// cut short add what they wrote, up to kMostKeptBytes.
class PieceGroupMemo {
 public:
  static constexpr std::size_t kMostKeptBytes = std::size_t{64} << 20;

  class Use {
   public:
    explicit Use(PieceGroupMemo* memo);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    // Null when not kept; a found group is kept for the next document too.
    const std::string* find(const GroupKey& key);
    void store(GroupKey key, std::string text);
    // The document was written whole: its groups replace the kept ones.
    void completed();

   private:
    PieceGroupMemo* memo_ = nullptr;  // null: not taken
    std::unique_lock<std::mutex> hold_;
    std::map<GroupKey, std::string> written_;
    bool completed_ = false;
  };

  // Groups of the last completed document.
  std::uint64_t last_found() const;
  std::uint64_t last_written() const;

 private:
  std::mutex lock_;  // held by the render that uses the memo
  std::map<GroupKey, std::string> kept_;
  std::uint64_t found_ = 0, written_ = 0;          // of the render under way
  std::uint64_t last_found_ = 0, last_written_ = 0;  // read under counts_lock_
  mutable std::mutex counts_lock_;
};

}  // namespace kolvo::exporting
