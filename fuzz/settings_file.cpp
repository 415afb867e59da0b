// The settings file reader: any bytes, then the keys the window reads, and the text the
// window would write back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "IniFile.h"

using namespace qelvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIniFile ini = TIniFile::FromBytes(std::string(reinterpret_cast<const char*>(data), size));
  for (const char* key : {"摄像头", "摄像头编号", "分辨率", "语言文件", "截图路径"}) {
    ini.ReadString("设置", key);
    ini.ReadInteger("设置", key);
    ini.ReadBool("设置", key);
  }
  ini.WriteInteger("设置", "摄像头编号", 1);
  ini.OrderKeys("设置", {"摄像头", "摄像头编号"});
  ini.Text();
  return 0;
}
