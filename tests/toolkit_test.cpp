// The component layer: ownership, properties and events by name, the class table, the
// dialog seam and timers, on real widgets offscreen.
#include <QAbstractItemView>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>


#include "ComCtrls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "Properties.h"
#include "Registry.h"
#include "StdCtrls.h"
#include "TrayIcon.h"
#include "tray_presence.h"

using namespace qelvane::toolkit;

namespace {

// A window whose handlers are found by name, as the layout binds them.
class THandlers : public TForm {
  Q_OBJECT

 public:
  // Each handler appends one line here, so a test can compare the whole sequence of calls at once.
  QStringList Calls;
  // UpDownChanging copies this into AllowChange; setting it false turns the bound handler into one
  // that refuses the change.
  bool Allow = true;
  Q_INVOKABLE void Button1Click(QObject* Sender) { Calls << "Button1Click " + Sender->objectName(); }
  Q_INVOKABLE void UpDownChanging(QObject* Sender, bool& AllowChange) {
    Calls << "UpDownChanging " + Sender->objectName();
    AllowChange = Allow;
  }
  // Records 1 for a left button, then the press position, e.g. a left press at (7, 9) gives
  // "ShapeMouseDown 1 7 9".
  Q_INVOKABLE void ShapeMouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    Calls << QStringLiteral("ShapeMouseDown %1 %2 %3").arg(Button == Qt::LeftButton).arg(X).arg(Y);
  }
  // Invokable, but with a signature no event uses; BindEvent is expected to reject it with
  // NoHandler.
  Q_INVOKABLE void WrongShape(int) {}
};

// Builds a component of kind T with separate owner and visual parent and names it; the owner, not
// the parent, is what frees it.
template <class T>
T* Make(TComponent* Owner, QWidget* Parent, const QString& Name) {
  auto* c = new T(Owner, Parent);
  c->SetName(Name);
  return c;
}

// Encodes a solid blue image of the given size in the named file format, as the file part of
// stored picture data.
QByteArray ImageFile(const char* Format, QSize Size) {
  QImage image(Size, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, Format);
  return bytes;
}

// Stored picture data: an optional kind name as a short string, a 4-byte length, the file.
QByteArray PictureData(const QByteArray& Kind, const QByteArray& File) {
  QByteArray data;
  // An empty kind adds no prefix at all; "TBitmap" adds the byte 7 followed by its seven letters.
  if (!Kind.isEmpty()) data += char(Kind.size()) + Kind;
  const quint32 n = static_cast<quint32>(File.size());
  // The four length bytes are the raw bytes of n in the host's byte order, followed by the file
  // itself.
  data += QByteArray(reinterpret_cast<const char*>(&n), 4) + File;
  return data;
}

// Handler() captures this, so the counter must outlive every component that holds the handler it
// hands out.
struct TCounter {
  int Count = 0;
  TNotifyEvent Handler() {
    return [this](QObject*) { ++Count; };
  }
};

TEST(ToolkitComponents, OwnerParentIndexAndFindByName) {
  TForm form;
  auto* box = Make<TGroupBox>(&form, &form, "GroupBox1");
  auto* button = Make<TButton>(&form, box, "Button1");
  auto* label = Make<TLabel>(&form, &form, "Label1");
  EXPECT_EQ(button->Owner(), &form);
  EXPECT_EQ(button->parentWidget(), box);
  // The button counts although its visual parent is the group box: ComponentCount follows
  // ownership, not parentage.
  EXPECT_EQ(form.ComponentCount(), 3);
  EXPECT_EQ(label->ComponentIndex(), 2);
  EXPECT_EQ(form.FindComponent("button1"), button);
  EXPECT_EQ(form.FindComponent("Button2"), nullptr);
  EXPECT_EQ(box->FindComponent("Button1"), nullptr);  // the parent does not own it
  EXPECT_EQ(button->objectName(), "Button1");

  // Freeing the group box frees the button inside it; both leave the owner's list.
  QPointer<QWidget> watched(button);
  // Deleting the box deletes the button through the widget parent chain; the owner's list must
  // drop both, so the label moves from index 2 to index 0.
  delete box;
  EXPECT_TRUE(watched.isNull());
  ASSERT_EQ(form.ComponentCount(), 1);
  EXPECT_EQ(form.Components(0), label);
  EXPECT_EQ(label->ComponentIndex(), 0);

  // The owner frees what it owns even when it is not the visual parent.
  QWidget elsewhere;
  // A timer with no owner can still own components; deleting it must delete the edit even though
  // another widget is its visual parent.
  auto* owner = new TTimer(nullptr);
  QPointer<QWidget> owned(Make<TEdit>(owner, &elsewhere, "Edit1"));
  delete owner;
  EXPECT_TRUE(owned.isNull());
}

// The button is created first, yet the shape and label are expected below it in the stacking
// order, with the shape under the label as created.
TEST(ToolkitComponents, PaintedControlsLieBeneathWindowedOnes) {
  TForm form;
  auto* button = Make<TButton>(&form, &form, "Button1");
  auto* panel = Make<TShape>(&form, &form, "AlterStatePanel");
  auto* label = Make<TLabel>(&form, &form, "AlterStateLabel");
  const QObjectList order = form.children();  // bottom to top
  EXPECT_LT(order.indexOf(panel), order.indexOf(label));
  EXPECT_LT(order.indexOf(label), order.indexOf(button));
}

// A "-" item is a line without text; an item given sub-items opens a menu of them, and one
// item serves two menus.
TEST(ToolkitMenus, SeparatorsAndSubItems) {
  TForm form;
  auto* line = new TMenuItem(&form);
  // A caption of "-" makes the action a separator with empty text, while Caption still reads back
  // "-".
  line->SetCaption("-");
  EXPECT_TRUE(line->Action()->isSeparator());
  EXPECT_EQ(line->Action()->text(), "");
  EXPECT_EQ(line->Caption(), "-");
  auto* languages = new TMenuItem(&form);
  languages->SetCaption("语言");
  // No submenu exists until the first item is added under this one.
  EXPECT_EQ(languages->SubMenu(), nullptr);
  auto* english = new TMenuItem(&form);
  english->SetCaption("English");
  languages->Add(english);
  languages->Add(line);
  ASSERT_NE(languages->SubMenu(), nullptr);
  EXPECT_EQ(languages->Action()->menu<QMenu*>(), languages->SubMenu());
  EXPECT_EQ(languages->SubMenu()->actions(), (QList<QAction*>{english->Action(), line->Action()}));
  auto* tray = new TPopupMenu(&form);
  auto* picture = new TPopupMenu(&form);
  // The same item is added to two popup menus, and each lists the very same action.
  tray->Add(languages);
  picture->Add(languages);
  EXPECT_TRUE(tray->Menu()->actions().contains(languages->Action()));
  EXPECT_TRUE(picture->Menu()->actions().contains(languages->Action()));
  int clicks = 0;
  // Triggering the action runs OnClick once.
  english->OnClick = [&](QObject*) { ++clicks; };
  english->Action()->trigger();
  EXPECT_EQ(clicks, 1);
}

