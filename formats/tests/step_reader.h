// A small reader of the STEP text our writer produces, for structural and
// geometric checks in tests: entity numbering, references, edge use, and the
// volume enclosed by each solid's shell. It knows only the entities the writer
// uses and reports anything else as a test failure.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "formats/vec3.h"

namespace kolvo::formats::testing_support {

// One parsed value, where kind tells which field counts: ref for Ref, real for Real, text for
// String, Enum and Typed, items for List and Typed. Integers are read as Real too, so 2000 ends up
// in real.
struct StepParam {
  enum class Kind { Ref, Real, String, Enum, Unset, Derived, List, Typed };
  Kind kind = Kind::Unset;
  std::uint32_t ref = 0;
  double real = 0.0;
  std::string text;  // string body, enum name or typed name
  std::vector<StepParam> items;
};

// A complex entity keeps type and params empty, since its text is not parsed, but its refs are
// still collected.
struct StepEntity {
  std::uint32_t id = 0;
  std::string type;  // empty for a complex entity "(A()B()...)"
  std::vector<StepParam> params;
  std::string text;  // everything between '=' and ';'
  std::vector<std::uint32_t> refs;  // every #N in the text, in order
};

// A recursive-descent parser in which list() and param() call each other for nested values. It
// holds only a view, so the text must outlive it. Blanks between tokens are not skipped.
class StepParser {
 public:
  explicit StepParser(std::string_view text) : s_(text) {}

  // One parameter list starting at '('.
  std::vector<StepParam> list() {
    std::vector<StepParam> items;
    expect('(');
    if (peek() == ')') {
      ++pos_;
      return items;
    }
    // After a failure pos_ is at the end and peek() gives '\0', so the closing expect() fails too
    // and the loop ends instead of spinning.
    while (true) {
      items.push_back(param());
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      expect(')');
      return items;
    }
  }

  // May return an empty string without moving; param() takes that as the sign of a character that
  // starts no value.
  std::string name() {
    std::string out;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) out += s_[pos_++];
    return out;
  }

  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

 private:
  // A mismatch jumps to the end of the text, so every enclosing list() unwinds; one bad character
  // can therefore report several failures.
  void expect(char c) {
    if (peek() != c) {
      ok_ = false;
      ADD_FAILURE() << "expected '" << c << "' at " << pos_ << " in " << s_;
      pos_ = s_.size();
      return;
    }
    ++pos_;
  }

  StepParam param() {
    StepParam p;
    const char c = peek();
    if (c == '#') {
      ++pos_;
      p.kind = StepParam::Kind::Ref;
      const auto r = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), p.ref);
      pos_ = static_cast<std::size_t>(r.ptr - s_.data());
    } else if (c == '\'') {
      ++pos_;
      p.kind = StepParam::Kind::String;
      while (pos_ < s_.size()) {
        if (s_[pos_] == '\'') {
          // Two apostrophes in a row stand for one inside a string: 'Bob''s' gives Bob's. Escape
          // directives with backslashes are kept as written.
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            p.text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        p.text += s_[pos_++];
      }
    } else if (c == '.') {
      ++pos_;
      p.kind = StepParam::Kind::Enum;
      // The dots are dropped, so .T. is stored as T, the form that logical() compares with.
      p.text = name();
      expect('.');
    } else if (c == '$' || c == '*') {
      ++pos_;
      p.kind = c == '$' ? StepParam::Kind::Unset : StepParam::Kind::Derived;
    } else if (c == '(') {
      p.kind = StepParam::Kind::List;
      p.items = list();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      p.kind = StepParam::Kind::Real;
      const auto r = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), p.real);
      if (r.ec != std::errc{}) {
        ok_ = false;
        ADD_FAILURE() << "bad real at " << pos_ << " in " << s_;
      }
      pos_ = static_cast<std::size_t>(r.ptr - s_.data());
    } else {
      p.kind = StepParam::Kind::Typed;
      // A named value with its own list, such as LENGTH_MEASURE(1.0E-6): text holds the name and
      // items the single real.
      p.text = name();
      if (p.text.empty()) {
        ok_ = false;
        ADD_FAILURE() << "unexpected '" << c << "' at " << pos_ << " in " << s_;
        pos_ = s_.size();
        return p;
      }
      p.items = list();
    }
    return p;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The DATA section as entities, checking on the way that ids run 1, 2, 3 ...
