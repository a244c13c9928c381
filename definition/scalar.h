// A literal-or-expression value of a product definition. The expression layer
// evaluates it; the reader never looks inside a text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kolvo::definition {

struct Scalar {
  struct Bool {
    bool value = false;
    friend bool operator==(const Bool&, const Bool&) = default;
  };
  struct Num {
    double value = 0.0;  // an integer of the text as the nearest double
    friend bool operator==(const Num&, const Num&) = default;
  };
  struct Text {
    std::string value;  // an expression, unparsed
    friend bool operator==(const Text&, const Text&) = default;
  };
  using Form = std::variant<Bool, Num, Text>;

  Form form;

  Scalar() : form(Num{}) {}
  Scalar(Bool value) : form(value) {}
  Scalar(Num value) : form(value) {}
  Scalar(Text value) : form(std::move(value)) {}
  static Scalar boolean(bool value) { return Scalar(Bool{value}); }
  static Scalar number(double value) { return Scalar(Num{value}); }
  static Scalar text(std::string value) { return Scalar(Text{std::move(value)}); }

  bool is_bool() const { return std::holds_alternative<Bool>(form); }
  bool is_num() const { return std::holds_alternative<Num>(form); }
  bool is_text() const { return std::holds_alternative<Text>(form); }
  // Null for another form.
  const bool* as_bool() const { return is_bool() ? &std::get<Bool>(form).value : nullptr; }
  const double* as_num() const { return is_num() ? &std::get<Num>(form).value : nullptr; }
  const std::string* as_text() const { return is_text() ? &std::get<Text>(form).value : nullptr; }

  // Same form and payload; a NaN number is unequal to itself, as doubles are.
  friend bool operator==(const Scalar&, const Scalar&) = default;
};

}  // namespace kolvo::definition
