// The main window's packed layout as the build produces it: unpacked twice, read back, and
// checked against the window's control inventory and against what the toolkit accepts.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <map>
#include <memory>
#include <optional>

#include "ComCtrls.h"
#include "ComponentStream.h"
#include "PackedBlock.h"
#include "Persistent.h"
#include "Properties.h"
#include "Registry.h"
#include "WatchControl.h"

using namespace qelvane;
namespace tk = qelvane::toolkit;

// PrintTo is declared inside Qt's own namespace so that googletest finds it by argument-dependent
// lookup. A failed EXPECT_EQ on QString or std::optional<QString> then prints the text in quotes
// instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Name of the root window. Collect uses it as the parent of every top-level object in the stream,
// and kInventory and the hidden-label test use it as the expected parent.
constexpr const char* kWindow = "WatchForm";

// Every handler the window declares for its controls.
const QSet<QString> kHandlers = {
    "VWVideoAlter", "VWAlterChange", "VWDblClick", "FaceComboBoxCloseUp", "PageControl1Change",
    "Button1Click", "Button2Click", "Button3Click", "Button4Click", "Button5Click", "Button6Click",
    "SaveButtonClick", "Button7Click", "Button8Click", "MediaPlayer1Notify", "CameraComboBoxChange",
    "VideoDescriptionComboBoxChange", "UseRadioGroupClick", "SensitiveRadioGroupClick", "SoundRadioGroupClick",
    "AutorunCheckBoxClick", "OptionTimeUpDownsChanging", "OptionUpDownsChanging", "UpdownChange",
    "LearnCheckBoxClick", "CamUpDownChanging", "CamUpDownChange", "WelcomeButtonClick", "TestSoundButtonClick",
    "StopSoundButtonClick", "CustomSoundFileButtonClick", "SoundFileNameEditChange", "DingDangCountEditChange",
    "DingDangCountUpDownChanging", "TrayHintCheckBoxClick", "OnlyShowAlarmCheckBoxClick", "EnCapCheckBoxClick",
    "CapPathButtonClick", "CapPathEditExit", "Shape3MouseDown", "Shape1MouseDown", "L7834234MouseDown",
    "ClearZoneButtonClick", "LightGuardUpDownChanging", "LightGuardEditChange", "OpeningHoursCheckBoxClick",
    "OpeningTimeEditChange", "OpeningTimeEditRefuse", "StatisticsButtonClick", "KeepUpDownChanging", "KeepEditChange",
    "KeepEditExit", "MqttCheckBoxClick", "MqttEditChange", "MqttEditExit", "EntryDirectionComboBoxChange",
    "LeaveSoundComboBoxChange", "LeaveSoundFileButtonClick", "SuggestZoneButtonClick", "TakeZoneButtonClick",
    "DropZoneButtonClick"};

// One object as found in the layout. object points into the Inventory's own sequence, which is
// never changed once built. index counts from 0 within the parent's children, so it reflects
// stream order among siblings only.
struct Placed {
  const Object* object;
  QString parent;
  int index;  // among its siblings
};

// The unpacked object tree plus an index of every object at any depth by name. When a name
// repeats, byName keeps the first object and duplicates gets one entry for each later repeat.
struct Inventory {
  ComponentSequence sequence;
  std::map<QString, Placed> byName;
  QStringList duplicates;
};

// Walks the tree depth-first and records each object before its children, which are recorded under
// its name. emplace leaves an existing entry untouched and reports false. For example, a second
// "Label1" anywhere is listed in duplicates while Get keeps returning the first.
void Collect(const std::vector<Object>& objects, const QString& parent, Inventory& inventory) {
  for (size_t i = 0; i < objects.size(); ++i) {
    const Object& o = objects[i];
    if (!inventory.byName.emplace(o.name, Placed{&o, parent, int(i)}).second) inventory.duplicates << o.name;
    Collect(o.children, o.name, inventory);
  }
}

