#pragma once
#include <stdexcept>
#include <string>

namespace qelvane {

// An error of the capture platform; its text reads like "Could not open device. ($80004005)."
class TPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<text> ($<hex code>)."
std::string PlatformErrorText(const std::string& text, unsigned code);

}  // namespace qelvane
