// Points and vectors of the STEP model, in millimetres, with the exact point
// identity the solid checks and the writer's vertex and edge sharing use.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kolvo::formats {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  // Arithmetic equality (0.0 == -0.0, NaN != NaN); identity is ExactPoint.
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// "Vec3 { x: 1.0, y: 2.5, z: -3.0 }", coordinates in the message form of floats.
std::string debug_form(const Vec3& v);
// "[" + the corners' debug forms separated by ", " + "]".
std::string debug_form(const std::vector<Vec3>& corners);

// Bit patterns, every NaN made one canonical NaN: 0.0 and -0.0 differ and NaN
// equals NaN.
struct ExactPoint {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t z = 0;

  explicit ExactPoint(const Vec3& v) : x(bits(v.x)), y(bits(v.y)), z(bits(v.z)) {}
  friend bool operator==(const ExactPoint&, const ExactPoint&) = default;

  static std::uint64_t bits(double value) {
    return std::isnan(value) ? 0x7ff8000000000000ull : std::bit_cast<std::uint64_t>(value);
  }
};

struct ExactEdge {
  ExactPoint from;
  ExactPoint to;
  friend bool operator==(const ExactEdge&, const ExactEdge&) = default;
};

struct ExactPointHash {
  static std::size_t mix(std::size_t seed, std::uint64_t value) {
    value *= 0x9e3779b97f4a7c15ull;
    value ^= value >> 32;
    return seed ^ (static_cast<std::size_t>(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2));
  }
  std::size_t operator()(const ExactPoint& p) const { return mix(mix(mix(0, p.x), p.y), p.z); }
  std::size_t operator()(const ExactEdge& e) const { return mix((*this)(e.from), (*this)(e.to)); }
};

}  // namespace kolvo::formats
