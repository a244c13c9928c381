/*
 * Keeps one process-wide set of services behind a mutex. Installing swaps in a whole new read-only
 * set, and readers take a copy of the shared pointer, so a set in use stays alive after another
 * replaces it.
 */
#include "definition/expr/derived_services.h"

#include <mutex>
#include <utility>

namespace kolvo::definition {

namespace {

std::mutex& services_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const DerivedServices>& installed() {
  static std::shared_ptr<const DerivedServices> services = std::make_shared<const DerivedServices>();
  return services;
}

}  // namespace

void install_derived_services(DerivedServices services) {
  auto next = std::make_shared<const DerivedServices>(std::move(services));
  std::lock_guard<std::mutex> hold(services_lock());
  installed() = std::move(next);
}

DerivedServicesGuard::DerivedServicesGuard(DerivedServices services) {
  auto next = std::make_shared<const DerivedServices>(std::move(services));
  std::lock_guard<std::mutex> hold(services_lock());
  previous_ = std::exchange(installed(), std::move(next));
}

DerivedServicesGuard::~DerivedServicesGuard() {
  std::lock_guard<std::mutex> hold(services_lock());
  // Guards must end in the reverse order of their making; ending an outer one first would
  // reinstate its older set while the inner one still lives.
  installed() = std::move(previous_);
}

std::shared_ptr<const DerivedServices> derived_services() {
  std::lock_guard<std::mutex> hold(services_lock());
  return installed();
}

Error not_available(std::string_view what) {
  return Error(std::string(what) + " values are not available", "not_built");
}

}  // namespace kolvo::definition