// The time picker of the opening hours, on its own: the layout's fraction of a day, minutes,
// and a key it cannot take.
TEST(ToolkitTimePicker, TimeMinutesAndRefusedKeys) {
  TForm form;
  auto* picker = Make<TDateTimePicker>(&form, &form, "OpenFromEdit");
  // Time is a fraction of a day: 0.375 × 1440 = 540 minutes, shown as 09:00.
  ASSERT_EQ(SetProperty(picker, "Time", 0.375), TPropStatus::Ok);
  EXPECT_EQ(picker->text(), "09:00");
  EXPECT_EQ(picker->Minutes(), 540);
  EXPECT_DOUBLE_EQ(GetProperty(picker, "Time").toDouble(), 0.375);
  // 21 × 60 + 30 = 1290 minutes, shown as 21:30.
  picker->SetMinutes(21 * 60 + 30);
  EXPECT_EQ(picker->text(), "21:30");
  // The whole part is a date and is dropped; about 0.999 of a day is 1438.56 minutes, which must
  // come out as 1439, i.e. 23:59.
  picker->SetTime(45000.999);  // a date-time: its time of day, to the minute
  EXPECT_EQ(picker->text(), "23:59");
  int changes = 0, refusals = 0;
  picker->OnChange = [&](QObject*) { ++changes; };
  picker->OnRefuse = [&](QObject*) { ++refusals; };
  // Moving from 1439 to 0 minutes by code counts as one change.
  picker->SetMinutes(0);
  EXPECT_EQ(changes, 1);
  // With the hour section selected, a letter is refused and raises OnRefuse once, while a digit is
  // taken and replaces the hour, giving 07:00.
  picker->setSelectedSection(QDateTimeEdit::HourSection);
  QTest::keyClicks(picker, "x");
  EXPECT_EQ(refusals, 1);
  QTest::keyClicks(picker, "7");  // a digit it takes
  EXPECT_EQ(refusals, 1);
  EXPECT_EQ(picker->text(), "07:00");
}

TEST(ToolkitRegistry, EveryLayoutClassIsCreatedByName) {
  const QStringList names{"TLabel",     "TEdit",      "TUpDown",      "TButton",          "TCheckBox",
                          "TGroupBox",  "TTabSheet",  "TRadioButton", "TShape",           "TComboBox",
                          "TRadioGroup", "TBitBtn",   "TBevel",       "TPanel",           "TListView",
                          "TPageControl", "TImage",   "TMediaPlayer", "TDateTimePicker"};
  // The registry must hold exactly the 19 kinds listed, so a newly registered kind has to be added
  // to this list too.
  EXPECT_EQ(RegisteredClasses().size(), names.size());
  TForm form;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    TComponent* c = CreateComponent(name, &form, &form);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ClassName(), name);
    EXPECT_EQ(c->Owner(), &form);
    // Object() is cast to QWidget, so each listed kind must be a widget placed on the form it was
    // created for.
    EXPECT_EQ(qobject_cast<QWidget*>(c->Object())->parentWidget(), &form);
    // Geometry, hint, tag and state are published by every control kind.
    const std::pair<const char*, QVariant> common[] = {{"Left", 12}, {"Top", 16},   {"Width", 97}, {"Height", 21},
                                                       {"Hint", "监控画面。"}, {"Tag", 99}, {"Enabled", false},
                                                       {"Visible", false}};
    for (const auto& [path, value] : common) {
      EXPECT_EQ(SetProperty(c, path, value), TPropStatus::Ok) << path;
      EXPECT_EQ(GetProperty(c, path), value) << path;
    }
  }
  // Unregistered names give null from lookup and from creation instead of throwing.
  EXPECT_EQ(FindClass("TDesigner"), nullptr);
  EXPECT_EQ(FindClass("TVideoWatchWindow"), nullptr) << "the program registers its own classes";
  EXPECT_EQ(CreateComponent("TFoo", &form, &form), nullptr);
}

TEST(ToolkitProperties, ClassPropertiesByName) {
  TForm form;
  struct TCase {
    const char* Class;
    const char* Path;
    QVariant Value;
  };
  const TCase cases[] = {
      {"TLabel", "Caption", "变化率："},
      {"TLabel", "Alignment", "taRightJustify"},
      {"TEdit", "Text", "2000"},
      {"TButton", "Caption", "开始监控(&P)"},
      {"TBitBtn", "Caption", "试播"},
      {"TCheckBox", "Checked", true},
      {"TCheckBox", "State", "cbChecked"},
      {"TGroupBox", "Caption", "采样间隔"},
      {"TRadioButton", "Checked", true},
      {"TRadioGroup", "Columns", 3},
      {"TComboBox", "Style", "csDropDownList"},
      {"TPanel", "BevelOuter", "bvNone"},
      {"TUpDown", "Max", 2147483647},
      {"TUpDown", "Thousands", false},
      {"TListView", "ViewStyle", "vsReport"},
      {"TListView", "GridLines", true},
      {"TPageControl", "Style", "tsFlatButtons"},
      {"TPageControl", "MultiLine", true},
      {"TShape", "Brush.Color", "clGreen"},
      {"TShape", "Brush.Style", "bsClear"},
      {"TShape", "Pen.Style", "psClear"},
      {"TImage", "AutoSize", true},
      {"TMediaPlayer", "FileName", "/tmp/a.wav"},
      {"TLabel", "Font.Name", "宋体"},
      {"TLabel", "Font.Height", -12},
      {"TEdit", "Font.Size", 9},
      {"TButton", "Font.Color", "clNavy"},
      {"TCheckBox", "Font.Style", QStringList()},
      {"TCheckBox", "Font.Style", QStringList{"fsBold", "fsItalic"}},
      {"TLabel", "ExplicitWidth", 48},
      {"TLabel", "Cursor", "crHandPoint"},
  };
  // Each case uses a new component; enumerated values such as "taRightJustify" and colour names
  // must read back as the same name, not as a number.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Class) + "." + c.Path);
    TComponent* component = CreateComponent(c.Class, &form, &form);
    EXPECT_EQ(SetProperty(component, c.Path, c.Value), TPropStatus::Ok);
    EXPECT_EQ(GetProperty(component, c.Path), c.Value);
    // Names match without regard to case.
    EXPECT_EQ(GetProperty(component, QString(c.Path).toLower()), c.Value);
  }
}

TEST(ToolkitProperties, ColoursByNameBothWays) {
  const std::pair<const char*, QColor> cases[] = {
      {"clBlack", QColor(0, 0, 0)},     {"clRed", QColor(255, 0, 0)},     {"clLime", QColor(0, 255, 0)},
      {"clBlue", QColor(0, 0, 255)},    {"clFuchsia", QColor(255, 0, 255)}, {"clYellow", QColor(255, 255, 0)},
      {"clWhite", QColor(255, 255, 255)}};
  // Names map to colours ignoring case, while a colour maps back to its mixed-case name, e.g.
  // QColor(255, 0, 0) to "clRed".
  for (const auto& [name, color] : cases) {
    EXPECT_EQ(ColorFromValue(name), color) << name;
    EXPECT_EQ(ColorFromValue(QString(name).toLower()), color) << name;
    EXPECT_EQ(ColorToValue(color), QVariant(QString(name))) << name;
  }
  // An unknown name gives an invalid QColor rather than some default colour.
  EXPECT_FALSE(ColorFromValue("clNoSuchColour").isValid());
}

