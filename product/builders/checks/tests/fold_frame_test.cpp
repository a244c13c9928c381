// Fold frame vectors: literal arrays and expression texts, and the messages
// for a missing key, a value that is not a list and a list of the wrong size.

#include "product/builders/checks/fold_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "base/float_text.h"
#include "product/builders/kinds/tests/kind_fixture.h"
#include "definition/toml_document.h"
#include "definition/expr/definition_values.h"

namespace kolvo::product {
namespace fold_frame_test {

using testing::KindFixture;
using testing::num;

TEST(FoldFrameVector, ReadsThreeNumbersUnderAKey) {
  const auto frame = definition::parse_toml(
      "origin = [0, 0, 5.5]\nu = \"[n, 0, -n / 4]\"\nv = \"up\"\nw = [1, 2]\nshort = []\nlong = [1, 2, 3, 4]\n"
      "one = 4\nword = \"LABEL\"\nmixed = [1, \"LABEL\", 0]\nnested = [[1, 2, 3], 0, 0]\ngone = \"nothing + 1\"\n"
      "sub = { x = 1 }\n");
  ASSERT_TRUE(frame);
  KindFixture f("", {{"n", num(2)}, {"up", definition::ExprValue::list({num(0), num(1), num(0)})}, {"LABEL", testing::text("x")}});
  const auto read = [&](std::string_view key) {
    auto v = read_frame_vector(frame->as_table(), *f, key);
    if (!v) return v.error().message;
    return format_display((*v)[0]) + " " + format_display((*v)[1]) + " " + format_display((*v)[2]);
  };
  const struct {
    std::string_view key;
    std::string result;
  } cases[] = {
      {"origin", "0 0 5.5"},
      {"u", "2 0 -0.5"},  // an expression text reads like an array
      {"v", "0 1 0"},
      {"w", "a fold frame's w is three numbers"},
      {"short", "a fold frame's short is three numbers"},
      {"long", "a fold frame's long is three numbers"},
      {"missing", "a fold frame has an missing"},
      {"one", "expected a list of numbers, got 4"},
      {"word", "expected a list of numbers, got x"},
      {"mixed", "expected a number, got x"},
      {"nested", "expected a number, got [1, 2, 3]"},
      {"gone", f.scope->resolve("nothing").error().message},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.key), c.result) << c.key;
  // A table is no expression value at all: the reader's message stands.
  auto direct = definition::eval_toml_value(*f, *frame->find("sub"));
  ASSERT_FALSE(direct);
  EXPECT_EQ(read("sub"), direct.error().message);
}

}  // namespace
}  // namespace kolvo::product
