#include "ui/core/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/whole_file.h"

namespace kolvo::ui {
namespace path_data_test {

using Lines = std::vector<PathPolyline>;

Lines read(std::string_view text, double tolerance = 0.05) {
  auto lines = parse_path_data(text, tolerance);
  EXPECT_TRUE(lines) << text << ": " << lines.error().message;
  return lines ? *lines : Lines{};
}

std::string failure(std::string_view text) {
  auto lines = parse_path_data(text, 0.05);
  EXPECT_FALSE(lines) << text;
  return lines ? std::string() : lines.error().message;
}

TEST(PathData, ReadsTheCommandsIntoPolylines) {
  struct Case {
    const char* text;
    Lines want;
  };
  const Case cases[] = {
      {"", {}},
      {" ,, \t\n", {}},
      {"M 0 0", {}},
      {"M1 1 M2 2 L3 3", {{2, 2, 3, 3}}},
      {"M0 0 1 1 2 2", {{0, 0, 1, 1, 2, 2}}},
      {"m1 1 2 2", {{1, 1, 3, 3}}},
      {"M0 0 L10 0 L10 10 Z", {{0, 0, 10, 0, 10, 10, 0, 0}}},
      {"M5 5 Z", {{5, 5, 5, 5}}},
      {"M0 0 L10 0 Z L0 10", {{0, 0, 10, 0, 0, 0, 0, 10}}},
      {"L3 4 L5 6", {{3, 4, 5, 6}}},
      {"M0 0 H5 V5 h-5", {{0, 0, 5, 0, 5, 5, 0, 5}}},
      {"M1-2 L3 4", {{1, -2, 3, 4}}},
      {"M1,,2 L3 4", {{1, 2, 3, 4}}},
      {"M+1 -2e1 L0 0", {{1, -20, 0, 0}}},
      {"M0.5.5 L5. 1.e1", {{0.5, 0.5, 5, 10}}},
      // Unicode white space separates too (a no-break and an ideographic space).
      {"M1\u00A02\u3000L3 4", {{1, 2, 3, 4}}},
      {"M0 0 A0 5 0 0 1 10 0", {{0, 0, 10, 0}}},
      {"M0 0 L1e999 1e-999", {{0, 0, INFINITY, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.want) << c.text;
}

TEST(PathData, FailuresNameTheirPlaceAndKeepNothing) {
  EXPECT_EQ(failure("10 20"), "path data does not start with a command: 10 20");
  EXPECT_EQ(failure("M0 0 C1 1 2 2 3 3"), "unsupported path command C");
  EXPECT_EQ(failure("M0 0 q1 1 2 2"), "unsupported path command q");
  EXPECT_EQ(failure("M0 0 L5"), "path data ends mid-command: M0 0 L5");
  EXPECT_EQ(failure("M0 0 L5 x"), "expected a number at 8 in M0 0 L5 x");
  EXPECT_EQ(failure("M0 0 L1 1e"), "unsupported path command e");
  EXPECT_EQ(failure("M -e5 0"), "expected a number at 2 in M -e5 0");
  // A close reads no number: numbers after it cannot repeat it.
  EXPECT_EQ(failure("M0 0 L1 0 Z 5 5"), "expected a command at 12 in M0 0 L1 0 Z 5 5");
}

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

TEST(PathData, ArcsAreCutWithinTheTolerance) {
  const Lines half = read("M0 0 A5 5 0 0 1 10 0", 0.05);
  ASSERT_EQ(half.size(), 1u);
  ASSERT_EQ(half[0].size(), 26u);  // 13 points: 11 between the ends
  EXPECT_NEAR(half[0][2], 0.1704, 1e-4);
  EXPECT_NEAR(half[0][3], -1.2941, 1e-4);
  for (std::size_t i = 0; i < half[0].size(); i += 2) {
    EXPECT_NEAR(distance(5, 0, half[0][i], half[0][i + 1]), 5, 1e-9);
    EXPECT_LE(half[0][i + 1], 1e-12);  // the negative-y side
  }
  const Lines coarse = read("M0 0 A5 5 0 0 1 10 0", 10);
  const PathPolyline quarter{0, 0, 5, -5, 10, 0};
  ASSERT_EQ(coarse.size(), 1u);
  ASSERT_EQ(coarse[0].size(), quarter.size());
  for (std::size_t i = 0; i < quarter.size(); ++i) EXPECT_NEAR(coarse[0][i], quarter[i], 1e-12);
  // Radii too small are scaled up to reach the end point: the same half circle.
  EXPECT_EQ(read("M0 0 A1 1 0 0 1 10 0", 0.05), half);
}

TEST(PathData, ChordsPerArcAreBoundedEvenWithoutTolerance) {
  for (double tolerance : {0.0, 1e-300}) {
    const Lines lines = read("M0 0 A1e6 1e6 0 1 1 10 0", tolerance);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 2 * (kMaxChordsPerArc + 1)) << tolerance;
  }
}

// The centre, the start and end and the sweep side against an independent
// SVG path library, and every chord's sagitta against the tolerance.
TEST(PathData, ArcsAgreeWithAnIndependentReader) {
  // The system's interpreter holds the distribution's package even where
  // another python3 comes first on the PATH.
  std::string python;
  for (const char* candidate : {"python3", "/usr/bin/python3"}) {
    if (test_support::run_command(std::string(candidate) + " -c 'import svg.path' > /dev/null 2>&1").status == 0) {
      python = candidate;
      break;
    }
  }
  if (python.empty()) GTEST_SKIP() << "python3-svg.path is not installed";
  const char* arcs[] = {"M10 20 A30 15 25 0 1 50 45", "M10 20 A30 15 25 1 0 50 45", "M0 0 a7 3 -40 1 1 4 -9",
                        "M-5 2 A2 2 0 0 0 -1 2"};
  const double tolerance = 0.01;
  test_support::TempFolder folder;
  for (const char* text : arcs) {
    const Lines lines = read(text, tolerance);
    ASSERT_EQ(lines.size(), 1u);
    const PathPolyline& line = lines[0];
    const std::string script = folder.file("arc.py");
    test_support::write_whole_file(script,
        "from svg.path import parse_path, Arc\n"
        "arc = [s for s in parse_path('" + std::string(text) + "') if isinstance(s, Arc)][0]\n"
        "print(repr(arc.center.real), repr(arc.center.imag), repr(arc.radius.real), repr(arc.radius.imag),\n"
        "      repr(arc.start.real), repr(arc.start.imag), repr(arc.end.real), repr(arc.end.imag), int(arc.sweep))\n");
    const auto run = test_support::run_command(python + " " + test_support::shell_quoted(script) + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.output;
    double cx, cy, rx, ry, sx, sy, ex, ey;
    int sweep;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %d", &cx, &cy, &rx, &ry, &sx, &sy, &ex,
                          &ey, &sweep), 9)
        << run.output;
    EXPECT_NEAR(line[0], sx, 1e-9);
    EXPECT_NEAR(line[1], sy, 1e-9);
    EXPECT_NEAR(line[line.size() - 2], ex, 1e-9);
    EXPECT_NEAR(line[line.size() - 1], ey, 1e-9);
    // Every point lies on the library's ellipse: its rotation is the path's.
    double rotation = 0;
    std::sscanf(std::strchr(text, 'A') ? std::strchr(text, 'A') + 1 : std::strchr(text, 'a') + 1, "%*f %*f %lf",
                &rotation);
    const double phi = rotation * M_PI / 180;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
      const double dx = line[i] - cx, dy = line[i + 1] - cy;
      const double u = (std::cos(phi) * dx + std::sin(phi) * dy) / rx;
      const double v = (-std::sin(phi) * dx + std::cos(phi) * dy) / ry;
      EXPECT_NEAR(u * u + v * v, 1, 1e-9) << text << " point " << i / 2;
    }
    // The turn from one chord to the next keeps the library's sweep side;
    // a chord's midpoint lies within the tolerance of the ellipse.
    for (std::size_t i = 0; i + 5 < line.size(); i += 2) {
      const double ax = line[i + 2] - line[i], ay = line[i + 3] - line[i + 1];
      const double bx = line[i + 4] - line[i + 2], by = line[i + 5] - line[i + 3];
      EXPECT_EQ(ax * by - ay * bx > 0, sweep == 1) << text;
    }
    for (std::size_t i = 0; i + 3 < line.size(); i += 2) {
      const double mx = (line[i] + line[i + 2]) / 2 - cx, my = (line[i + 1] + line[i + 3]) / 2 - cy;
      const double u = (std::cos(phi) * mx + std::sin(phi) * my) / rx;
      const double v = (-std::sin(phi) * mx + std::cos(phi) * my) / ry;
      // Distance to the ellipse along the ray, within the tolerance.
      const double scale = 1 / std::sqrt(u * u + v * v);
      EXPECT_LE(std::hypot(mx, my) * (scale - 1), tolerance + 1e-9) << text;
    }
  }
}

}  // namespace path_data_test
}  // namespace kolvo::ui