TEST(ToolkitProperties, FontReachesTheWidget) {
  TForm form;
  auto* label = Make<TLabel>(&form, &form, "AlterStateLabel");
  // A negative Font.Height of -12 is expected to set a pixel size of 12.
  ASSERT_EQ(SetProperty(label, "Font.Height", -12), TPropStatus::Ok);
  EXPECT_EQ(label->font().pixelSize(), 12);
  ASSERT_EQ(SetProperty(label, "Font.Color", "clWhite"), TPropStatus::Ok);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
  // Font.Size sets the point size, replacing the pixel size set before.
  ASSERT_EQ(SetProperty(label, "Font.Size", 10), TPropStatus::Ok);
  EXPECT_EQ(label->font().pointSize(), 10);
  // A character set by name or by number.
  ASSERT_EQ(SetProperty(label, "Font.Charset", "DEFAULT_CHARSET"), TPropStatus::Ok);
  // The charset name is stored as its number, 1, while a number such as 134 is kept as given.
  EXPECT_EQ(GetProperty(label, "Font.Charset").toInt(), 1);
  ASSERT_EQ(SetProperty(label, "Font.Charset", 134), TPropStatus::Ok);
  EXPECT_EQ(GetProperty(label, "Font.Charset").toInt(), 134);
  // The font is also reachable as its own TFont object through PropertyObject.
  EXPECT_NE(qobject_cast<TFont*>(PropertyObject(label->Object(), "Font")), nullptr);
}

TEST(ToolkitProperties, StringListsAndCollectionsAreObjects) {
  TForm form;
  auto* combo = Make<TComboBox>(&form, &form, "FaceComboBox");
  ASSERT_EQ(SetProperty(combo, "Text", "常用"), TPropStatus::Ok);
  ASSERT_EQ(SetProperty(combo, "Items.Strings", QStringList{"常用", "小型", "托盘", "全屏"}), TPropStatus::Ok);
  EXPECT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(3), "全屏");
  // Setting the items selects none (index -1), and the editable box keeps the text set before
  // them.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(GetProperty(combo, "Text"), "常用");  // an editable box keeps its text
  auto* items = qobject_cast<TStrings*>(PropertyObject(combo->Object(), "Items"));
  ASSERT_NE(items, nullptr);
  // Writing through the TStrings object reaches the combo box at once.
  items->SetCommaText("常用,列表,小型,托盘");
  EXPECT_EQ(combo->itemText(1), "列表");
  // Items.Text joins the lines with "\n" and ends with one as well.
  EXPECT_EQ(GetProperty(combo, "Items.Text"), "常用\n列表\n小型\n托盘\n");

  auto* group = Make<TRadioGroup>(&form, &form, "UseRadioGroup");
  ASSERT_EQ(SetProperty(group, "Items", QStringList{"迎客", "监控", "自定义"}), TPropStatus::Ok);
  ASSERT_EQ(SetProperty(group, "ItemIndex", 2), TPropStatus::Ok);
  EXPECT_TRUE(group->Button(2)->isChecked());
  // Renaming a line through Put changes that button's text but leaves the third button selected.
  group->Items()->Put(0, "Greet");
  EXPECT_EQ(group->Button(0)->text(), "Greet");
  EXPECT_TRUE(group->Button(2)->isChecked());

  auto* list = Make<TListView>(&form, &form, "ListView1");
  auto* columns = qobject_cast<TCollection*>(PropertyObject(list->Object(), "Columns"));
  ASSERT_NE(columns, nullptr);
  // Columns start empty; three are added so that Columns[1] exists.
  for (int i = 0; i < 3; ++i) columns->Add();
  ASSERT_EQ(SetProperty(list, "Columns[1].Caption", "时间"), TPropStatus::Ok);
  ASSERT_EQ(SetProperty(list, "Columns[1].Width", 120), TPropStatus::Ok);
  EXPECT_EQ(list->headerItem()->text(1), "时间");
  EXPECT_EQ(list->columnWidth(1), 120);
  // A column whose width was never set is expected at 50 pixels.
  EXPECT_EQ(list->columnWidth(0), 50);
  // InsertItem returns the row it lands at: -1 appends, giving row 0 in an empty list; inserting
  // at 0 then pushes that first row down to 1.
  EXPECT_EQ(list->InsertItem(-1, "0", {"2026-1-2 3:04:05", "程序启动"}), 0);
  EXPECT_EQ(list->InsertItem(0, "1", {"t", "*警报!"}, 1), 0);
  EXPECT_EQ(list->SubItems(1), (QStringList{"2026-1-2 3:04:05", "程序启动"}));
  // The last argument of the second insert is its image index.
  EXPECT_EQ(list->ItemImageIndex(0), 1);
}

TEST(ToolkitListView, GridLinesRunBelowEachRowAndAtEachColumnsRightEdge) {
  TForm form;
  auto* list = Make<TListView>(&form, &form, "ListView1");
  list->setGeometry(0, 0, 297, 115);
  for (int i = 0; i < 3; ++i) list->Columns()->Add();
  SetProperty(list, "Columns[1].Width", 120);
  list->InsertItem(-1, "0", {"", ""});
  list->InsertItem(-1, "1", {"", ""});
  form.show();
  const QRect row0 = list->visualItemRect(list->topLevelItem(0));
  const QRect row1 = list->visualItemRect(list->topLevelItem(1));
  // The last pixel column of column 1: its left edge plus its width minus one.
  const int edge1 = list->columnViewportPosition(1) + list->columnWidth(1) - 1;
  const int inColumn2 = list->columnViewportPosition(2) + 20;
  // Takes a picture of the viewport with grid lines off or on; comparing the two pictures isolates
  // the pixels that the grid draws.
  const auto shot = [&](bool Grid) {
    EXPECT_EQ(SetProperty(list, "GridLines", Grid), TPropStatus::Ok);
    EXPECT_EQ(GetProperty(list, "GridLines"), Grid);
    return list->viewport()->grab().toImage();
  };
  const QImage plain = shot(false), grid = shot(true);
  // The pixel below row 0 in column 2 defines the line colour every other point on a line must
  // match.
  const QRgb line = grid.pixel(inColumn2, row0.bottom());
  const struct {
    const char* name;
    QPoint at;
    bool onLine;
  } cases[] = {
      {"below row 0", {inColumn2, row0.bottom()}, true},
      {"below row 1, first column", {5, row1.bottom()}, true},
      {"right edge of column 1 in row 0", {edge1, row0.center().y()}, true},
      {"right edge of column 0 in row 1", {list->columnWidth(0) - 1, row1.center().y()}, true},
      {"inside a cell", {inColumn2, row0.center().y()}, false},
      {"below the last row", {inColumn2, row1.bottom() + 6}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onLine) {
      // On a line the pixel must differ from the plain picture and equal the line colour; off a
      // line both pictures must agree.
      EXPECT_NE(plain.pixel(c.at), grid.pixel(c.at));
      EXPECT_EQ(grid.pixel(c.at), line);
    } else {
      EXPECT_EQ(plain.pixel(c.at), grid.pixel(c.at));
    }
  }
}

