// The values of the product expression language. Every expression evaluates to
// one ExprValue, and the named values of an item (parameters, settings) are
// held as ExprValues too, so this is the common currency of evaluation.
//
// Four variants only: a double (the one numeric type; NaN and the infinities
// flow through arithmetic), a truth value, an owned UTF-8 text and an owned list
// that may nest and mix variants. Copying is deep: a value never shares its
// payload with another.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kolvo::product {

class ExprValue {
 public:
  using List = std::vector<ExprValue>;
  enum class Kind { Num, Bool, Text, List };

  // The number 0.
  ExprValue() : payload_(0.0) {}

  static ExprValue num(double value) { return ExprValue(std::in_place_index<0>, value); }
  static ExprValue boolean(bool value) { return ExprValue(std::in_place_index<1>, value); }
  static ExprValue text(std::string value) { return ExprValue(std::in_place_index<2>, std::move(value)); }
  static ExprValue list(List items) { return ExprValue(std::in_place_index<3>, std::move(items)); }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  bool is_num() const { return kind() == Kind::Num; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_text() const { return kind() == Kind::Text; }
  bool is_list() const { return kind() == Kind::List; }

  // Payload access; asking for the wrong variant is a bug (asserted).
  double as_num() const { return std::get<0>(payload_); }
  bool as_bool() const { return std::get<1>(payload_); }
  const std::string& as_text() const { return std::get<2>(payload_); }
  const List& as_list() const { return std::get<3>(payload_); }

  // Appends the text form: numbers shortest and positional ("3", "0.5", "-0",
  // "inf", "NaN"), truth values "true"/"false", texts as they are, lists as
  // "[a, b]" with their elements in the same form.
  void fmt(std::string& out) const;
  std::string to_text() const;

  // Deep copy (the copy constructor does the same; this names the intent).
  ExprValue clone() const { return *this; }

  // Value equality: same variant, numbers by IEEE == (0 == -0, NaN equals
  // nothing), texts by bytes, lists element by element. Not the language's ==.
  bool eq(const ExprValue& other) const;

 private:
  using Payload = std::variant<double, bool, std::string, List>;
  template <std::size_t I, class A>
  ExprValue(std::in_place_index_t<I> index, A&& arg) : payload_(index, std::forward<A>(arg)) {}
  Payload payload_;
};

// The text forms of the elements, in order.
std::vector<std::string> texts_of_values(const ExprValue::List& values);

// The texts joined with `separator` (the language always uses ", ").
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator = ", ");

}  // namespace kolvo::product