// Builds the inventory once, on first use, in a function-local static that every test shares. The
// path comes from the QELVANE_WATCHFORM_LAYOUT macro. If the file is missing, the throw leaves the
// static uninitialised, so each later call tries again and fails in its own test.
const Inventory& Layout() {
  static const Inventory inventory = [] {
    QFile file(QStringLiteral(QELVANE_WATCHFORM_LAYOUT));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("packed layout missing");
    Inventory result;
    // The file holds a packed block whose unpacked content is itself packed. Only the second
    // unpack yields the component stream that ReadComponentSequence reads into objects.
    result.sequence = ReadComponentSequence(UnpackBlock(UnpackBlock(file.readAll())));
    Collect(result.sequence, QString::fromLatin1(kWindow), result);
    return result;
  }();
  return inventory;
}

// Linear scan that returns the first property with this exact name, or null when the object stores
// none. An absent property means the stream left it at its default.
const Value* Find(const Object& o, const QString& name) {
  for (const Property& p : o.properties)
    if (p.name == name) return &p.value;
  return nullptr;
}

// Gives three kinds of result. Absence gives nullopt. A Text or Identifier gives its string, so
// references such as ActivePage read as the target's name. Any other value gives a marker string,
// so it can never compare equal to an expected absence or to the expected text.
std::optional<QString> TextOf(const Object& o, const QString& name) {
  const Value* v = Find(o, name);
  if (!v) return std::nullopt;
  if (const auto* t = std::get_if<Text>(&v->data)) return t->text;
  if (const auto* id = std::get_if<Identifier>(&v->data)) return id->name;
  return QStringLiteral("(not a text)");
}

// Yields a value only for a stored integer. A missing property and one of another type both give
// nullopt, so either makes an EXPECT_EQ against a number fail.
std::optional<qint64> IntOf(const Object& o, const QString& name) {
  const Value* v = Find(o, name);
  if (!v) return std::nullopt;
  if (const auto* n = std::get_if<qint64>(&v->data)) return *n;
  return std::nullopt;
}

// True only when Visible is stored and equals false; an object with no Visible property counts as
// shown.
bool Hidden(const Object& o) {
  const Value* v = Find(o, "Visible");
  return v && v->data == ValueData(false);
}

// Looks a control up by name across the whole tree. An unknown name throws with that name in the
// message, which googletest reports as a failure of the running test.
const Object& Get(const QString& name) {
  const auto it = Layout().byName.find(name);
  if (it == Layout().byName.end()) throw std::runtime_error(("no control " + name).toStdString());
  return *it->second.object;
}

// at() throws std::out_of_range for a name the layout lacks.
QString ParentOf(const QString& name) { return Layout().byName.at(name).parent; }

// One row of the control inventory; every field is a UTF-8 literal and is converted to QString at
// comparison time.
struct Expected {
  const char* name;
  const char* className;
  const char* parent;
  const char* text;  // Caption, or Text for edits and combo boxes; nullptr: none stored
  const char* hint;  // nullptr: none stored
};