TEST(ToolkitProperties, PicturesFromStoredData) {
  TForm form;
  auto* image = Make<TImage>(&form, &form, "erioewry");
  // With AutoSize on, the image must take the size of the decoded bitmap, 25 × 33.
  SetProperty(image, "AutoSize", true);
  ASSERT_EQ(SetProperty(image, "Picture.Data", PictureData("TBitmap", ImageFile("BMP", {25, 33}))), TPropStatus::Ok);
  EXPECT_EQ(image->size(), QSize(25, 33));

  auto* button = Make<TBitBtn>(&form, &form, "TestSoundButton");
  // Glyph data without a kind name is read from its length bytes directly and must still give an
  // icon.
  ASSERT_EQ(SetProperty(button, "Glyph.Data", PictureData("", ImageFile("BMP", {16, 16}))), TPropStatus::Ok);
  EXPECT_FALSE(button->icon().isNull());
}

TEST(ToolkitProperties, UnknownNamesAndValues) {
  TForm form;
  auto* label = Make<TLabel>(&form, &form, "Label1");
  struct TCase {
    const char* Path;
    QVariant Value;
    TPropStatus Expected;
  } const cases[] = {
      {"Items", QStringList{"a"}, TPropStatus::NoProperty},  // a label has no items
      {"Font.Nothing", 1, TPropStatus::NoProperty},
      {"Nothing.Name", 1, TPropStatus::NoProperty},
      {"Color", "clNoSuchColour", TPropStatus::InvalidValue},
      {"Cursor", "crNoSuchCursor", TPropStatus::InvalidValue},
      {"objectName", "x", TPropStatus::NoProperty},  // Qt's own properties are not published
  };
  // Unknown paths, including Qt's own objectName, give NoProperty, while known properties given
  // values they cannot name give InvalidValue.
  for (const TCase& c : cases) EXPECT_EQ(SetProperty(label, c.Path, c.Value), c.Expected) << c.Path;
  EXPECT_FALSE(GetProperty(label, "Nothing").isValid());
  EXPECT_TRUE(HasProperty(label, "caption"));
  EXPECT_TRUE(HasProperty(label, "Font.Name"));
  EXPECT_FALSE(HasProperty(label, "Text"));
}

// A layout stores properties in its own order: an index may come before its items and a
// position before its range. Loading takes them as stored and settles them at the end.
TEST(ToolkitProperties, StoredOrderSettlesWhenLoadingEnds) {
  TForm form;
  auto* updown = Make<TUpDown>(&form, &form, "AlterTriggerTimeUpDown");
  auto* edit = Make<TEdit>(&form, &form, "Edit6");
  auto* group = Make<TRadioGroup>(&form, &form, "UseRadioGroup");
  auto* combo = Make<TComboBox>(&form, &form, "ComboBox1");
  TCounter events;
  updown->OnChanging = [&](QObject*, bool&) { ++events.Count; };
  edit->OnChange = group->OnClick = combo->OnChange = events.Handler();
  // BeginLoading must come before any stored property and Loaded after all of them, on every
  // component involved.
  for (TComponent* c : std::initializer_list<TComponent*>{updown, edit, group, combo}) c->BeginLoading();
  // Position 2000 arrives before Max raises the range; it must survive until Loaded instead of
  // being clamped to the range in force when it arrives.
  SetProperty(updown, "Position", 2000);
  SetProperty(updown, "Max", 2147483647);
  SetProperty(updown, "Thousands", false);
  SetProperty(updown, "Associate", QVariant::fromValue<QObject*>(edit));
  // The selection arrives before the items it selects exist.
  SetProperty(group, "ItemIndex", 0);
  SetProperty(group, "Columns", 3);
  SetProperty(group, "Items.Strings", QStringList{"迎客", "监控", "自定义"});
  SetProperty(combo, "Style", "csDropDownList");
  SetProperty(combo, "ItemIndex", 1);
  SetProperty(combo, "Items.Strings", QStringList{"ChineseSimp 简体中文", "ChineseBig5 繁體中文", "English"});
  for (TComponent* c : std::initializer_list<TComponent*>{updown, edit, group, combo}) c->Loaded();
  EXPECT_EQ(updown->Position(), 2000);
  EXPECT_EQ(edit->text(), "2000");
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_TRUE(group->Button(0)->isChecked());
  EXPECT_EQ(combo->currentIndex(), 1);
  // None of the OnChanging, OnChange or OnClick handlers may run for values settled during
  // loading.
  EXPECT_EQ(events.Count, 0);
  // Outside loading the range applies at once.
  SetProperty(updown, "Max", 100);
  // Max 100 lies below position 2000, so outside loading the position is clamped to 100 at once.
  EXPECT_EQ(updown->Position(), 100);
}

TEST(ToolkitProperties, AutoSizedRightAlignedLabelKeepsItsRightEdge) {
  TForm form;
  auto* label = Make<TLabel>(&form, &form, "Label2");
  label->setGeometry(100, 10, 50, 12);
  SetProperty(label, "Alignment", "taRightJustify");
  SetProperty(label, "Caption", "100%");
  // The label was placed at 100 with width 50, so its right edge, 150, must stay put while the
  // width follows the caption.
  EXPECT_EQ(label->x() + label->width(), 150);
  EXPECT_EQ(label->width(), label->sizeHint().width());
  // Without AutoSize the size stays as stored.
  SetProperty(label, "AutoSize", false);
  // With AutoSize off, a longer caption leaves the stored 24-pixel width and position unchanged.
  label->setGeometry(100, 10, 24, 12);
  SetProperty(label, "Caption", "a much longer text");
  EXPECT_EQ(label->geometry(), QRect(100, 10, 24, 12));
}

// ---- Events ----

