// Failures are values: a Result holds the value or an Error, the user's whole
// sentence and, where the failure crosses the HTTP boundary, a snake_case code.
//
// Our own small type rather than std::expected: clang 14 (clang-tidy, clangd)
// cannot parse libstdc++ 12's <expected>. The surface mirrors std::expected so
// a later switch is mechanical.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kolvo {

struct Error {
  std::string message;
  std::string code;     // empty when none

  Error() = default;
  explicit Error(std::string message_text, std::string error_code = {})
      : message(std::move(message_text)), code(std::move(error_code)) {}

  friend bool operator==(const Error&, const Error&) = default;
};

// As std::unexpected is for std::expected.
template <class E = Error>
struct Unexpected {
  E error;
};

// Gives an Unexpected rather than a Result, so the same call fits a function returning any
// Result<T>: the conversion happens at the return.
inline Unexpected<Error> fail(std::string message, std::string code = {}) {
  return Unexpected<Error>{Error(std::move(message), std::move(code))};
}
inline Unexpected<Error> fail(Error error) { return Unexpected<Error>{std::move(error)}; }

// Holds exactly one of value and error. Values convert implicitly, while a failure comes in only
// through Unexpected, so returning a plain string from a function giving Result<std::string> is a
// success.
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result()
    requires std::is_default_constructible_v<T>
      : state_(std::in_place_index<0>) {}
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Builds the value in place from anything T can be constructed from, explicit constructors
  // included. The exclusions leave T, Result and Unexpected<E> to the other constructors, which
  // this greedy template would otherwise compete with.
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result> &&
             !std::is_same_v<std::remove_cvref_t<U>, Unexpected<E>>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Result(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & {
    // With NDEBUG the assert is gone and std::get throws std::bad_variant_access instead.
    assert(has_value() && "Result::value() on a failure");
    return std::get<0>(state_);
  }
  const T& value() const& {
    assert(has_value() && "Result::value() on a failure");
    return std::get<0>(state_);
  }
  // Moves the value out but leaves the state's index alone, so has_value() stays true on a Result
  // whose value is already spent.
  T&& value() && {
    assert(has_value() && "Result::value() on a failure");
    return std::get<0>(std::move(state_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& {
    assert(!has_value() && "Result::error() on a success");
    return std::get<1>(state_);
  }
  E&& error() && {
    assert(!has_value() && "Result::error() on a success");
    return std::get<1>(std::move(state_));
  }

  template <class U>
  T value_or(U&& fallback) const& {
    // Copies the value, as this overload is const; the fallback is converted only on a failure.
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  // Reached by index, never by type, so T and E may be the same type.
  std::variant<T, E> state_;
};

// A variant cannot hold void, so success is a flag beside an error that is default-constructed
// until a failure sets it. With NDEBUG, value() checks nothing and error() on a success returns
// that empty error.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
  Result(Unexpected<G> failure) : error_(std::move(failure.error)), failed_(true) {}

  bool has_value() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const { assert(has_value() && "Result::value() on a failure"); }

  const E& error() const& {
    assert(failed_ && "Result::error() on a success");
    return error_;
  }
  E&& error() && {
    assert(failed_ && "Result::error() on a success");
    return std::move(error_);
  }

 private:
  E error_{};
  bool failed_ = false;
};

using Status = Result<void>;

inline Status ok() { return {}; }

}  // namespace kolvo

// Propagates a failure: KOLVO_TRY(auto x, compute()); or KOLVO_TRY_STATUS(check()).
#define KOLVO_CONCAT_INNER(a, b) a##b
#define KOLVO_CONCAT(a, b) KOLVO_CONCAT_INNER(a, b)
// Several statements, so that `decl` lives on in the enclosing scope; it therefore cannot be the
// body of an unbraced if. `expr` is evaluated once.
#define KOLVO_TRY_IMPL(tmp, decl, expr)              \
  auto tmp = (expr);                                 \
  if (!tmp.has_value()) return ::kolvo::Unexpected{std::move(tmp).error()}; \
  decl = std::move(tmp).value()
// A comma outside parentheses splits the arguments: a call such as f<a, b>() needs parentheses
// around it.
#define KOLVO_TRY(decl, expr) KOLVO_TRY_IMPL(KOLVO_CONCAT(kolvo_try_, __LINE__), decl, expr)
// The do-while makes this one statement, usable under an unbraced if, and keeps its local name
// from clashing.
#define KOLVO_TRY_STATUS(expr)                                        \
  do {                                                                \
    auto kolvo_status_ = (expr);                                      \
    if (!kolvo_status_.has_value())                                   \
      return ::kolvo::Unexpected{std::move(kolvo_status_).error()};   \
  } while (0)
