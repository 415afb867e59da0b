#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace qelvane {

std::string FixedText(double Value, int Decimals) {
  char text[400];  // the largest double in full, with its decimals
  const auto [last, error] = std::to_chars(text, text + sizeof text, Value, std::chars_format::fixed, Decimals);
  return error == std::errc() ? std::string(text, last) : std::string();
}

double RoundedRate(double Percent) { return std::round(Percent * 10.0) / 10.0; }

}  // namespace qelvane