TEST(ToolkitEvents, ClickRunsForStateChangesByCodeAndByUser) {
  // OnClick runs only when Checked, State or ItemIndex really changes, whether by code or by the
  // user; setting the same value again runs nothing.
  TForm form;
  form.show();
  auto* check = Make<TCheckBox>(&form, &form, "LearnCheckBox");
  auto* group = Make<TRadioGroup>(&form, &form, "SensitiveRadioGroup");
  group->Items()->Assign({"高", "中", "低", "自定义"});
  auto* radio = Make<TRadioButton>(&form, &form, "WelcomeButton");
  Make<TRadioButton>(&form, &form, "MusicButton");
  struct TCase {
    const char* Name;
    TComponent* Control;
    const char* Path;
    QVariant Value;
    int Clicks;
  } const cases[] = {
      {"check by code", check, "Checked", true, 1},
      {"check, same state", check, "Checked", true, 0},
      {"check, by state", check, "State", "cbUnchecked", 1},
      {"group by code", group, "ItemIndex", 1, 1},
      {"group, same item", group, "ItemIndex", 1, 0},
      {"group to none", group, "ItemIndex", -1, 1},
      {"radio checked by code", radio, "Checked", true, 1},
      {"radio unchecked by code", radio, "Checked", false, 0},
  };
  for (const TCase& c : cases) {
    TCounter clicks;
    *std::get<TNotifyEvent*>(*c.Control->Event("OnClick")) = clicks.Handler();
    SetProperty(c.Control, c.Path, c.Value);
    EXPECT_EQ(clicks.Count, c.Clicks) << c.Name;
  }
  // By the user.
  TCounter checkClicks, groupClicks;
  check->OnClick = checkClicks.Handler();
  group->OnClick = groupClicks.Handler();
  QTest::mouseClick(check, Qt::LeftButton);
  QTest::mouseClick(group->Button(3), Qt::LeftButton);
  // A click on the button already selected does not change ItemIndex and raises no second OnClick.
  QTest::mouseClick(group->Button(3), Qt::LeftButton);  // already selected
  EXPECT_EQ(checkClicks.Count, 1);
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(groupClicks.Count, 1);
  EXPECT_EQ(group->ItemIndex(), 3);
  // Nothing runs while the layout is being read.
  check->BeginLoading();
  // During loading even a real change of Checked must not run OnClick.
  SetProperty(check, "Checked", false);
  check->Loaded();
  EXPECT_EQ(checkClicks.Count, 1);
}

TEST(ToolkitEvents, ComboBoxChangeOnlyForTheUsersPick) {
  TForm form;
  auto* combo = Make<TComboBox>(&form, &form, "CameraComboBox");
  SetProperty(combo, "Style", "csDropDownList");
  combo->Items()->Assign({"Camera A", "Camera B", "Camera C"});
  form.show();
  combo->setFocus();
  TCounter changes;
  QList<int> indexAtCloseUp;
  combo->OnChange = changes.Handler();
  combo->OnCloseUp = [&](QObject*) { indexAtCloseUp << combo->currentIndex(); };

  combo->SetItemIndex(0);
  SetProperty(combo, "ItemIndex", 2);
  combo->Items()->Add("Camera D");
  // Selecting by code, by property and adding items must all stay silent.
  EXPECT_EQ(changes.Count, 0);

  combo->SetItemIndex(0);
  // Down on the focused box moves from 0 to 1, a pick by the user, so OnChange runs once.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(changes.Count, 1);
  EXPECT_EQ(combo->currentIndex(), 1);

  // A pick from the opened list: the list closes with the pick in effect.
  combo->showPopup();
  // In the open list Down moves from 1 to 2 and Return closes it; OnCloseUp must already see index
  // 2.
  QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  // Lets the list's closing and its pending events be delivered before counting.
  QCoreApplication::processEvents();
  EXPECT_EQ(changes.Count, 2);
  EXPECT_EQ(indexAtCloseUp, QList<int>{2});
}

TEST(ToolkitEvents, UpDownChangingSeesTheNewPositionBeforeTheEdit) {
  TForm form;
  form.show();
  auto* edit = Make<TEdit>(&form, &form, "Edit2");
  auto* updown = Make<TUpDown>(&form, &form, "SamplingDistanceXUpDown");
  updown->resize(17, 21);
  SetProperty(updown, "Thousands", false);
  SetProperty(updown, "Max", 17);
  // Max 17 and position 16 are set first, so associating writes "16" into the edit.
  SetProperty(updown, "Position", 16);
  ASSERT_EQ(SetProperty(updown, "Associate", QVariant::fromValue<QObject*>(edit)), TPropStatus::Ok);
  EXPECT_EQ(edit->text(), "16");

  QStringList seen;  // position, edit text, at each OnChanging
  // Records position and edit text at each OnChanging, to show that the new position is in place
  // before the edit is rewritten.
  updown->OnChanging = [&](QObject*, bool&) { seen << QStringLiteral("%1/%2").arg(updown->Position()).arg(edit->text()); };
  QStringList edits;
  edit->OnChange = [&](QObject*) { edits << edit->text(); };

  QTest::mouseClick(updown->UpButton(), Qt::LeftButton);  // 16 -> 17
  QTest::mouseClick(updown->UpButton(), Qt::LeftButton);  // at the end: unchanged, still runs
  updown->SetPosition(17);                                // same value by code: nothing
  updown->SetPosition(3);                                 // by code
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down);                    // arrow key in the edit
  // "17/16": the position is new but the edit still old; a click at the top still runs OnChanging
  // ("17/17"); SetPosition(17) runs nothing; a Down key in the edit steps 3 to 2.
  EXPECT_EQ(seen, (QStringList{"17/16", "17/17", "3/17", "2/3"}));
  // OnChange of the edit runs only for real text changes, so the click at the top adds none.
  EXPECT_EQ(edits, (QStringList{"17", "3", "2"}));
  EXPECT_EQ(edit->text(), "2");

  // Typed text becomes the position, and the arrows step from it.
  edit->clear();
  QTest::keyClicks(edit, "12");
  // Clearing gives "", then each typed key gives "1" and "12", and the position follows the text.
  EXPECT_EQ(edits.mid(3), (QStringList{"", "1", "12"}));
  EXPECT_EQ(updown->Position(), 12);
  QTest::mouseClick(updown->DownButton(), Qt::LeftButton);
  // The down button steps from the typed 12, giving 11.
  EXPECT_EQ(edit->text(), "11");

  // A handler that refuses keeps the old position and the edit's text.
  updown->OnChanging = [](QObject*, bool& AllowChange) { AllowChange = false; };
  updown->SetPosition(5);
  // The refused SetPosition(5) leaves both the position and the edit at 11.
  EXPECT_EQ(updown->Position(), 11);
  EXPECT_EQ(edit->text(), "11");
}

TEST(ToolkitEvents, UpDownWritesThousandsSeparators) {
  TForm form;
  auto* edit = Make<TEdit>(&form, &form, "Edit6");
  auto* updown = Make<TUpDown>(&form, &form, "AlterTriggerTimeUpDown");
  SetProperty(updown, "Max", 2147483647);
  updown->SetAssociate(edit);
  updown->SetPosition(2147483647);
  // With Thousands on, 2147483647 is written as "2,147,483,647"; turning it off rewrites the edit
  // at once.
  EXPECT_EQ(edit->text(), "2,147,483,647");
  SetProperty(updown, "Thousands", false);
  EXPECT_EQ(edit->text(), "2147483647");
}

TEST(ToolkitEvents, PageControlChangeOnlyForTheUsersTab) {
  TForm form;
  auto* pages = Make<TPageControl>(&form, &form, "PageControl1");
  auto* first = Make<TTabSheet>(&form, pages, "ShortcutTabSheet");
  auto* about = Make<TTabSheet>(&form, pages, "AboutTabSheet");
  SetProperty(about, "Caption", "关于软件");
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->tabText(1), "关于软件");
  EXPECT_EQ(about->PageIndex(), 1);
  TCounter changes;
  pages->OnChange = changes.Handler();
  SetProperty(pages, "ActivePage", QVariant::fromValue<QObject*>(about));
  EXPECT_EQ(pages->ActivePage(), about);
  // Choosing the page through ActivePage is done by code and raises no OnChange.
  EXPECT_EQ(changes.Count, 0);
  form.show();
  // Clicks the centre of tab 0, a pick by the user, which raises OnChange once.
  QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
  EXPECT_EQ(pages->ActivePage(), first);
  EXPECT_EQ(changes.Count, 1);
}