// Rows are looked up by name, so their order is free. The table does not cover every control:
// objects absent from it go unchecked here, and a parent named in a row, such as GroupBox11, need
// not have a row of its own.
const Expected kInventory[] = {
    {"VW", "TVideoWatchWindow", kWindow, nullptr, "监控画面。"},
    {"Label1", "TLabel", kWindow, "变化率：", "视频变化率。"},
    {"Bevel2", "TBevel", kWindow, nullptr, "视频变化率。"},
    {"ScaleShape", "TShape", kWindow, nullptr, "视频变化率。"},
    {"Label2", "TLabel", kWindow, "0%", "视频变化率。"},
    {"AlterStatePanel", "TShape", kWindow, nullptr, "状态指示器。"},
    {"AlterStateLabel", "TLabel", kWindow, "----", "状态指示器。"},
    {"Label33", "TLabel", kWindow, "界面：", nullptr},
    {"FaceComboBox", "TComboBox", kWindow, "常用", nullptr},
    {"ListView1", "TListView", kWindow, nullptr, "警报记录。"},
    {"Panel1", "TPanel", kWindow, nullptr, nullptr},
    {"Bevel1", "TBevel", kWindow, nullptr, nullptr},
    {"PageControl1", "TPageControl", kWindow, nullptr, nullptr},
    {"Button5", "TButton", kWindow, "按默认设置(&D)", "按默认设置。"},
    {"Button6", "TButton", kWindow, "恢复保存值(&R)", "恢复保存值。"},
    {"SaveButton", "TButton", kWindow, "保存设置(&S)", "保存设置。"},
    {"MediaPlayer1", "TMediaPlayer", kWindow, nullptr, nullptr},
    {"erioewry", "TImage", kWindow, nullptr, nullptr},
    {"ComboBox1", "TComboBox", kWindow, "ChineseSimp 简体中文", nullptr},
    {"Label34", "TLabel", kWindow, "当前语言：", nullptr},
    {"Label37", "TLabel", kWindow, "翻译：Tarvesh", nullptr},
    {"FontName", "TLabel", kWindow, "FontName", nullptr},
    {"FontSize", "TLabel", kWindow, "FontSize", nullptr},
    {"FontCharset", "TLabel", kWindow, "FontCharset", nullptr},
    {"message1", "TLabel", kWindow,
     "程序运行出现异常情况，可能是硬件不正常工作，这将使系统出现不稳定，请尽快保存所有工作，并且重新启动系统！", nullptr},
    {"message12", "TLabel", kWindow, "被监控范围达到警报状态！ ", nullptr},
    {"message20", "TLabel", kWindow, " 初始化中......", nullptr},
    {"message26", "TLabel", kWindow, "波形文件(*.wav)|*.wav|Mp3 格式音频媒体文件(*.Mp3)|*.mp3|全部|*.*", nullptr},
    {"message32", "TLabel", kWindow, "事件", nullptr},
    {"Button1", "TButton", "Panel1", "开始监控(&P)", "开始监控。"},
    {"Button2", "TButton", "Panel1", "缩小到托盘(&M)", "缩小到托盘。"},
    {"Button3", "TButton", "Panel1", "暂停(&T)", "暂停。"},
    {"Button4", "TButton", "Panel1", "退出(&X)", "退出。"},
    {"ShortcutTabSheet", "TTabSheet", "PageControl1", "快捷选择", nullptr},
    {"AnalyseTabSheet", "TTabSheet", "PageControl1", "警报逻辑", nullptr},
    {"SensitiveTabSheet", "TTabSheet", "PageControl1", "采样分析", nullptr},
    {"WaveTabSheet", "TTabSheet", "PageControl1", "警报设置", nullptr},
    {"ReportTabSheet", "TTabSheet", "PageControl1", "统计报告", "统计数据。"},
    {"AboutTabSheet", "TTabSheet", "PageControl1", "关于软件", nullptr},
    {"CameraComboBox", "TComboBox", "ShortcutTabSheet", nullptr, "选择摄像头。"},
    {"VideoDescriptionComboBox", "TComboBox", "ShortcutTabSheet", nullptr, "设置拍摄分辨率。"},
    {"UseRadioGroup", "TRadioGroup", "ShortcutTabSheet", "用途", "选择用途。"},
    {"SensitiveRadioGroup", "TRadioGroup", "ShortcutTabSheet", "灵敏度", "选择灵敏度。"},
    {"SoundRadioGroup", "TRadioGroup", "ShortcutTabSheet", "声音", "选择警报声音。"},
    {"RadioGroup4", "TRadioGroup", "ShortcutTabSheet", "启动/退出", "设置启动选项。"},
    {"AutorunCheckBox", "TCheckBox", "ShortcutTabSheet", "随系统启动", "选择随系统启动。"},
    {"AutominCheckBox", "TCheckBox", "ShortcutTabSheet", "启动时最小化到托盘", "选择启动时最小化到托盘。"},
    {"MinTrayCheckBox", "TCheckBox", "ShortcutTabSheet", "关闭时最小化到托盘", "选择关闭时最小化到托盘。"},
    {"Label9", "TLabel", "AnalyseTabSheet", "异动持续：", "选择异动持续时间。"},
    {"Edit6", "TEdit", "AnalyseTabSheet", "2000", "选择异动持续时间。"},
    {"AlterTriggerTimeUpDown", "TUpDown", "AnalyseTabSheet", nullptr, "选择异动持续时间。"},
    {"Label30", "TLabel", "AnalyseTabSheet", "锁定时间：", "警报后锁定时间。"},
    {"Edit8", "TEdit", "AnalyseTabSheet", "1000", "警报后锁定时间。"},
    {"Label31", "TLabel", "AnalyseTabSheet", "毫秒", "警报后锁定时间。"},
    {"GroupBox1", "TGroupBox", "SensitiveTabSheet", "采样间隔", "设置采样间隔。"},
    {"Label5", "TLabel", "GroupBox1", "横向采样间隔：", "设定横向采样间隔。"},
    {"Edit4", "TEdit", "GroupBox1", "2", "选择采样帧间隔。"},
    {"GroupBox2", "TGroupBox", "SensitiveTabSheet", "图像底噪过滤器", "图像底噪过滤器。"},
    {"LearnCheckBox", "TCheckBox", "GroupBox2", "启用自适应功能", "启用自适应功能。"},
    {"GroupBox3", "TGroupBox", "SensitiveTabSheet", "警报阈值", "选择警报阈值。"},
    {"Edit5", "TEdit", "GroupBox3", "8", "选择警报阈值。"},
    {"GroupBox7", "TGroupBox", "SensitiveTabSheet", "图像参数", nullptr},
    {"Label45", "TLabel", "GroupBox7", "伽玛值：", "设置伽玛值。"},
    {"Edit11", "TEdit", "GroupBox7", "0", "设置色度。"},
    {"UpDown6", "TUpDown", "GroupBox7", nullptr, "设置伽玛值。"},
    {"Button8", "TButton", "GroupBox7", "默认", nullptr},
    {"GroupBox4", "TGroupBox", "WaveTabSheet", "警报声音", "警报声音。"},
    {"WelcomeButton", "TRadioButton", "GroupBox4", "欢迎光临", nullptr},
    {"SysSoundButtun", "TRadioButton", "GroupBox4", "默认", nullptr},
    {"PreludeCheckBox", "TCheckBox", "GroupBox4", "音乐前奏", nullptr},
    {"DingDangCountEdit", "TEdit", "GroupBox4", "3", nullptr},
    {"SoundFileNameEdit", "TEdit", "GroupBox4", nullptr, "自定义声音"},
    {"TestSoundButton", "TBitBtn", "GroupBox4", "试播", nullptr},
    {"StopSoundButton", "TBitBtn", "GroupBox4", "停止", nullptr},
    {"GroupBox5", "TGroupBox", "WaveTabSheet", "警报提示", "警报提示。"},
    {"TrayHintCheckBox", "TCheckBox", "GroupBox5", "在托盘显示警报提示", "在托盘显示警报提示。"},
    {"GroupBox6", "TGroupBox", "WaveTabSheet", "自动拍摄", "自动拍摄。"},
    {"EnCapCheckBox", "TCheckBox", "GroupBox6", "允许", "允许警报时自动拍摄。"},
    {"CapPathEdit", "TEdit", "GroupBox6", nullptr, "存放照片的文件夹。"},
    {"CapPathButton", "TButton", "GroupBox6", "浏览", "存放照片的文件夹。"},
    {"Label13", "TLabel", "ReportTabSheet", "0", nullptr},
    {"OnlyShowAlarmCheckBox", "TCheckBox", "ReportTabSheet", "只显示警报信息", "选择只显示警报信息。"},
    {"Button7", "TButton", "ReportTabSheet", "清除记录", "清除记录。"},
    {"Shape2", "TShape", "AboutTabSheet", nullptr, nullptr},
    {"ExtendTabSheet", "TTabSheet", "PageControl1", "扩展设置", "检测区域、光线突变保护和营业时间。"},
    {"GroupBox8", "TGroupBox", "ExtendTabSheet", "检测区域", "只在这个区域里检测变化。"},
    {"ZoneLeftEdit", "TEdit", "GroupBox8", nullptr, "区域左边，占画面宽度的百分比。"},
    {"ClearZoneButton", "TButton", "GroupBox8", "清除", "清除检测区域，检测整个画面。"},
    {"GroupBox9", "TGroupBox", "ExtendTabSheet", "光线突变保护", "画面突然大片变化（开灯、关灯）时重新学习背景，不报警。"},
    {"LightGuardEdit", "TEdit", "GroupBox9", "0", "一帧的变化率达到这个值就当作光线突变；0 为关闭。"},
    {"GroupBox10", "TGroupBox", "ExtendTabSheet", "营业时间", "营业时间外照常监控和记录，只是不播放迎宾声。"},
    {"OpeningHoursCheckBox", "TCheckBox", "GroupBox10", "营业时间外不播放迎宾声", "营业时间外照常监控和记录，只是不播放迎宾声。"},
    {"Label53", "TLabel", "GroupBox10", "从：", "营业开始和结束的时间（时:分），可以跨过午夜；两者相同表示全天营业。"},
    {"OpenFromEdit", "TDateTimePicker", "GroupBox10", nullptr, "营业开始和结束的时间（时:分），可以跨过午夜；两者相同表示全天营业。"},
    {"Label54", "TLabel", "GroupBox10", "到：", "营业开始和结束的时间（时:分），可以跨过午夜；两者相同表示全天营业。"},
    {"OpenToEdit", "TDateTimePicker", "GroupBox10", nullptr, "营业开始和结束的时间（时:分），可以跨过午夜；两者相同表示全天营业。"},
    {"DayCheckBox1", "TCheckBox", "GroupBox10", "一", "营业时间适用的星期。"},
    {"DayCheckBox7", "TCheckBox", "GroupBox10", "日", "营业时间适用的星期。"},
    {"MqttTabSheet", "TTabSheet", "PageControl1", "消息推送", "MQTT 推送（Home Assistant）和报警命令。"},
    {"MqttCheckBox", "TCheckBox", "GroupBox11", "推送到 MQTT 服务器", "把来客事件发布到 MQTT 服务器，Home Assistant 会自动发现迎客器。"},
    {"MqttPasswordEdit", "TEdit", "GroupBox11", nullptr, "登录密码，保存在系统密钥环里；没有密钥环时保存在只有本人可读的设置文件里。"},
    {"AlarmCommandEdit", "TEdit", "GroupBox12", nullptr, "每次报警运行的程序和参数（不经过 shell，事件在环境变量里），30 秒后结束。"},
};

