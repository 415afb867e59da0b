// The settings file reader and writer: value rules, encodings, key order, damaged files.
#include <gtest/gtest.h>
#include <glib.h>

#include <random>

#include "IniFile.h"

using namespace qelvane;

namespace {

struct IntCase {
  const char* name;
  const char* text;
  std::optional<int> value;
};

// Hex text is taken as 32-bit two's-complement bits, so "0xFFFFFFFF" reads as -1, while a decimal
// past the int range gives INT_MAX. Digits followed by text keep the digits, but a bare "0x" is no
// number.
TEST(IniFile, IntegersDecimalOrHexadecimal) {
  const IntCase cases[] = {
      {"decimal", "2000", 2000},           {"negative", "-1", -1},          {"hex lower", "0x1F", 31},
      {"hex upper", "0X10", 16},           {"hex all ones", "0xFFFFFFFF", -1}, {"leading blank", " 12", 12},
      {"digits then text", "12abc", 12},   {"text", "abc", std::nullopt},   {"empty", "", std::nullopt},
      {"bare hex prefix", "0x", std::nullopt}, {"too large", "99999999999", INT_MAX},
  };
  // Each case's name goes into the failure message so a broken row can be found in the table.
  for (const IntCase& c : cases) EXPECT_EQ(ParseIniInteger(c.text), c.value) << c.name;
}

TEST(IniFile, ReadsKeysOfTheSectionAndSkipsAByteOrderMark) {
  // The same key in two sections stays apart, and the leading byte order mark must not become part
  // of the first section name.
  const TIniFile ini = TIniFile::FromBytes("\xEF\xBB\xBF[设置]\r\n阈值=16\r\n图像学习=0\r\n声音文件=/媒体/叮.wav\r\n[其它]\r\n阈值=3\r\n");
  EXPECT_EQ(ini.ReadInteger("设置", "阈值"), 16);
  EXPECT_EQ(ini.ReadBool("设置", "图像学习"), false);
  EXPECT_EQ(ini.ReadString("设置", "声音文件"), "/媒体/叮.wav");
  EXPECT_EQ(ini.ReadInteger("其它", "阈值"), 3);
  // A key the section lacks gives nullopt, and so does ReadBool on a value that is not a flag.
  EXPECT_EQ(ini.ReadInteger("设置", "底噪"), std::nullopt);
  EXPECT_EQ(ini.ReadBool("设置", "声音文件"), std::nullopt);
}

TEST(IniFile, TextThatIsNotUtf8IsReadAsGb18030) {
  const std::string utf8 = "[设置]\n声音文件=C:\\声音\\欢迎.wav\n阈值=20\n";
  gsize written = 0;
  // GB18030 bytes of the same text; the ASSERT_NE below proves they differ from the UTF-8, so the
  // reader really has to convert.
  gchar* gb = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "GB18030", "UTF-8", nullptr, &written, nullptr);
  ASSERT_NE(gb, nullptr);
  const std::string stored(gb, written);
  g_free(gb);
  ASSERT_NE(stored, utf8);
  const TIniFile ini = TIniFile::FromBytes(stored);
  EXPECT_EQ(ini.ReadString("设置", "声音文件"), "C:\\声音\\欢迎.wav");
  EXPECT_EQ(ini.ReadInteger("设置", "阈值"), 20);
}

TEST(IniFile, StringsAreCutAt2047Characters) {
  std::string value;
  // Each character is three UTF-8 bytes, so the cut is in characters; the validate check shows no
  // character is split.
  for (int i = 0; i < 2100; ++i) value += "字";
  const TIniFile ini = TIniFile::FromBytes("[设置]\n声音文件=" + value + "\n");
  const auto read = ini.ReadString("设置", "声音文件");
  ASSERT_TRUE(read);
  EXPECT_EQ(g_utf8_strlen(read->c_str(), -1), 2047);
  EXPECT_TRUE(g_utf8_validate(read->c_str(), -1, nullptr));
}

TEST(IniFile, WritesUtf8KeysInOrderWithoutAByteOrderMark) {
  TIniFile ini = TIniFile::FromBytes("[设置]\n界面=1\n左=5\n用户的=x\n");
  ini.WriteString("设置", "摄像头", "Qelvane虚拟摄像头");
  ini.WriteInteger("设置", "摄像头编号", 0);
  ini.WriteBool("设置", "无声", false);
  ini.WriteString("设置", "声音文件", "a\nb");
  ini.OrderKeys("设置", {"摄像头", "摄像头编号", "无声", "声音文件", "界面", "左"});
  // Keys left out of the order list stay first, and the listed ones follow in list order. The
  // newline inside a value is written as a space, so the line stays one key.
  EXPECT_EQ(ini.Text(), "[设置]\n用户的=x\n摄像头=Qelvane虚拟摄像头\n摄像头编号=0\n无声=0\n声音文件=a b\n界面=1\n左=5\n");
}

TEST(IniFile, ErasingASectionLeavesTheOthers) {
  TIniFile ini = TIniFile::FromBytes("[设置]\n阈值=12\n[扩展]\n光线突变保护=40\n");
  ini.EraseSection("扩展");
  // Erasing a section that is not there changes nothing.
  ini.EraseSection("没有");
  EXPECT_FALSE(ini.ReadInteger("扩展", "光线突变保护"));
  EXPECT_EQ(ini.Text(), "[设置]\n阈值=12\n");
}

TEST(IniFile, DamagedBytesLoadWhatTheyCan) {
  // A fixed seed keeps each round's damage the same from run to run, and the key before the noise
  // must still read.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes = "[设置]\n阈值=12\n";
    const int n = static_cast<int>(random() % 400);
    for (int i = 0; i < n; ++i) bytes += static_cast<char>(random() % 256);
    const TIniFile ini = TIniFile::FromBytes(bytes);
    EXPECT_EQ(ini.ReadInteger("设置", "阈值"), 12) << "round " << round;
    (void)ini.Text();
  }
}

TEST(IniFile, MissingFileIsNothing) {
  // A file that is not there gives no value at all, not an empty settings file.
  EXPECT_FALSE(TIniFile::Read("/nonexistent/Qelvane迎客器.ini").has_value());
}

}  // namespace
