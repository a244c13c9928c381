// The values of the product expression language, of every expression and of an
// item's named values.
//
// A double (NaN and the infinities flow through arithmetic), a truth value, a
// UTF-8 text, or a list that may nest and mix. Texts and lists are immutable,
// so copies share the payload: the scope's memo hands out the same list
// however often a name is used.
//
// Every value knows its size through all levels, so the evaluator can refuse
// one that would grow without bound (a list of a name used twice, nested a few
// dozen times, doubles at each level) before anything walks it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace kolvo::definition {

class ExprValue {
 public:
  using List = std::vector<ExprValue>;
  enum class Kind { Num, Bool, Text, List };

  ExprValue() : payload_(0.0) {}

  static ExprValue num(double value) { return ExprValue(std::in_place_index<0>, value); }
  static ExprValue boolean(bool value) { return ExprValue(std::in_place_index<1>, value); }
  static ExprValue text(std::string value);
  static ExprValue list(List items);

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  bool is_num() const { return kind() == Kind::Num; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_text() const { return kind() == Kind::Text; }
  bool is_list() const { return kind() == Kind::List; }

  // Payload access; asking for the wrong variant is a bug (asserted).
  double as_num() const { return std::get<0>(payload_); }
  bool as_bool() const { return std::get<1>(payload_); }
  const std::string& as_text() const { return *std::get<2>(payload_); }
  const List& as_list() const { return *std::get<3>(payload_); }

  // Through every level, saturating at SIZE_MAX; 0 for a number or truth value.
  std::size_t element_count() const { return elements_; }
  std::size_t text_bytes() const { return text_bytes_; }

  // Appends the text form: numbers shortest and positional ("3", "0.5", "-0",
  // "inf", "NaN"), truth values "true"/"false", texts as they are, lists as
  // "[a, b]" with their elements in the same form.
  void fmt(std::string& out) const;
  std::string to_text() const;

  // Shares the immutable payload, so cheap at any size.
  ExprValue clone() const { return *this; }

  // Value equality: same variant, numbers by IEEE == (0 == -0, NaN equals
  // nothing), texts by bytes, lists element by element. Not the language's ==.
  bool eq(const ExprValue& other) const;

 private:
  using Payload = std::variant<double, bool, std::shared_ptr<const std::string>, std::shared_ptr<const List>>;
  template <std::size_t I, class A>
  ExprValue(std::in_place_index_t<I> index, A&& arg) : payload_(index, std::forward<A>(arg)) {}
  Payload payload_;
  std::size_t elements_ = 0;
  std::size_t text_bytes_ = 0;
};

// Counted through every level; product values are a few dozen elements and
// short texts.
inline constexpr std::size_t kMaxValueElements = 100'000;
inline constexpr std::size_t kMaxValueTextBytes = 1 << 20;

// Fails with "the value is too large: more than 100000 list elements" or
// "the value is too large: more than 1048576 bytes of text".
Status check_value_size(const ExprValue& value);

// The text form for a message: at most kMessageQuoteBytes of it (cut at a
// character boundary, then "..."), formed without building the whole text.
std::string value_excerpt(const ExprValue& value);

std::vector<std::string> texts_of_values(const ExprValue::List& values);

// The language always uses ", ".
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator = ", ");

}  // namespace kolvo::definition
