/*
 * Looks the MAKER_QR text up in a fixed table that gives each known name its set of text, code and
 * logo flags.
 */
#include "mark/maker_mode.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace kolvo::mark {

MakerQrMode maker_qr_mode(const mark_base::Settings& settings) {
  static constexpr std::array<std::pair<std::string_view, MakerQrMode>, 7> kModes{{
      {"no", {true, false, false}},
      {"yes", {true, true, false}},
      {"only", {false, true, false}},
      {"logo", {true, false, true}},
      {"logo_only", {false, false, true}},
      {"logo_qr", {true, true, true}},
      {"qr_logo", {false, true, true}},
  }};
  const std::string text = settings.text("MAKER_QR", "no");
  for (const auto& [name, mode] : kModes) {
    if (text == name) return mode;
  }
  // The defaults of the struct equal the "no" row, so an unknown text acts like "no".
  return MakerQrMode{};
}

}  // namespace kolvo::mark