// Turns a null expectation into nullopt so it compares equal to TextOf's result for a property
// that is not stored.
std::optional<QString> Opt(const char* s) {
  return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

// The duplicate check runs first, because with duplicates a lookup by name would silently check
// only the first object of each repeated name.
TEST(WatchFormLayout, ControlsHaveTheirClassParentTextsAndHints) {
  EXPECT_TRUE(Layout().duplicates.isEmpty()) << Layout().duplicates.join(' ').toStdString();
  for (const Expected& e : kInventory) {
    SCOPED_TRACE(e.name);
    const Object& o = Get(e.name);
    EXPECT_EQ(o.className, QString::fromUtf8(e.className));
    EXPECT_EQ(ParentOf(e.name), QString::fromUtf8(e.parent));
    // Edits and combo boxes store their string as Text and everything else as Caption. The row's
    // text field means whichever of the two the class uses.
    const bool textual = o.className == "TEdit" || o.className == "TComboBox";
    EXPECT_EQ(TextOf(o, textual ? "Text" : "Caption"), Opt(e.text));
    EXPECT_EQ(TextOf(o, "Hint"), Opt(e.hint));
  }
}

// Each listed control must store all four of Left, Top, Width and Height as integers. A missing
// one yields nullopt and fails its check.
TEST(WatchFormLayout, WindowChildrenHaveTheirGeometry) {
  struct Box {
    const char* name;
    int left, top, width, height;
  };
  const Box boxes[] = {{"VW", 12, 16, 297, 217},          {"Label1", 9, 251, 48, 12},
                       {"Bevel2", 59, 248, 55, 19},       {"ScaleShape", 60, 249, 24, 17},
                       {"Label2", 114, 251, 24, 12},      {"AlterStatePanel", 143, 248, 62, 21},
                       {"AlterStateLabel", 146, 250, 55, 15}, {"Label33", 219, 251, 36, 12},
                       {"FaceComboBox", 256, 248, 53, 20}, {"ListView1", 12, 279, 297, 115},
                       {"Panel1", 11, 408, 298, 21},      {"Bevel1", 318, 16, 2, 415},
                       {"PageControl1", 325, 16, 268, 386}, {"Button5", 328, 408, 85, 21},
                       {"Button6", 419, 408, 85, 21},     {"SaveButton", 510, 408, 75, 21},
                       {"MediaPlayer1", 324, 119, 253, 30}, {"erioewry", 1000, -1, 253, 334}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    const Object& o = Get(b.name);
    EXPECT_EQ(IntOf(o, "Left"), b.left);
    EXPECT_EQ(IntOf(o, "Top"), b.top);
    EXPECT_EQ(IntOf(o, "Width"), b.width);
    EXPECT_EQ(IntOf(o, "Height"), b.height);
  }
  // Off the visible area: right of the 597 pixels of client width.
  for (const char* name : {"ComboBox1", "Label34", "Label37", "FontName", "message32"})
    EXPECT_GE(IntOf(Get(name), "Left").value_or(0), 597) << name;
}

// Checks 101 names: the 17 listed plus message1 through message84. Each must sit directly in the
// window and be hidden.
TEST(WatchFormLayout, MessageAndFontLabelsAreHiddenLabelsOfTheWindow) {
  QStringList names = {"FontName", "FontSize", "FontCharset", "Label41", "Label42", "Label43", "Label44",
                       "a12e21412", "Tarvesh", "ComboBox1", "Label34", "Label37", "MediaPlayer1", "erioewry",
                       "AboutMottoLabel", "AboutGreetingLabel", "AboutVersionLabel"};
  for (int i = 1; i <= 84; ++i) names << QStringLiteral("message%1").arg(i);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const Object& o = Get(name);
    EXPECT_EQ(ParentOf(name), kWindow);
    EXPECT_TRUE(Hidden(o));
    // Only labels must carry a non-empty Caption. A missing Caption becomes "" and fails, while
    // non-label entries such as ComboBox1 and MediaPlayer1 are checked only for parent and
    // visibility.
    if (o.className == "TLabel") {
      EXPECT_FALSE(TextOf(o, "Caption").value_or("").isEmpty());
    }
  }
  // The notice lines behind the video are shown.
  EXPECT_FALSE(Hidden(Get("Label35")));
  EXPECT_FALSE(Hidden(Get("Label40")));
}

