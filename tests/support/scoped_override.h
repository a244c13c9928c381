// Sets one of a library's process-wide test settings (a processor count, a
// work bound, a switch) for one scope and puts back the value it replaced
// when the scope ends, however it ends: a failed ASSERT returns from the test
// at once, and the next test in the same binary must find the library as the
// test before it found it. The setter is the library's own, which installs a
// value and returns the one it replaced (as std::exchange does).
// Header only, so the benchmarks use it too.
#pragma once

#include <type_traits>
#include <utility>

namespace kolvo::test_support {

template <class Value>
class ScopedOverride {
 public:
  using Setter = Value (*)(Value);

  // `ScopedOverride processors(set_nest_processor_count_override, 2u);`
  ScopedOverride(Setter set, std::type_identity_t<Value> value) : set_(set), before_(set(std::move(value))) {}
  ~ScopedOverride() { set_(std::move(before_)); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

  // Another value for the rest of the scope (a loop over counts); the end of
  // the scope still puts back the value from before the first.
  void change(std::type_identity_t<Value> value) { (void)set_(std::move(value)); }

 private:
  Setter set_;
  Value before_;
};

}  // namespace kolvo::test_support
