// The design the export benchmarks time: twenty catalog items (trays, tags,
// plates, rulers, in three orders) on one stock of 6 mm boards, rebuilt,
// committed and nested once before any timing.
#pragma once

#include <cstddef>
#include <memory>

#include "base/result.h"
#include "server/designs/rebuild/rebuild.h"

namespace kolvo::bench_support {

struct LandedDesign {
  std::shared_ptr<server::NestThreads> threads;
  std::shared_ptr<server::DesignSession> session;
  std::size_t boards = 0;

  LandedDesign() = default;
  LandedDesign(const LandedDesign&) = delete;
  LandedDesign& operator=(const LandedDesign&) = delete;
  ~LandedDesign();  // closes the nest threads
};

// Boards of `sheet_w` × `sheet_l` mm. Fails when a catalog product is
// missing, the rebuild fails or the nest does not land.
Result<std::unique_ptr<LandedDesign>> land_twenty_item_design(double sheet_w, double sheet_l);

// The same twenty items and stock given to a session that already exists
// (one the server serves), rebuilt, committed and nested once. Returns the
// id of the first tray.
Result<std::string> land_twenty_items_in(const std::shared_ptr<server::DesignSession>& session, double sheet_w,
                                         double sheet_l);

}  // namespace kolvo::bench_support