// A narrow box opens its list wide enough for its widest item, editable or not.
TEST(ToolkitControls, ComboBoxListShowsItsWidestItemWhole) {
  TForm form;
  for (const char* style : {"csDropDown", "csDropDownList"}) {
    SCOPED_TRACE(style);
    auto* combo = Make<TComboBox>(&form, &form, QString("Combo_") + style);
    ASSERT_EQ(SetProperty(combo, "Style", style), TPropStatus::Ok);
    combo->setGeometry(0, 0, 53, 20);
    // The third item is quoted, so its blanks do not split it; it is wider than the 53-pixel box.
    combo->Items()->SetCommaText(R"(Main,List,"A much longer item than the box")");
    form.show();
    combo->showPopup();
    const int widest = combo->view()->sizeHintForColumn(0);
    EXPECT_GT(widest, combo->width());
    // The open list's viewport must be at least as wide as the widest item's size hint, for both
    // styles.
    EXPECT_GE(combo->view()->viewport()->width(), widest);
    combo->hidePopup();
  }
}

TEST(ToolkitEvents, ActiveControlIsTheFocusedControl) {
  TForm form;
  auto* edit = Make<TEdit>(&form, &form, "Edit1");
  auto* combo = Make<TComboBox>(&form, &form, "FaceComboBox");  // editable: its inner edit takes the focus
  form.show();
  // Focus changes are only reported for the active window, so the form is made active first.
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  EXPECT_EQ(form.ActiveControl(), edit);
  combo->setFocus();
  // The combo itself must be reported although its inner edit holds the focus.
  EXPECT_EQ(form.ActiveControl(), combo);
}

TEST(ToolkitEvents, HandlersBoundByName) {
  THandlers form;
  auto* button = Make<TButton>(&form, &form, "Button1");
  auto* updown = Make<TUpDown>(&form, &form, "UpDown1");
  auto* shape = Make<TShape>(&form, &form, "Shape1");
  shape->resize(40, 20);
  EXPECT_EQ(BindEvent(button, "OnClick", &form, "Button1Click"), TBindStatus::Ok);
  EXPECT_EQ(BindEvent(updown, "OnChanging", &form, "UpDownChanging"), TBindStatus::Ok);
  EXPECT_EQ(BindEvent(shape, "OnMouseDown", &form, "ShapeMouseDown"), TBindStatus::Ok);
  // A missing handler and one of the wrong signature both give NoHandler; an event the component
  // lacks gives NoEvent.
  EXPECT_EQ(BindEvent(button, "OnClick", &form, "NoSuchHandler"), TBindStatus::NoHandler);
  EXPECT_EQ(BindEvent(button, "OnClick", &form, "WrongShape"), TBindStatus::NoHandler);
  EXPECT_EQ(BindEvent(button, "OnNotify", &form, "Button1Click"), TBindStatus::NoEvent);

  form.show();
  QTest::mouseClick(button, Qt::LeftButton);
  form.Allow = false;
  // With Allow false the bound handler refuses, so the position stays 0, yet its call is still
  // recorded.
  updown->SetPosition(5);
  QTest::mousePress(shape, Qt::LeftButton, {}, QPoint(7, 9));
  EXPECT_EQ(updown->Position(), 0);  // the bound handler refused
  EXPECT_EQ(form.Calls, (QStringList{"Button1Click Button1", "UpDownChanging UpDown1", "ShapeMouseDown 1 7 9"}));
}

TEST(ToolkitEvents, EditChangeOnEveryTextChange) {
  TForm form;
  form.show();
  auto* edit = Make<TEdit>(&form, &form, "SoundFileNameEdit");
  TCounter changes;
  edit->OnChange = changes.Handler();
  edit->setFocus();
  QTest::keyClicks(edit, "ab");
  SetProperty(edit, "Text", "c:/x.wav");
  SetProperty(edit, "Text", "c:/x.wav");  // unchanged
  EXPECT_EQ(changes.Count, 3);
}

// ---- Dialogs, timers, tray ----

TEST(ToolkitDialogs, ScriptedAnswersAndRecordedQuestions) {
  auto scripted = std::make_unique<TScriptedDialogs>();
  TScriptedDialogs* dialogs = scripted.get();
  // Answers are used in order; the Ok-only box after both are used up is expected to return Ok.
  dialogs->Answers = {TModalResult::No, TModalResult::Yes};
  // The first Execute picks the path; the empty choice counts as a cancel and leaves FileName as
  // it was.
  dialogs->Choices = {"/tmp/ring.wav", ""};
  // SetDialogs hands back the implementation it replaces, restored at the end so later tests do
  // not meet the scripted one.
  auto previous = SetDialogs(std::move(scripted));

  EXPECT_EQ(Dialogs().MessageBox(nullptr, "要最小化到托盘吗？", "询问", TMsgButtons::YesNo, TMsgIcon::Question),
            TModalResult::No);
  EXPECT_EQ(Dialogs().MessageBox(nullptr, "q2", "询问", TMsgButtons::YesNo, TMsgIcon::Question), TModalResult::Yes);
  EXPECT_EQ(Dialogs().MessageBox(nullptr, "设置已经被保存。", "提示", TMsgButtons::Ok, TMsgIcon::Information),
            TModalResult::Ok);
  ASSERT_EQ(dialogs->Asked.size(), 3u);
  EXPECT_EQ(dialogs->Asked[0].Caption, "询问");
  EXPECT_EQ(dialogs->Asked[2].Icon, TMsgIcon::Information);

  TOpenDialog open(nullptr);
  open.SetFilter("Language files|*.lag");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/ring.wav");
  EXPECT_FALSE(open.Execute());  // cancelled
  EXPECT_EQ(open.FileName(), "/tmp/ring.wav");

  SetDialogs(std::move(previous));
  EXPECT_EQ(dynamic_cast<TScriptedDialogs*>(&Dialogs()), nullptr);
}

// A media backend that records what it was asked and finishes when told.
class TFakeMedia : public TMediaBackend {
 public:
  // Calls records each request in order; a non-empty OpenError is returned from Open as the
  // failure text.
  QStringList Calls;
  QString OpenError;
  QString Open(const QString& FileName) override {
    Calls << "Open " + FileName;
    return OpenError;
  }
  void Play() override { Calls << "Play"; }
  void Stop() override { Calls << "Stop"; }
  void Close() override { Calls << "Close"; }
};

class ToolkitMediaPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    player = Make<TMediaPlayer>(&form, &form, "MediaPlayer1");
    auto backend = std::make_unique<TFakeMedia>();
    media = backend.get();
    // The player takes ownership of the backend; media keeps a plain pointer so the test can call
    // Finished and read Calls.
    player->SetBackend(std::move(backend));
    player->OnNotify = [this](QObject*) { modesAtNotify << player->Mode(); };
    player->SetFileName("/tmp/bell.wav");
  }
  // The notifications raised so far, each with the mode it saw; they come from the event loop.
  QList<int> Notified() {
    QCoreApplication::processEvents();
    // Notifications are posted, so processEvents delivers them first; std::exchange then returns
    // them and empties the list.
    return std::exchange(modesAtNotify, {});
  }

  TForm form;
  TMediaPlayer* player = nullptr;
  TFakeMedia* media = nullptr;
  QList<int> modesAtNotify;
};

TEST_F(ToolkitMediaPlayer, PlaysThroughItsBackendAndNotifiesLaterAtTheEnd) {
  player->Open();
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpOpen);
  player->Play();
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpPlaying);
  media->Finished();  // the end of the file
  // The mode is stopped as soon as Finished returns, while the notification waits in the event
  // loop.
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpStopped);
  EXPECT_TRUE(modesAtNotify.isEmpty()) << "raised inside the backend's call";
  EXPECT_EQ(Notified(), QList<int>{TMediaPlayer::mpStopped});
  EXPECT_EQ(Notified(), QList<int>{}) << "raised twice";
  player->Close();
  // After a play that ended by itself, Close asks the backend for no Stop.
  EXPECT_EQ(media->Calls, (QStringList{"Open /tmp/bell.wav", "Play", "Close"}));
  EXPECT_EQ(Notified(), QList<int>{});
}

// Stop, Close and Open each end a play; the handler runs after the call has returned, so
// it may use the player again.
TEST_F(ToolkitMediaPlayer, EndingAPlayByACallNotifiesAfterTheCall) {
  const std::pair<const char*, std::function<void()>> ends[] = {
      {"Stop", [&] { player->Stop(); }},
      {"Close", [&] { player->Close(); }},
      {"Open", [&] { player->Open(); }},
  };
  for (const auto& [name, end] : ends) {
    player->Open();
    player->Play();
    // Each way of ending must leave the player not playing and post exactly one notification,
    // delivered only after the call.
    end();
    EXPECT_TRUE(modesAtNotify.isEmpty()) << name << " notified inside the call";
    EXPECT_NE(player->Mode(), TMediaPlayer::mpPlaying) << name;
    EXPECT_EQ(Notified().size(), 1) << name;
    player->Close();
  }
  player->Stop();  // not playing: nothing ends
  EXPECT_EQ(Notified(), QList<int>{});
}

TEST_F(ToolkitMediaPlayer, ANotificationOfAnEarlierPlayIsDroppedOnceANewOneStarts) {
  player->Open();
  player->Play();
  player->Stop();
  // This Play must drop the pending notification of the stop, so none is delivered.
  player->Play();  // before the stop's notification was delivered
  EXPECT_EQ(Notified(), QList<int>{});
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpPlaying);
  media->Finished();
  // Only the notification of the newer play's end arrives.
  EXPECT_EQ(Notified(), QList<int>{TMediaPlayer::mpStopped});
}

TEST_F(ToolkitMediaPlayer, AFileThatCannotBeOpenedThrowsTheMediaSystemsText) {
  media->OpenError = "unsupported format";
  try {
    player->Open();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // Open throws the backend's text as a std::runtime_error.
    EXPECT_STREQ(e.what(), "unsupported format");
  }
  EXPECT_EQ(player->Mode(), TMediaPlayer::mpNotReady);
  player->Play();
  // Not ready after the failure, Play never reaches the backend.
  EXPECT_EQ(media->Calls, (QStringList{"Open /tmp/bell.wav"}));
}

TEST(ToolkitTimer, FiredByTheTestAndByItsInterval) {
  TForm form;
  auto* timer = new TTimer(&form);
  timer->SetName("AlterStateTimer");
  TCounter ticks;
  timer->OnTimer = ticks.Handler();
  SetProperty(timer, "Enabled", false);
  SetProperty(timer, "Interval", 500);
  // Fire runs OnTimer even while the timer is disabled.
  timer->Fire();
  EXPECT_EQ(ticks.Count, 1);
  SetProperty(timer, "Interval", 1);
  SetProperty(timer, "Enabled", true);
  // With a 1 ms interval, three ticks must arrive within 2 s of enabling.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.Count >= 3; }, 2000));
  SetProperty(timer, "Enabled", false);
  const int stopped = ticks.Count;
  // After disabling no further tick may come, even with the event loop running for 20 ms.
  QTest::qWait(20);
  EXPECT_EQ(ticks.Count, stopped);
}

TEST(ToolkitTray, HidesAndShowsTheWindowAndTakesBalloonsDown) {
  // Pretends a notification area is present for the lifetime of this object.
  qelvane::testing::TrayPresence present(true);
  TForm form;
  form.show();
  TTrayIcon tray(&form, &form);
  TCounter clicks;
  tray.OnClick = clicks.Handler();
  tray.HideMainForm();
  tray.SetIconVisible(true);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(tray.IconVisible());
  // Click raises OnClick once.
  tray.Click();
  tray.ShowMainForm();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(clicks.Count, 1);

  // Minimising hides the window into the notification area.
  tray.SetIconVisible(false);
  SetProperty(&tray, "MinimizeToTray", true);
  form.showMinimized();
  QCoreApplication::processEvents();
  // With MinimizeToTray set, minimising hides the window and shows the icon.
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(tray.IconVisible());
  tray.ShowMainForm();
  EXPECT_TRUE(form.isVisible());
  // ShowMainForm both shows and restores the window from its minimised state.
  EXPECT_FALSE(form.isMinimized());

  tray.ShowBalloonHint("提示", "Qelvane迎客器已经启动！", TBalloonHintIcon::bitInfo, 10);
  EXPECT_TRUE(tray.BalloonShown());
  EXPECT_EQ(tray.BalloonText(), "Qelvane迎客器已经启动！");
  tray.HideBalloonHint();
  EXPECT_FALSE(tray.BalloonShown());
  tray.ShowBalloonHint("t", "short", TBalloonHintIcon::bitWarning, 0);
  // A second balloon replaces the first one's text.
  tray.ShowBalloonHint("t", "replaced", TBalloonHintIcon::bitWarning, 0);
  EXPECT_EQ(tray.BalloonText(), "replaced");
}

// With no notification area to come back from, hiding and minimising leave the window
// minimised in the task bar.
TEST(ToolkitTray, WithoutATrayTheWindowIsMinimisedInstead) {
  // Pretends no notification area is present, so the window has nowhere to hide into.
  qelvane::testing::TrayPresence present(false);
  TForm form;
  form.show();
  TTrayIcon tray(&form, &form);
  SetProperty(&tray, "MinimizeToTray", true);
  tray.HideMainForm();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isMinimized());
  tray.ShowMainForm();
  EXPECT_FALSE(form.isMinimized());
  form.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  // Minimising leaves the window visible and the icon hidden.
  EXPECT_FALSE(tray.IconVisible());
}

}  // namespace

#include "toolkit_test.moc"