// and that every reference names an entity written before it.
inline std::vector<StepEntity> read_step_data(const std::string& text) {
  std::vector<StepEntity> entities;
  const std::size_t data = text.find("\nDATA;\n");
  if (data == std::string::npos) {
    ADD_FAILURE() << "no DATA section";
    return entities;
  }
  // The marker is seven characters long with both newlines, so this is the start of the first
  // entity line.
  std::size_t pos = data + 7;
  while (pos < text.size() && text.compare(pos, 7, "ENDSEC;") != 0) {
    const std::size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    StepEntity e;
    const std::size_t eq = line.find('=');
    // Relies on one entity per line. A rejected line is not stored, so the ids after it no longer
    // match their position and are reported as well.
    if (line.empty() || line[0] != '#' || eq == std::string::npos || line.back() != ';') {
      ADD_FAILURE() << "not an entity line: " << line;
      continue;
    }
    std::from_chars(line.data() + 1, line.data() + eq, e.id);
    // Drops the '=' and the closing ';': in "#8=A();" eq is 2 and the size 7, which leaves the
    // three characters "A()".
    e.text = line.substr(eq + 1, line.size() - eq - 2);
    // StepGeometry::at() finds an entity by its id minus one, so this match between id and
    // position is what makes its lookups right.
    EXPECT_EQ(e.id, entities.size() + 1) << "ids must run from 1 without gaps: " << line;
    bool in_string = false;
    for (std::size_t i = 0; i < e.text.size(); ++i) {
      // A doubled apostrophe flips the flag twice and leaves it as it was, so a '#' within a name
      // is not taken for a reference.
      if (e.text[i] == '\'') in_string = !in_string;
      if (!in_string && e.text[i] == '#') {
        std::uint32_t ref = 0;
        const auto r = std::from_chars(e.text.data() + i + 1, e.text.data() + e.text.size(), ref);
        EXPECT_TRUE(ref >= 1 && ref < e.id) << "#" << e.id << " refers to #" << ref << " not written before it";
        e.refs.push_back(ref);
        // Steps back one because the loop's own increment then lands on the first character after
        // the digits.
        i = static_cast<std::size_t>(r.ptr - e.text.data()) - 1;
      }
    }
    if (e.text[0] != '(') {
      StepParser parser(e.text);
      e.type = parser.name();
      e.params = parser.list();
      // Comparing the position with the size catches text left over after the closing bracket,
      // which ok() alone would miss.
      EXPECT_TRUE(parser.ok() && parser.pos() == e.text.size()) << line;
    }
    entities.push_back(std::move(e));
  }
  EXPECT_EQ(text.substr(pos), "ENDSEC;\nEND-ISO-10303-21;\n");
  return entities;
}

// Geometry of the written B-reps.
class StepGeometry {
 public:
  // Parsing happens once, here; the queries below only read entities_. Parameter indexes count
  // from 0, and index 0 is the name in the entities that are walked here.
  explicit StepGeometry(const std::string& text) : entities_(read_step_data(text)) {}

  const std::vector<StepEntity>& entities() const { return entities_; }
  // Ids start at 1. Id 0, which ref() returns for a parameter that is no reference, wraps round
  // and makes vector::at throw rather than read a wrong entity.
  const StepEntity& at(std::uint32_t id) const { return entities_.at(id - 1); }

