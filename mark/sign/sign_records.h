// The records passed from the sign marks, which read a mark's keys, to the sign
// drawings: the ISO 7010 signs that can be drawn, message lines, finishes and
// one record per sign kind. Millimetres; art handles are shared.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mark/art_fit.h"

namespace kolvo::mark {

// The pictogram drawn inside a sign's class form.
enum class SymbolKind : std::uint8_t {
  None = 0,
  Exclamation = 1,
  LaserBeam = 2,
  Electricity = 3,
  Hand = 4,
  EyeProtection = 5,
  FirstAid = 6,
};

// The ISO 7010 category, which fixes the form round the pictogram.
enum class SignClass : std::uint8_t {
  Warning = 0,        // triangle
  Prohibition = 1,    // ring and bar
  Mandatory = 2,      // disc
  SafeCondition = 3,  // square
};

struct SafetySymbol {
  std::string_view code;
  std::string_view title;
  SymbolKind kind;
  SignClass sign_class;
};

// Their order is that of the list in the "no ISO 7010 symbol" message.
inline constexpr std::array<SafetySymbol, 8> ISO_7010_SIGNS{{
    {"W001", "General warning sign", SymbolKind::Exclamation, SignClass::Warning},
    {"W004", "Warning; Laser beam", SymbolKind::LaserBeam, SignClass::Warning},
    {"W012", "Warning; Electricity", SymbolKind::Electricity, SignClass::Warning},
    {"P001", "General prohibition sign", SymbolKind::None, SignClass::Prohibition},
    {"P010", "Do not touch", SymbolKind::Hand, SignClass::Prohibition},
    {"M001", "General mandatory action sign", SymbolKind::Exclamation, SignClass::Mandatory},
    {"M004", "Wear eye protection", SymbolKind::EyeProtection, SignClass::Mandatory},
    {"E003", "First aid", SymbolKind::FirstAid, SignClass::SafeCondition},
}};

struct MessageLine {
  std::string text;     // as evaluated, not trimmed
  double height = 0.0;  // cap height

  friend bool operator==(const MessageLine&, const MessageLine&) = default;
};

// How the dark areas are engraved: solid, or outlined by a groove of this width
// inside every edge (0 scores a single line); groove counts only when outlined.
struct Finish {
  bool outline = false;
  double groove = 0.0;

  static Finish solid() { return {}; }
  static Finish outlined(double groove) { return {true, groove}; }
};

struct SafetySignSpec {
  std::vector<MessageLine> lines;
  const SafetySymbol* sign = &ISO_7010_SIGNS[0];
  std::array<double, 2> size{};   // plate width, height
  double corner = 0.0;            // radius
  std::array<double, 2> clear{};  // kept clear at the sides, at the top
};

struct WarningSymbol {
  enum class Kind : std::uint8_t { None = 0, Triangle = 1, Own = 2, Iso = 3 };
  Kind kind = Kind::None;
  std::shared_ptr<const Art> art;          // Own only
  const SafetySymbol* iso = nullptr;       // Iso only
};

struct WarningSignSpec {
  WarningSymbol symbol;
  std::string word;  // the signal word, trimmed
  std::vector<MessageLine> lines;
  std::array<double, 2> size{};
  double corner = 0.0;
  double border = 0.0;  // width of the dark border
  double band = 0.0;    // depth of the signal-word band from the top edge
  std::array<double, 2> clear{};
};

struct AwardBadge {
  enum class Kind : std::uint8_t { None = 0, Play = 1, Own = 2 };
  Kind kind = Kind::None;
  std::shared_ptr<const Art> art;  // Own only
};

struct AwardFaceSpec {
  AwardBadge badge;
  std::string title;
  std::string recipient;
  std::string citation;
  std::string milestone;
  std::string footnote;
  std::array<double, 2> size{};
  double corner = 0.0;
  double frame = 0.0;  // width of the dark frame, 0 for none
};

}  // namespace kolvo::mark
