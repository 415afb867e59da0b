#pragma once
// The C library's locale of a German desktop, de_DE.UTF-8, where printf writes 23.4 as
// "23,40"; Qt switches the program to the user's locale as it starts. For tests of text
// that must not follow it. The locale comes from the system, or from the folder the CMake
// fixture CommaLocale makes with localedef (QELVANE_TEST_LOCALES), found through LOCPATH.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace qelvane::testing {

class TCommaLocale {
 public:
  TCommaLocale() : FWas(std::setlocale(LC_ALL, nullptr)) {
    if (const char* path = std::getenv("LOCPATH")) FLocPath = path;
    if (!std::setlocale(LC_ALL, kName)) {
      setenv("LOCPATH", QELVANE_TEST_LOCALES, 1);
      if (!std::setlocale(LC_ALL, kName)) {
        FWhy = std::string("no locale ") + kName + " on the system nor in " + QELVANE_TEST_LOCALES +
               " (the test fixture CommaLocale makes it with localedef from the package locales)";
        return;
      }
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    if (std::string(text) != "1,5") FWhy = std::string(kName) + " writes 1.5 as " + text;
  }
  ~TCommaLocale() {
    std::setlocale(LC_ALL, FWas.c_str());
    if (FLocPath) setenv("LOCPATH", FLocPath->c_str(), 1);
    else unsetenv("LOCPATH");
  }
  TCommaLocale(const TCommaLocale&) = delete;
  TCommaLocale& operator=(const TCommaLocale&) = delete;

  // Empty when the locale is in effect; else why it is not.
  const std::string& Why() const { return FWhy; }

 private:
  static constexpr const char* kName = "de_DE.UTF-8";
  std::string FWas;
  std::optional<std::string> FLocPath;
  std::string FWhy;
};

}  // namespace qelvane::testing