  // Ids come back in file order, which the tests use to tell first from later uses. Complex
  // entities have an empty type and are not found by name.
  std::vector<std::uint32_t> of_type(std::string_view type) const {
    std::vector<std::uint32_t> ids;
    for (const StepEntity& e : entities_) {
      if (e.type == type) ids.push_back(e.id);
    }
    return ids;
  }
  std::size_t count(std::string_view type) const { return of_type(type).size(); }

  // Points and directions share one layout, a name and then a list of three reals, so both are
  // read here.
  Vec3 point(std::uint32_t id) const {
    const StepEntity& e = at(id);
    EXPECT_TRUE(e.type == "CARTESIAN_POINT" || e.type == "DIRECTION") << e.text;
    const auto& c = e.params.at(1).items;
    return {c.at(0).real, c.at(1).real, c.at(2).real};
  }
  std::uint32_t ref(std::uint32_t id, std::size_t index) const { return at(id).params.at(index).ref; }
  std::vector<std::uint32_t> refs(std::uint32_t id, std::size_t index) const {
    std::vector<std::uint32_t> out;
    for (const StepParam& p : at(id).params.at(index).items) out.push_back(p.ref);
    return out;
  }
  bool logical(std::uint32_t id, std::size_t index) const { return at(id).params.at(index).text == "T"; }

  // The faces of the shell of a MANIFOLD_SOLID_BREP.
  std::vector<std::uint32_t> faces_of(std::uint32_t brep) const {
    EXPECT_EQ(at(brep).type, "MANIFOLD_SOLID_BREP");
    // Index 1 of the brep is its shell, and index 1 of the shell is the list of faces.
    return refs(ref(brep, 1), 1);
  }

  // Every edge curve of the solid is used by exactly two oriented edges of
  // opposite sense: the shell is closed and its faces agree on orientation.
  void expect_edges_paired(std::uint32_t brep) const {
    std::map<std::uint32_t, std::vector<bool>> uses;
    for (std::uint32_t face : faces_of(brep)) {
      for (std::uint32_t bound : refs(face, 1)) {
        // Goes from bound to loop to oriented edge, whose index 3 is the edge curve and index 4
        // its sense.
        for (std::uint32_t oriented : refs(ref(bound, 1), 1)) uses[ref(oriented, 3)].push_back(logical(oriented, 4));
      }
    }
    EXPECT_FALSE(uses.empty());
    for (const auto& [edge, senses] : uses) {
      // Must stop here on a wrong count, because the next check reads senses[1].
      ASSERT_EQ(senses.size(), 2u) << "edge #" << edge;
      EXPECT_NE(senses[0], senses[1]) << "edge #" << edge << " is run the same way by both its faces";
    }
  }

  // The volume enclosed by the shell, arcs flattened finely, from the signed
  // tetrahedra of each face's triangles against the origin. Loops are taken as
  // written, so a face bounded the wrong way round shows in the sum.
  double volume(std::uint32_t brep) const {
    // Each triple product is six times a signed tetrahedron volume, hence the division at the end.
    // The sum is independent of the origin only for a closed shell. For the unit corner
    // tetrahedron three faces touch the origin and give 0, the slanted one gives 1, so the result
    // is 1/6.
    double sum = 0.0;
    for (std::uint32_t face : faces_of(brep)) {
      const std::uint32_t surface = ref(face, 2);
      double face_sum = 0.0;
      if (at(surface).type == "PLANE") {
        for (std::uint32_t bound : refs(face, 1)) {
          std::vector<Vec3> loop;
          for (std::uint32_t oriented : refs(ref(bound, 1), 1)) {
            std::vector<Vec3> run = traverse(oriented);
            // The last point of a run is the first of the next edge, so it is left out to avoid
            // doubling it.
            loop.insert(loop.end(), run.begin(), run.end() - 1);
          }
          // A fan from the first point. The triangles are signed, so concave loops come out right
          // and a hole loop, run the other way, subtracts itself.
          for (std::size_t i = 1; i + 1 < loop.size(); ++i) face_sum += dot(loop[0], cross(loop[i], loop[i + 1]));
        }
      } else {
        // A cylinder side: arc, line, arc back, line back; a strip of quads.
        EXPECT_EQ(at(surface).type, "CYLINDRICAL_SURFACE");
        const auto bounds = refs(face, 1);
        EXPECT_EQ(bounds.size(), 1u);
        const auto loop = refs(ref(bounds[0], 1), 1);
        EXPECT_EQ(loop.size(), 4u);
        std::vector<Vec3> lower = traverse(loop[0]);
        std::vector<Vec3> upper = traverse(loop[2]);
        // The upper arc runs back, so it is turned round to put upper[i] opposite lower[i]. The
        // two lines of the loop are then just the ends of the strip.
        std::reverse(upper.begin(), upper.end());
        EXPECT_EQ(lower.size(), upper.size());
        for (std::size_t i = 0; i + 1 < lower.size(); ++i) {
          face_sum += dot(lower[i], cross(lower[i + 1], upper[i + 1]));
          face_sum += dot(lower[i], cross(upper[i + 1], upper[i]));
        }
      }
      sum += face_sum;
    }
    return sum / 6.0;
  }

