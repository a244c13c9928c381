#include "mark/mark_services.h"

#include <mutex>
#include <utility>

#include "base/not_built.h"

namespace kolvo::mark {
namespace {

std::mutex& services_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const MarkServices>& installed() {
  static std::shared_ptr<const MarkServices> services = std::make_shared<const MarkServices>();
  return services;
}

}  // namespace

void install_mark_services(MarkServices services) {
  auto fresh = std::make_shared<const MarkServices>(std::move(services));
  std::lock_guard hold(services_lock());
  installed() = std::move(fresh);
}

std::shared_ptr<const MarkServices> mark_services() {
  std::lock_guard hold(services_lock());
  return installed();
}

Result<geometry::Polygon> outline_from_steps(product::EvalScope& scope, const product::TomlValue& outline) {
  const std::shared_ptr<const MarkServices> services = mark_services();
  if (!services->outline_from_steps) return not_built_yet("the outline language");
  return services->outline_from_steps(scope, outline);
}

}  // namespace kolvo::mark