namespace {

TEST(ToolkitTimer, EnablingARunningTimerKeepsItsCountdownANewIntervalRestartsIt) {
  TForm form;
  auto* timer = new TTimer(&form);
  timer->SetInterval(3000);
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  QTest::qWait(700);
  // Re-enabling an enabled timer keeps its countdown: after about 700 ms of 3000, about 2300 ms
  // remain.
  timer->SetEnabled(true);  // a second change of a series
  // Qt's coarse timers may move a deadline by 5 %: the margins allow for it.
  EXPECT_LE(timer->RemainingMs(), 2600);
  timer->SetInterval(3000);
  // Setting the interval restarts the countdown from 3000.
  EXPECT_GE(timer->RemainingMs(), 2800);
  timer->SetEnabled(false);
  // A disabled timer reports -1.
  EXPECT_EQ(timer->RemainingMs(), -1);
}

// A timer that times a sound is enabled when the sound started, a moment before: its first
// event comes that much sooner, the next ones an interval apart.
TEST(ToolkitTimer, EnabledSinceAMomentAgoFiresThatMuchSooner) {
  TForm form;
  auto* timer = new TTimer(&form);
  timer->SetPrecise(true);
  timer->SetInterval(3000);
  timer->SetEnabled(false);
  // Counted as enabled 400 ms ago: 3000 − 400 = 2600 ms remain.
  timer->EnableSince(400);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_LE(timer->RemainingMs(), 2600);
  EXPECT_GE(timer->RemainingMs(), 2500);
  // 5000 ms is past the 3000 ms interval, so nothing remains and the event is due at once.
  timer->EnableSince(5000);  // long past: at once
  EXPECT_LE(timer->RemainingMs(), 0);
  TCounter ticks;
  timer->OnTimer = ticks.Handler();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.Count == 1; }, 1000));
  // After that first event the next one is a full interval away.
  EXPECT_GE(timer->RemainingMs(), 2900) << "the next one an interval later";
  timer->SetEnabled(false);
}

TEST(ToolkitProperties, RadioGroupSelectionOutOfRangeTakesTheNearestEnd) {
  const struct {
    const char* name;
    int set, expected;
  } cases[] = {{"below -1", -5, -1}, {"none", -1, -1}, {"an item", 1, 1}, {"the count", 3, 2}, {"far above", 9, 2}};
  for (const auto& c : cases) {
    TForm form;
    auto* group = Make<TRadioGroup>(&form, &form, "UseRadioGroup");
    group->Items()->Assign({"迎客", "监控", "自定义"});
    group->SetItemIndex(0);
    TCounter clicks;
    group->OnClick = clicks.Handler();
    group->SetItemIndex(c.set);
    EXPECT_EQ(group->ItemIndex(), c.expected) << c.name;
    // OnClick runs only when the clamped value differs from the starting 0.
    EXPECT_EQ(clicks.Count, c.expected == 0 ? 0 : 1) << c.name;
  }
}

TEST(ToolkitEvents, TypedTextOutOfRangeKeepsTheLastValidPosition) {
  TForm form;
  form.show();
  auto* edit = Make<TEdit>(&form, &form, "Edit5");
  auto* updown = Make<TUpDown>(&form, &form, "VideoAlterLimenUpDown");
  SetProperty(updown, "Max", 99);
  SetProperty(updown, "Position", 8);
  SetProperty(updown, "Associate", QVariant::fromValue<QObject*>(edit));
  edit->setFocus();
  // Typed one key at a time: "150" passes through 15, the last number in range.
  const std::pair<const char*, int> typing[] = {{"150", 15}, {"abc", 15}, {"-3", 15}, {"1.5", 1}};
  for (const auto& [typed, position] : typing) {
    edit->clear();
    QTest::keyClicks(edit, typed);
    EXPECT_EQ(updown->Position(), position) << typed;
    // The edit keeps the typed text whether or not the position takes it.
    EXPECT_EQ(edit->text(), typed);
  }
  // Text set by code moves the position too.
  edit->setText("42");
  EXPECT_EQ(updown->Position(), 42);
}

// Left for another control, the edit shows the position in effect instead of text that is
// none; a switch to another window keeps what is being typed.
TEST(ToolkitEvents, LeftEditShowsThePositionInEffect) {
  TForm form;
  form.show();
  auto* edit = Make<TEdit>(&form, &form, "Edit5");
  auto* updown = Make<TUpDown>(&form, &form, "VideoAlterLimenUpDown");
  SetProperty(updown, "Max", 9999);
  SetProperty(updown, "Position", 30);
  SetProperty(updown, "Associate", QVariant::fromValue<QObject*>(edit));
  const struct {
    const char* typed;
    Qt::FocusReason reason;
    QString shown;
  } cases[] = {
      {"abc", Qt::TabFocusReason, "30"},       {"", Qt::MouseFocusReason, "30"},
      {"99999", Qt::TabFocusReason, "9,999"},  {"-5", Qt::OtherFocusReason, "30"},
      {"1200", Qt::TabFocusReason, "1,200"},   {"", Qt::ActiveWindowFocusReason, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Reset each round so text that gives no position falls back to 30.
    updown->SetPosition(30);
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, c.typed);
    QFocusEvent out(QEvent::FocusOut, c.reason);
    // The focus-out event is sent directly, so the reason is exactly the one in the case.
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->text(), c.shown);
  }
}

TEST(ToolkitEvents, NewRangeShowsTheClampedPositionInTheEdit) {
  TForm form;
  auto* edit = Make<TEdit>(&form, &form, "Edit9");
  auto* updown = Make<TUpDown>(&form, &form, "UpDown1");
  SetProperty(updown, "Associate", QVariant::fromValue<QObject*>(edit));
  EXPECT_EQ(edit->text(), "0");
  updown->SetMax(255);
  // The new minimum 30 lies above the position 0, which is clamped to 30 and written into the
  // edit.
  updown->SetMin(30);
  EXPECT_EQ(updown->Position(), 30);
  EXPECT_EQ(edit->text(), "30");
}

TEST(ToolkitProperties, CommaTextSplitsOnCommasAndBlanksAndKeepsQuotedItems) {
  const struct {
    const char* name;
    QString text;
    QStringList items;
  } cases[] = {
      {"face list", "常用,列表,小型,托盘", {"常用", "列表", "小型", "托盘"}},
      {"blank separates", "常用 列表,小型", {"常用", "列表", "小型"}},
      {"quoted blank", "\"Full screen\",Tray", {"Full screen", "Tray"}},
      {"doubled quote", "\"a\"\"b\",c", {"a\"b", "c"}},
      {"blanks around", "  x ,  y ", {"x", "y"}},
      {"trailing comma", "a,", {"a", ""}},
      {"empty item", "a,,b", {"a", "", "b"}},
      {"empty", "", {}},
  };
  TStrings strings;
  for (const auto& c : cases) {
    strings.SetCommaText(c.text);
    EXPECT_EQ(strings.List(), c.items) << c.name;
    TStrings back;
    // Reading the list's CommaText back must give the same items, so quoting round-trips.
    back.SetCommaText(strings.CommaText());
    EXPECT_EQ(back.List(), c.items) << c.name << " read back from " << strings.CommaText().toStdString();
  }
}

}  // namespace
