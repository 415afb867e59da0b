#pragma once
// The settings file: an INI file of sections and "key=value" lines, read as Windows writes
// it and written as UTF-8. Keys keep the order in which they were read or first written.
// Reading never fails: what cannot be read is simply absent, and callers keep their value.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qelvane {

class TIniFile {
 public:
  TIniFile();
  ~TIniFile();
  TIniFile(TIniFile&&) noexcept;
  TIniFile& operator=(TIniFile&&) noexcept;

  // The file's keys; nothing when the file is missing or cannot be read.
  static std::optional<TIniFile> Read(const std::string& Path);
  // Text as stored: a UTF-8 byte-order mark is skipped, and text that is not UTF-8 is
  // taken as GB18030 (what a Simplified Chinese Windows writes).
  static TIniFile FromBytes(const std::string& Bytes);

  // Decimal, or hexadecimal after "0x"/"0X"; nothing when missing or not a number.
  std::optional<int> ReadInteger(const std::string& Section, const std::string& Key) const;
  // An integer, non-zero meaning true.
  std::optional<bool> ReadBool(const std::string& Section, const std::string& Key) const;
  // At most 2047 characters of the value.
  std::optional<std::string> ReadString(const std::string& Section, const std::string& Key) const;

  void WriteInteger(const std::string& Section, const std::string& Key, int Value);
  // "1" or "0".
  void WriteBool(const std::string& Section, const std::string& Key, bool Value);
  void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);

  // Removes the section with all its keys; nothing when there is none.
  void EraseSection(const std::string& Section);

  // Moves the listed keys of Section that exist to its end, in the listed order.
  void OrderKeys(const std::string& Section, const std::vector<std::string>& Keys);

  // The whole file as UTF-8 without a byte-order mark.
  std::string Text() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// A settings value as text: the integer rules of ReadInteger.
std::optional<int> ParseIniInteger(const std::string& Text);

}  // namespace qelvane
