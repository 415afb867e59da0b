#include "IniFile.h"

#include <SimpleIni.h>
#include <glib.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qelvane {

namespace {

constexpr size_t kMaxStringChars = 2047;

// One line as UTF-8: as it is when it is UTF-8, else from GB18030, else with what cannot be
// decoded replaced, so that a damaged line costs only itself.
std::string Utf8Line(const std::string& Line) {
  if (g_utf8_validate_len(Line.data(), Line.size(), nullptr)) return Line;
  gsize written = 0;
  if (gchar* utf8 = g_convert(Line.data(), static_cast<gssize>(Line.size()), "UTF-8", "GB18030", nullptr, &written,
                              nullptr)) {
    std::string text(utf8, written);
    g_free(utf8);
    return text;
  }
  gchar* valid = g_utf8_make_valid(Line.data(), static_cast<gssize>(Line.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

std::string Utf8FromStored(std::string Bytes) {
  if (Bytes.rfind("\xEF\xBB\xBF", 0) == 0) Bytes.erase(0, 3);
  if (g_utf8_validate_len(Bytes.data(), Bytes.size(), nullptr)) return Bytes;
  std::string text;
  size_t begin = 0;
  while (begin < Bytes.size()) {
    size_t end = Bytes.find('\n', begin);
    if (end == std::string::npos) end = Bytes.size();
    text += Utf8Line(Bytes.substr(begin, end - begin)) + '\n';
    begin = end + 1;
  }
  return text;
}

// The first Count characters of UTF-8 text.
std::string FirstChars(const std::string& Text, size_t Count) {
  const char* begin = Text.c_str();
  if (g_utf8_strlen(begin, static_cast<gssize>(Text.size())) <= static_cast<glong>(Count)) return Text;
  const char* end = g_utf8_offset_to_pointer(begin, static_cast<glong>(Count));
  return std::string(begin, end);
}

}  // namespace

struct TIniFile::TImpl {
  CSimpleIniA Ini{true, false, false};
};

TIniFile::TIniFile() : FImpl(std::make_unique<TImpl>()) { FImpl->Ini.SetSpaces(false); }
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

std::optional<TIniFile> TIniFile::Read(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return FromBytes(bytes.str());
}

TIniFile TIniFile::FromBytes(const std::string& Bytes) {
  TIniFile file;
  const std::string text = Utf8FromStored(Bytes);
  file.FImpl->Ini.LoadData(text.data(), text.size());
  return file;
}

std::optional<int> ParseIniInteger(const std::string& Text) {
  size_t at = Text.find_first_not_of(" \t");
  if (at == std::string::npos) return std::nullopt;
  const bool negative = Text[at] == '-';
  if (negative || Text[at] == '+') ++at;
  const bool hex = Text.compare(at, 2, "0x") == 0 || Text.compare(at, 2, "0X") == 0;
  if (hex) at += 2;
  const char* digits = Text.c_str() + at;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(digits, &end, hex ? 16 : 10);
  if (end == digits || *digits == '-' || *digits == '+' || *digits == ' ') return std::nullopt;
  // Hexadecimal values are 32-bit patterns ("0xFFFFFFFF" is -1); decimals saturate.
  if (hex) return static_cast<int>(static_cast<unsigned>(negative ? -v : v));
  const long long signedValue = negative ? -v : v;
  if (errno == ERANGE || signedValue > INT_MAX) return INT_MAX;
  if (signedValue < INT_MIN) return INT_MIN;
  return static_cast<int>(signedValue);
}

std::optional<int> TIniFile::ReadInteger(const std::string& Section, const std::string& Key) const {
  const char* value = FImpl->Ini.GetValue(Section.c_str(), Key.c_str(), nullptr);
  return value ? ParseIniInteger(value) : std::nullopt;
}

std::optional<bool> TIniFile::ReadBool(const std::string& Section, const std::string& Key) const {
  if (auto v = ReadInteger(Section, Key)) return *v != 0;
  return std::nullopt;
}

std::optional<std::string> TIniFile::ReadString(const std::string& Section, const std::string& Key) const {
  const char* value = FImpl->Ini.GetValue(Section.c_str(), Key.c_str(), nullptr);
  if (!value) return std::nullopt;
  return FirstChars(value, kMaxStringChars);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

void TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
  // A line break would end the value and start a line of its own.
  std::string oneLine = Value;
  for (char& c : oneLine)
    if (c == '\n' || c == '\r') c = ' ';
  FImpl->Ini.SetValue(Section.c_str(), Key.c_str(), oneLine.c_str());
}

void TIniFile::OrderKeys(const std::string& Section, const std::vector<std::string>& Keys) {
  std::vector<std::pair<std::string, std::string>> present;
  for (const std::string& key : Keys)
    if (const char* value = FImpl->Ini.GetValue(Section.c_str(), key.c_str(), nullptr)) present.emplace_back(key, value);
  for (const auto& entry : present) FImpl->Ini.Delete(Section.c_str(), entry.first.c_str());
  for (const auto& [key, value] : present) FImpl->Ini.SetValue(Section.c_str(), key.c_str(), value.c_str());
}

void TIniFile::EraseSection(const std::string& Section) { FImpl->Ini.Delete(Section.c_str(), nullptr); }

std::string TIniFile::Text() const {
  std::string text;
  FImpl->Ini.Save(text, false);
  return text;
}

}  // namespace qelvane