// index is the position in the parent's child list. These checks require each overlaying object to
// appear later in the stream than the one it sits on.
TEST(WatchFormLayout, OverlaysComeAfterWhatTheyCoverAndPagesInTabOrder) {
  EXPECT_GT(Layout().byName.at("AlterStateLabel").index, Layout().byName.at("AlterStatePanel").index);
  EXPECT_GT(Layout().byName.at("ScaleShape").index, Layout().byName.at("Bevel2").index);

  const Object& pages = Get("PageControl1");
  // The page added after the report has the tab icon after the About page's.
  const std::pair<const char*, int> expected[] = {{"ShortcutTabSheet", 0}, {"AnalyseTabSheet", 1},
                                                  {"SensitiveTabSheet", 2}, {"WaveTabSheet", 3},
                                                  {"ReportTabSheet", 4}, {"ExtendTabSheet", 6},
                                                  {"MqttTabSheet", 7},   {"AboutTabSheet", 5}};
  // Stops the test before indexing if the page count differs, since the loop below reads
  // children[i] directly.
  ASSERT_EQ(pages.children.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(pages.children[i].name, expected[i].first);
    EXPECT_EQ(IntOf(pages.children[i], "ImageIndex"), expected[i].second);
  }
}

TEST(WatchFormLayout, ReferencesNameTheirTargets) {
  // References are stored as identifiers; TextOf returns the referenced object's name.
  EXPECT_EQ(TextOf(Get("PageControl1"), "ActivePage"), "ShortcutTabSheet");
  EXPECT_EQ(TextOf(Get("PageControl1"), "Images"), "ImageList1");
  EXPECT_EQ(TextOf(Get("ListView1"), "SmallImages"), "ImageList2");
  EXPECT_EQ(TextOf(Get("ListView1"), "LargeImages"), "ImageList2");
  // Each up-down's buddy is an edit beside it.
  int upDowns = 0;
  // byName is ordered by name, so up-downs are visited alphabetically. The check covers every
  // TUpDown in the tree, including ones not named elsewhere in this file.
  for (const auto& [name, placed] : Layout().byName) {
    if (placed.object->className != "TUpDown") continue;
    ++upDowns;
    // A missing Associate becomes "". Since no object has an empty name, the ASSERT below fails
    // and ends the test at that up-down.
    const QString buddy = TextOf(*placed.object, "Associate").value_or("");
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(Layout().byName.contains(buddy));
    EXPECT_EQ(Get(buddy).className, "TEdit");
    EXPECT_EQ(ParentOf(buddy), placed.parent);
  }
  // Expected total number of TUpDown objects anywhere in the layout, written as 19 in parts.
  EXPECT_EQ(upDowns, 3 + 5 + 6 + 1 + 1 + 3);
  // A label bound to a control names one beside it.
  for (const auto& [label, field] : {std::pair{"Label53", "OpenFromEdit"}, {"Label54", "OpenToEdit"}}) {
    EXPECT_EQ(TextOf(Get(label), "FocusControl"), field);
    EXPECT_EQ(ParentOf(label), ParentOf(field));
  }
}

