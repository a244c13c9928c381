/*
 * Keeps one process-wide set of callbacks behind a mutex and forwards each mark operation to its
 * callback in that set. A forwarder copies the shared pointer under the lock, then calls through
 * its copy with the lock released, so a slow callback holds up no other thread. An install swaps
 * the whole set at once, so a reader gets the old set or the new one and never a mixture.
 */
#include "mark/mark_services.h"

#include <mutex>
#include <utility>

#include "base/not_built.h"

namespace kolvo::mark {
namespace {

using mark_base::Settings;

std::mutex& services_lock() {
  static std::mutex lock;
  return lock;
}

// Hands out the shared slot itself, so callers hold services_lock() while they use it. It starts
// as a set of empty callbacks and is only ever given a fresh one, so the forwarders dereference it
// without a null check.
std::shared_ptr<const MarkServices>& installed() {
  static std::shared_ptr<const MarkServices> services = std::make_shared<const MarkServices>();
  return services;
}

}  // namespace

void install_mark_services(MarkServices services) {
  // Built before the lock is taken, so readers don't wait for the allocation.
  auto fresh = std::make_shared<const MarkServices>(std::move(services));
  std::lock_guard hold(services_lock());
  installed() = std::move(fresh);
}

std::shared_ptr<const MarkServices> mark_services() {
  std::lock_guard hold(services_lock());
  return installed();
}

Result<geometry::Polygon> outline_from_steps(definition::EvalScope& scope, const definition::TomlValue& outline) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  // Only this callback is tested: a set installed with some callbacks empty still serves the
  // others.
  if (!services->outline_from_steps) return not_installed("the outline language");
  return services->outline_from_steps(scope, outline);
}

Result<std::shared_ptr<const Art>> maker_logo_art(const Settings& settings) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  if (!services->maker_logo_art) return not_installed("the maker's logo art");
  return services->maker_logo_art(settings);
}

Result<std::shared_ptr<const Art>> maker_lettermark_art(const Settings& settings) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  if (!services->maker_lettermark_art) return not_installed("the maker's lettermark art");
  return services->maker_lettermark_art(settings);
}

Result<std::shared_ptr<const Art>> maker_mark_art(const Settings& settings) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  if (!services->maker_mark_art) return not_installed("the maker's mark art");
  return services->maker_mark_art(settings);
}

Result<std::vector<std::string>> order_serial_lines(const Settings& settings) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  if (!services->order_serial_lines) return not_installed("the order and serial line service");
  return services->order_serial_lines(settings);
}

Result<part::PartGeometry> apply_patterns(part::PartGeometry part, const geometry::PolygonSet& region,
                                             std::string_view pattern, double cell_size, std::uint8_t look) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  if (!services->apply_patterns) return not_installed("the face pattern service");
  return services->apply_patterns(std::move(part), region, pattern, cell_size, look);
}

}  // namespace kolvo::mark
