/*
 * Keeps one process-wide probe behind a mutex and runs the assembly through it, turning whatever
 * it throws into a failed result.
 */
#include "design/repair/item_parts_probe.h"

#include <exception>
#include <mutex>

#include "base/not_built.h"

namespace kolvo::design::repair {
namespace {

std::mutex probe_mutex;
std::shared_ptr<const ItemPartsProbe> installed_probe;

// Hands out a counted copy, so assembly runs without the lock and a probe replaced meanwhile lives
// until that call ends.
std::shared_ptr<const ItemPartsProbe> current_probe() {
  std::lock_guard lock(probe_mutex);
  return installed_probe;
}

}  // namespace

// The replaced probe may be destroyed under the lock, so its destructor must not call back here.
void set_item_parts_probe(std::shared_ptr<const ItemPartsProbe> probe) {
  std::lock_guard lock(probe_mutex);
  installed_probe = std::move(probe);
}

bool item_parts_probe_installed() { return current_probe() != nullptr; }

Result<std::unique_ptr<ItemParts>> assemble_item_parts(const JobItem& item, const mark_base::Settings& stock) {
  std::shared_ptr<const ItemPartsProbe> probe = current_probe();
  if (!probe) return not_installed("the assembly of an item's parts for its decal and mount checks");
  try {
    return probe->assemble(item, stock);
  } catch (const std::exception& thrown) {
    return fail(thrown.what());
  } catch (...) {
    return fail("assembling the item's parts failed with an exception of unknown type");
  }
}

}  // namespace kolvo::design::repair
