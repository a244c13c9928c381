// Runs one scope under a named locale, for the C library (setlocale) and the
// C++ library (std::locale::global) alike, as a program that calls
// setlocale(LC_ALL, "") does under that user's locale (Qt's window does), and
// puts both back when the scope ends, a failed assertion included.
#pragma once

#include <clocale>
#include <locale>
#include <optional>
#include <string>

namespace kolvo::test_support {

// The locale with a decimal comma that the tests run under; scripts/setup.sh
// generates it.
inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : old_c_(std::setlocale(LC_ALL, nullptr)), old_cpp_(std::locale()) {
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      return;  // not generated on this machine: ok() says so
    }
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() {
    std::locale::global(old_cpp_);
    std::setlocale(LC_ALL, old_c_.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // Whether the locale is in force; a test asserts it with missing() as the
  // message rather than passing in the locale it started in.
  bool ok() const { return ok_; }
  static std::string missing(const char* name) {
    return std::string("the locale ") + name + " is not generated on this machine (scripts/setup.sh generates it)";
  }

 private:
  std::string old_c_;
  std::locale old_cpp_;
  bool ok_ = false;
};

}  // namespace kolvo::test_support
