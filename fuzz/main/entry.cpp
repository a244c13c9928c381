// The libFuzzer entry of one target, chosen by KOLVO_FUZZ_TARGET at build time.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kolvo::fuzz::Target* target = kolvo::fuzz::find_target(KOLVO_FUZZ_TARGET);
  if (target == nullptr) kolvo::fuzz::violated("no fuzz target " KOLVO_FUZZ_TARGET);
  target->run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
