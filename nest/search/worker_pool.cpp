#include "nest/search/worker_pool.h"

namespace kolvo::nest {
namespace {

std::atomic<unsigned> processor_override{0};  // 0: none

}  // namespace

unsigned nest_processor_count() {
  const unsigned forced = processor_override.load(std::memory_order_relaxed);
  if (forced != 0) return forced;
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

void set_nest_processor_count_override(std::optional<unsigned> count) {
  processor_override.store(count ? (*count == 0 ? 1 : *count) : 0, std::memory_order_relaxed);
}

}  // namespace kolvo::nest