// Min and Position may be absent, meaning 0. Max must be stored as an integer. 2147483647 is the
// largest 32-bit signed integer.
TEST(WatchFormLayout, RangesAndInitialStates) {
  struct Range {
    const char* name;
    qint64 min, max, position;
  };
  const Range ranges[] = {{"AlterTriggerTimeUpDown", 0, 2147483647, 2000},
                          {"AlterLockedTimeUpDown", 0, 2147483647, 1000},
                          {"SamplingDistanceYUpDown", 0, 100, 16},
                          {"SamplingColorFluctuateUpDown", 0, 99, 20},
                          {"VideoAlterLimenUpDown", 0, 99, 8},
                          {"UpDown3", 0, 100, 0},
                          {"DingDangCountUpDown", 1, 10, 3},
                          {"LightGuardUpDown", 0, 100, 0}};
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.name);
    const Object& o = Get(r.name);
    EXPECT_EQ(IntOf(o, "Min").value_or(0), r.min);
    EXPECT_EQ(IntOf(o, "Max"), r.max);
    EXPECT_EQ(IntOf(o, "Position").value_or(0), r.position);
  }
  // The opening hours' pickers, 09:00 to 21:00, as fractions of a day.
  for (const auto& [name, day] : {std::pair{"OpenFromEdit", 0.375}, {"OpenToEdit", 0.875}}) {
    const Value* time = Find(Get(name), "Time");
    ASSERT_TRUE(time && std::holds_alternative<Date>(time->data)) << name;
    EXPECT_EQ(std::get<Date>(time->data).days, day) << name;
  }
  // An absent Enabled is treated as true, so a control only passes when the stream explicitly
  // stores Enabled as false.
  const Value disabled{false};
  for (const char* name : {"GroupBox7", "StopSoundButton", "DingDangCountEdit", "DingDangCountUpDown",
                           "DingDangCountLabel", "ClearZoneButton", "OpenFromEdit", "DayCheckBox4"})
    EXPECT_EQ(Find(Get(name), "Enabled") ? *Find(Get(name), "Enabled") : Value{true}, disabled) << name;
  // Checked state is stored as the identifier cbChecked, which TextOf returns as a string.
  for (const char* name : {"AutorunCheckBox", "AutominCheckBox", "MinTrayCheckBox", "LearnCheckBox",
                           "PreludeCheckBox", "TrayHintCheckBox", "OnlyShowAlarmCheckBox", "DayCheckBox1",
                           "DayCheckBox7"})
    EXPECT_EQ(TextOf(Get(name), "State"), "cbChecked") << name;
  // These two check boxes must store no State at all, leaving them at the unchecked default.
  EXPECT_FALSE(Find(Get("EnCapCheckBox"), "State"));
  EXPECT_FALSE(Find(Get("OpeningHoursCheckBox"), "State"));
  EXPECT_TRUE(Hidden(Get("CheckBox2")));

  // The radio group's item strings are one List property. std::get throws if the value is another
  // type, and googletest reports that as a failure.
  const Value* items = Find(Get("SoundRadioGroup"), "Items.Strings");
  ASSERT_TRUE(items);
  const auto& list = std::get<List>(items->data).items;
  // Stops before reading list[4] if there are not exactly five items.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(std::get<Text>(list[4].data).text, "无声");
  EXPECT_EQ(IntOf(Get("SoundRadioGroup"), "Columns"), 3);
  EXPECT_EQ(IntOf(Get("SensitiveRadioGroup"), "Columns"), 4);
}

