#pragma once
// The settings file's section "设置": every key with its type, its designed value and the
// control of the main window that holds it, in the order the file lists them; and the
// values the purpose and sensitivity presets put into the option editors. The window's
// load and save, qelvane-watch --ini and the tests all read these, so a key or a preset
// value is written here and nowhere else. No Qt: qelvane-watch links it too.
#include <string>
#include <vector>

namespace qelvane {

inline constexpr const char* kSettingsSection = "设置";

enum class TSettingType { Integer, Boolean, String };

struct TSettingKey {
  const char* Name;
  TSettingType Type;
  const char* Control;  // layout name of the control that holds it; empty: held elsewhere
  int Default;          // the control's designed value (integers and Booleans; a string's is empty)
};

// Purpose presets "迎客" and "监控" (item 2 is custom and sets nothing): times in ms.
struct TPurposeTimes {
  int TriggerMs, HoldMs, LockMs;
};
inline constexpr int kCustomPurpose = 2;
inline constexpr TPurposeTimes kPurposeTimes[kCustomPurpose] = {{1500, 3000, 1000}, {4000, 6000, 1000}};
// Sensitivity presets "高", "中", "低": the alarm threshold in percent (item 3 is custom).
inline constexpr int kSensitivityPresets = 3;
inline constexpr int kSensitivityThresholds[kSensitivityPresets] = {8, 16, 32};
// Sound presets: the greeting, the door bell, music, the system sound, silence.
inline constexpr int kSoundPresets = 5;

namespace SettingKey {
using enum TSettingType;
inline constexpr TSettingKey Camera{"摄像头", String, "CameraComboBox", 0};
inline constexpr TSettingKey CameraNumber{"摄像头编号", Integer, "CameraComboBox", -1};
inline constexpr TSettingKey Resolution{"分辨率", Integer, "VideoDescriptionComboBox", -1};
inline constexpr TSettingKey Purpose{"用途", Integer, "UseRadioGroup", 0};
inline constexpr TSettingKey Sensitivity{"灵敏度", Integer, "SensitiveRadioGroup", 0};
inline constexpr TSettingKey Sound{"声音", Integer, "SoundRadioGroup", 0};
inline constexpr TSettingKey Autorun{"随系统启动", Boolean, "AutorunCheckBox", 1};
inline constexpr TSettingKey StartMinimized{"启动时最小化到托盘", Boolean, "AutominCheckBox", 1};
inline constexpr TSettingKey CloseToTray{"关闭时最小化到托盘", Boolean, "MinTrayCheckBox", 1};
inline constexpr TSettingKey TriggerTime{"确认时间", Integer, "AlterTriggerTimeUpDown", 2000};
inline constexpr TSettingKey HoldTime{"保持时间", Integer, "AlterDistanceTimeUpDown", 2000};
inline constexpr TSettingKey LockTime{"锁定时间", Integer, "AlterLockedTimeUpDown", 1000};
inline constexpr TSettingKey SampleX{"X采样", Integer, "SamplingDistanceXUpDown", 16};
inline constexpr TSettingKey SampleY{"Y采样", Integer, "SamplingDistanceYUpDown", 16};
inline constexpr TSettingKey FrameDistance{"帧间隔", Integer, "SamplingFrameDistanceUpDown", 2};
inline constexpr TSettingKey Noise{"底噪", Integer, "SamplingColorFluctuateUpDown", 20};
inline constexpr TSettingKey Threshold{"阈值", Integer, "VideoAlterLimenUpDown", 8};
inline constexpr TSettingKey Silent{"无声", Boolean, "NotSoundRadioButton", 0};
inline constexpr TSettingKey Welcome{"欢迎光临", Boolean, "WelcomeButton", 1};
inline constexpr TSettingKey WelcomeCantonese{"欢迎光临粤语版", Boolean, "WelcomeCheckBox", 0};
inline constexpr TSettingKey Prelude{"使用音乐作前奏", Boolean, "PreludeCheckBox", 1};
inline constexpr TSettingKey DoorBell{"门铃", Boolean, "DingdangButton", 0};
inline constexpr TSettingKey Music{"音乐", Boolean, "MusicButton", 0};
inline constexpr TSettingKey DingDangCount{"叮铛次数", Integer, "DingDangCountUpDown", 3};
inline constexpr TSettingKey SystemSound{"操作系统默认", Boolean, "SysSoundButtun", 0};
inline constexpr TSettingKey CustomSound{"自定义", Boolean, "CustomSoundButton", 0};
inline constexpr TSettingKey Learn{"图像学习", Boolean, "LearnCheckBox", 1};
inline constexpr TSettingKey OnlyAlarms{"只显示警报信息", Boolean, "OnlyShowAlarmCheckBox", 1};
inline constexpr TSettingKey SoundFile{"声音文件", String, "SoundFileNameEdit", 0};
inline constexpr TSettingKey TrayHint{"在托盘提示", Boolean, "TrayHintCheckBox", 1};
inline constexpr TSettingKey Snapshots{"允许拍照", Boolean, "EnCapCheckBox", 0};
inline constexpr TSettingKey SnapshotFolder{"拍照路径", String, "", 0};  // the watch control's RecordFile
inline constexpr TSettingKey LanguageFile{"语言文件", String, "", 0};    // the window's LanguageFileName
inline constexpr TSettingKey Brightness{"亮度", Integer, "UpDown1", 0};
inline constexpr TSettingKey Contrast{"对比度", Integer, "UpDown2", 0};
inline constexpr TSettingKey Hue{"色度", Integer, "UpDown3", 0};
inline constexpr TSettingKey Saturation{"饱和度", Integer, "UpDown4", 0};
inline constexpr TSettingKey Sharpness{"锐度", Integer, "UpDown5", 0};
inline constexpr TSettingKey Gamma{"伽玛值", Integer, "UpDown6", 0};
inline constexpr TSettingKey Face{"界面", Integer, "FaceComboBox", -1};
inline constexpr TSettingKey Left{"左", Integer, "", 0};  // the window's left edge
inline constexpr TSettingKey Top{"上", Integer, "", 0};   // the window's top edge
}  // namespace SettingKey

// Every key in file order. The last three (face and window position) are written on every
// save; the others only when the save goes ahead.
inline constexpr const TSettingKey* kSettingsKeys[] = {
    &SettingKey::Camera,        &SettingKey::CameraNumber,  &SettingKey::Resolution,     &SettingKey::Purpose,
    &SettingKey::Sensitivity,   &SettingKey::Sound,         &SettingKey::Autorun,        &SettingKey::StartMinimized,
    &SettingKey::CloseToTray,   &SettingKey::TriggerTime,   &SettingKey::HoldTime,       &SettingKey::LockTime,
    &SettingKey::SampleX,       &SettingKey::SampleY,       &SettingKey::FrameDistance,  &SettingKey::Noise,
    &SettingKey::Threshold,     &SettingKey::Silent,        &SettingKey::Welcome,        &SettingKey::WelcomeCantonese,
    &SettingKey::Prelude,       &SettingKey::DoorBell,      &SettingKey::Music,          &SettingKey::DingDangCount,
    &SettingKey::SystemSound,   &SettingKey::CustomSound,   &SettingKey::Learn,          &SettingKey::OnlyAlarms,
    &SettingKey::SoundFile,     &SettingKey::TrayHint,      &SettingKey::Snapshots,      &SettingKey::SnapshotFolder,
    &SettingKey::LanguageFile,  &SettingKey::Brightness,    &SettingKey::Contrast,       &SettingKey::Hue,
    &SettingKey::Saturation,    &SettingKey::Sharpness,     &SettingKey::Gamma,          &SettingKey::Face,
    &SettingKey::Left,          &SettingKey::Top};
inline constexpr int kAlwaysWrittenKeys = 3;

// Section "扩展": the settings beyond the designed window, in file order; the section is
// written whole while one of them differs from its default, and not at all otherwise.
inline constexpr const char* kExtensionSection = "扩展";
namespace ExtensionKey {
using enum TSettingType;
inline constexpr TSettingKey Zone{"检测区域", String, "", 0};  // the watch control's DetectionZone; empty: all
inline constexpr TSettingKey LightGuard{"光线突变保护", Integer, "LightGuardUpDown", 0};
// The way a person coming in moves in the picture: "none", "up", "down", "left", "right".
inline constexpr TSettingKey EntryDirection{"进门方向", String, "", 0};
// What plays for one going out: "thanks" (the built-in thanks), "none", "custom" (the file).
inline constexpr TSettingKey LeaveSound{"离开时", String, "", 0};
inline constexpr TSettingKey LeaveSoundFile{"离开时声音文件", String, "", 0};
inline constexpr TSettingKey OpeningHours{"营业时间", Boolean, "OpeningHoursCheckBox", 0};
inline constexpr TSettingKey OpenFrom{"营业开始", String, "OpenFromEdit", 0};  // "hh:mm"
inline constexpr TSettingKey OpenTo{"营业结束", String, "OpenToEdit", 0};      // "hh:mm"
inline constexpr TSettingKey OpenDays{"营业日", Integer, "", 0x7F};  // DayCheckBox1 (Monday, bit 0) .. DayCheckBox7
inline constexpr TSettingKey HistoryDays{"访客记录保留天数", Integer, "HistoryDaysUpDown", 365};  // 0: for ever
inline constexpr TSettingKey SnapshotDays{"照片保留天数", Integer, "SnapshotDaysUpDown", 0};     // 0: for ever
inline constexpr TSettingKey KeepFreeGB{"最少空闲空间", Integer, "FreeSpaceUpDown", 0};          // GB, 0: off
// The MQTT publisher and the command run on each alarm (held by the window, not by controls).
inline constexpr TSettingKey Mqtt{"MQTT推送", Boolean, "", 0};
inline constexpr TSettingKey MqttHost{"MQTT服务器", String, "", 0};
inline constexpr TSettingKey MqttPort{"MQTT端口", Integer, "", 1883};
inline constexpr TSettingKey MqttTls{"MQTT加密", Boolean, "", 0};
inline constexpr TSettingKey MqttCaFile{"MQTT证书", String, "", 0};     // the CA file (PEM); empty: the system's
inline constexpr TSettingKey MqttUser{"MQTT用户", String, "", 0};
inline constexpr TSettingKey MqttPassword{"MQTT密码", String, "", 0};   // empty while the secret service keeps it
inline constexpr TSettingKey MqttPrefix{"MQTT主题前缀", String, "", 0};  // empty: "qelvane"
inline constexpr TSettingKey MqttClientId{"MQTT客户端标识", String, "", 0};  // empty: from the host name
inline constexpr TSettingKey AlarmCommand{"报警命令", String, "", 0};   // program and arguments; empty: none
// The change heat painted over the picture (the picture's context menu).
inline constexpr TSettingKey ShowHeat{"显示变化热图", Boolean, "", 0};
}  // namespace ExtensionKey

// The key names in file order.
const std::vector<std::string>& SettingsKeyOrder();

}  // namespace qelvane