 private:
  // The points of an oriented edge from its start to its end, arcs in many steps.
  std::vector<Vec3> traverse(std::uint32_t oriented) const {
    const std::uint32_t edge = ref(oriented, 3);
    const bool forward = logical(oriented, 4);
    const Vec3 start = point(ref(ref(edge, 1), 1));
    const Vec3 end = point(ref(ref(edge, 2), 1));
    const std::uint32_t curve = ref(edge, 3);
    std::vector<Vec3> run;
    if (at(curve).type == "LINE") {
      run = {start, end};
    } else {
      EXPECT_EQ(at(curve).type, "CIRCLE");
      const std::uint32_t frame = ref(curve, 1);
      const Vec3 centre = point(ref(frame, 1));
      const Vec3 axis = point(ref(frame, 2));
      Vec3 u = point(ref(frame, 3));
      // Takes out any part of the reference direction along the axis before scaling it to length
      // one, so u, v and the axis are perpendicular and the angles are true.
      u = u - axis * dot(u, axis);
      u = u / length(u);
      const Vec3 v = cross(axis, u);
      const double radius = at(curve).params.at(2).real;
      auto angle = [&](Vec3 p) { return std::atan2(dot(p - centre, v), dot(p - centre, u)); };
      const double a0 = angle(start);
      const double a1 = angle(end);
      const double two_pi = 2 * std::numbers::pi;
      double sweep = 0.0;
      if (logical(edge, 4)) {
        // The difference lies between minus and plus one turn, so adding two turns keeps fmod's
        // input positive. From 135 to -135 degrees this gives +90; the branch below gives -270 for
        // the same ends.
        sweep = std::fmod(a1 - a0 + 2 * two_pi, two_pi);
        // Equal start and end angles mean a whole circle, not an empty arc.
        if (sweep == 0) sweep = two_pi;
      } else {
        sweep = -std::fmod(a0 - a1 + 2 * two_pi, two_pi);
        if (sweep == 0) sweep = -two_pi;
      }
      // A full turn gets 2048 steps and a quarter about 512, with never fewer than 8.
      const int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / two_pi * 2048)));
      run.push_back(start);
      for (int i = 1; i < steps; ++i) {
        const double a = a0 + sweep * i / steps;
        run.push_back(centre + u * (radius * std::cos(a)) + v * (radius * std::sin(a)));
      }
      // The stored end points are used instead of computed ones, so neighbouring edges meet
      // exactly.
      run.push_back(end);
    }
    // The run above follows the edge curve from its first vertex to its second; the oriented
    // edge's sense only decides whether it is read backwards.
    if (!forward) std::reverse(run.begin(), run.end());
    return run;
  }

  std::vector<StepEntity> entities_;
};

}  // namespace kolvo::formats::testing_support