// withKind marks picture data that starts with a class name. Glyph data lacks the class name, and
// the TPicture constructor gets the same flag so it knows which format to expect.
TEST(WatchFormLayout, ImagesDecodeAtTheirSizes) {
  struct Case {
    const char* name;
    const char* property;
    bool withKind;
    const char* kind;
    int width, height;
  };
  const Case cases[] = {{"VW", "BackPicture.Data", true, "TJPEGImage", 297, 217},
                        {"erioewry", "Picture.Data", true, "TBitmap", 253, 334},
                        {"TestSoundButton", "Glyph.Data", false, nullptr, 16, 16},
                        {"StopSoundButton", "Glyph.Data", false, nullptr, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value* v = Find(Get(c.name), c.property);
    ASSERT_TRUE(v);
    const QByteArray data = std::get<QByteArray>(v->data);
    if (c.withKind) {
      // The first byte is the length of the class name that follows. For example, a first byte of
      // 10 selects bytes 1 to 10, which must read "TJPEGImage".
      EXPECT_EQ(data.mid(1, data.at(0)), c.kind);
    } else {
      // Without a class name, the bitmap signature "BM" is expected after a four-byte prefix.
      EXPECT_EQ(data.mid(4, 2), "BM");
    }
    tk::TPicture picture(c.withKind);
    picture.SetData(data);
    // Decoding through the toolkit proves the stored bytes form a real image, not just a plausible
    // header.
    EXPECT_EQ(picture.Image().size(), QSize(c.width, c.height));
  }
}

// What a component of each class accepts, learnt on a throwaway instance.
using Samples = std::map<QString, std::unique_ptr<tk::TComponent>>;

// Compares one object, then its subtree, with the toolkit, collecting every problem instead of
// stopping at the first. samples[...] creates an empty slot on the first visit of a class. For a
// class FindClass does not know, the slot stays empty, so each object of that class is reported.
void CheckAccepted(const Object& o, Samples& samples, QStringList& problems) {
  auto& slot = samples[o.className];
  if (!slot && tk::FindClass(o.className)) slot.reset(tk::CreateComponent(o.className, nullptr, nullptr));
  tk::TComponent* sample = slot.get();
  if (!sample) {
    problems << o.className + QStringLiteral(" is not a toolkit class");
    return;
  }
  for (const Property& p : o.properties) {
    const QString where = o.name + QLatin1Char('.') + p.name;
    // A name starting with "On" is treated as an event. The sample must expose that event, and the
    // value must be an identifier naming one of kHandlers. A non-identifier value also counts as
    // an unknown handler.
    if (p.name.startsWith(QLatin1String("On"))) {
      if (!sample->Event(p.name)) problems << where + QStringLiteral(": no such event");
      const auto* handler = std::get_if<Identifier>(&p.value.data);
      if (!handler || !kHandlers.contains(handler->name)) problems << where + QStringLiteral(": unknown handler");
    } else if (!tk::HasProperty(sample->Object(), p.name)) {
      problems << where + QStringLiteral(": no such property");
    } else if (const auto* collection = std::get_if<Collection>(&p.value.data)) {
      // A stored collection must match a property whose object is a TCollection. Otherwise it is
      // reported, and its items are skipped.
      auto* target = qobject_cast<tk::TCollection*>(tk::PropertyObject(sample->Object(), p.name));
      if (!target) {
        problems << where + QStringLiteral(": not a collection");
        continue;
      }
      // Item properties are checked against one representative item: the sample's existing first
      // item, or a new one added to the sample when it is empty. Each stored item's property names
      // are checked against that one item.
      QObject* item = target->Count() ? target->Items(0) : target->Add();
      for (const CollectionItem& i : collection->items)
        for (const Property& ip : i.properties)
          if (!tk::HasProperty(item, ip.name)) problems << where + QLatin1Char('.') + ip.name;
    }
  }
  // Children share the same samples and problem list, so the whole tree is covered from the
  // top-level call alone.
  for (const Object& child : o.children) CheckAccepted(child, samples, problems);
}

TEST(WatchFormLayout, EveryClassPropertyAndEventIsOneTheToolkitKnows) {
  // Registers the extra control class before the walk, so FindClass and CreateComponent know it
  // when it appears in the stream.
  qelvane::RegisterWatchControl();  // as the program does at start-up
  QStringList problems;
  Samples samples;
  for (const Object& o : Layout().sequence) CheckAccepted(o, samples, problems);
  // All problems found across the tree are reported together, one per line, in a single failure.
  EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

}  // namespace
