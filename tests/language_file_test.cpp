// Language files on a small window: the export's paths and order, loading back, every
// failing line, the list and collection paths, encodings and the font step.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "ComCtrls.h"
#include "Language.h"
#include "Properties.h"
#include "StdCtrls.h"

using namespace qelvane;
using namespace qelvane::toolkit;

namespace qelvane::test {

// A component with collections of captioned items, as a menu or a toolbar has.
class TItemHolder : public QObject, public TComponent {
  Q_OBJECT
  Q_PROPERTY(QObject* ActionBars READ ActionBars)
  Q_PROPERTY(QObject* Items READ Items)
  Q_PROPERTY(QString Caption MEMBER FCaption)

 public:
  // The owner passed here makes the holder one of the form's components, which is why the export
  // finds it as TestForm.Holder.
  explicit TItemHolder(TComponent* AOwner) : TComponent(AOwner) {}
  // The language code reaches the Q_PROPERTY declarations above through this QObject side:
  // ActionBars, Items and Caption.
  QObject* Object() override { return this; }
  // Returning the collection as an object lets a path step into it by index, as in
  // Holder.ActionBars[0].Caption.
  TCollection* ActionBars() { return &FActionBars; }
  TCollection* Items() { return &FItems; }
  // qobject_cast gives null for an item of another class. Every item here comes from NewColumn, so
  // the cast succeeds.
  TListColumn* Item(int Index) const { return qobject_cast<TListColumn*>(FItems.Items(Index)); }

 private:
  // One factory serves both collections, so every item of either is a TListColumn with a Caption
  // property.
  static QObject* NewColumn(TCollection* Owner) { return new TListColumn(Owner); }
  // The expected export lists ActionBars[0] before Items[0]. That is the order of the Q_PROPERTY
  // declarations above and of these two members.
  TCollection FActionBars{&NewColumn, this};
  TCollection FItems{&NewColumn, this};
  QString FCaption;
};

}  // namespace qelvane::test

namespace {

using qelvane::test::TItemHolder;

// The owner decides the exported path and the parent only the on-screen nesting. Inner is made
// with panel as both, so its path is TestForm.Panel1.Inner.
template <class T>
T* Make(TComponent* Owner, QWidget* Parent, const QString& Name) {
  auto* c = new T(Owner, Parent);
  c->SetName(Name);
  return c;
}

// gtest prints std::string vectors readably, so a mismatch shows which exported line differs.
std::vector<std::string> Std(const QStringList& List) {
  std::vector<std::string> v;
  for (const QString& s : List) v.push_back(s.toStdString());
  return v;
}

// A window with one of each kind of text: captions, hints, edit text, string lists, an
// unnamed component, a component owned by another, and collection items.
class LanguageFileTest : public ::testing::Test {
 protected:
  // Every component except inner is owned by the form. The creation order below is the order the
  // export must follow.
  void SetUp() override {
    form = std::make_unique<TForm>();
    form->SetName("TestForm");
    form->SetCaption("测试窗口");
    label = Make<TLabel>(form.get(), form.get(), "Label1");
    label->SetCaption("标签");
    SetProperty(label, "Hint", QString("提示"));
    edit = Make<TEdit>(form.get(), form.get(), "Edit1");
    edit->setText("文本");
    group = Make<TRadioGroup>(form.get(), form.get(), "UseRadioGroup");
    group->setTitle("用途");
    group->Items()->Assign({"迎客", "监控", "自定义"});
    // Having no name, this label is exported by class and position among the form's components:
    // Label1 is 0, Edit1 is 1, UseRadioGroup is 2, so this one is TLabel(3).
    unnamed = new TLabel(form.get(), form.get());
    unnamed->SetCaption("无名");
    panel = Make<TPanel>(form.get(), form.get(), "Panel1");
    inner = Make<TButton>(panel, panel, "Inner");
    inner->setText("里面");
    holder = new TItemHolder(form.get());
    holder->SetName("Holder");
    // The middle item's caption is empty. The export skips it, leaving Items[0] and Items[2], and
    // the load test shows it stays empty.
    for (const char* caption : {"甲", "", "丙"}) SetProperty(holder->Items()->Add(), "Caption", QString(caption));
    SetProperty(holder->ActionBars()->Add(), "Caption", QString("栏"));
    blankList = Make<TComboBox>(form.get(), form.get(), "Blank");
    // This list holds only a space and an empty line. No line in the expected export names Blank,
    // so a list of blank lines writes nothing.
    blankList->Items()->Assign({" ", ""});
    blankList->SetStyle("csDropDownList");
  }

  std::unique_ptr<TForm> form;
  TLabel *label, *unnamed;
  TEdit* edit;
  TRadioGroup* group;
  TPanel* panel;
  TButton* inner;
  TItemHolder* holder;
  TComboBox* blankList;
};

// Export begins with the form's own caption, then walks the owned components in creation order. A
// nested owner adds its name to the path, as Panel1.Inner does. A list's lines are joined with a
// literal backslash-n, and the last line keeps its ending, as in UseRadioGroup.Items.Text. Blank
// texts give no line: Items[1] and the Blank combo box are absent.
TEST_F(LanguageFileTest, ExportListsTextsInComponentOrder) {
  const QStringList expected = {
      "TestForm.Caption=测试窗口",
      "TestForm.Label1.Caption=标签",
      "TestForm.Label1.Hint=提示",
      "TestForm.Edit1.Text=文本",
      "TestForm.UseRadioGroup.Caption=用途",
      "TestForm.UseRadioGroup.Items.Text=迎客\\n监控\\n自定义\\n",
      "TestForm.TLabel(3).Caption=无名",
      "TestForm.Panel1.Inner.Caption=里面",
      "TestForm.Holder.ActionBars[0].Caption=栏",
      "TestForm.Holder.Items[0].Caption=甲",
      "TestForm.Holder.Items[2].Caption=丙",
  };
  // Both sides are compared as std::string vectors, so order and every character count.
  EXPECT_EQ(Std(lang::ExportLines({form.get()})), Std(expected));
}

// The window from SetUp is the one ExportLanguageFile writes, which is why its lines are expected
// in the file.
TEST_F(LanguageFileTest, ExportWritesUtf8WithCrLfAndLoadsBack) {
  QTemporaryDir temp;
  const QString file = temp.filePath("ChineseSimp.lag");
  lang::ExportLanguageFile(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The file carries no UTF-8 byte-order mark.
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.startsWith("TestForm.Caption=测试窗口\r\n")) << bytes.left(60).toStdString();
  EXPECT_TRUE(bytes.endsWith("TestForm.Holder.Items[2].Caption=丙\r\n"));
  // Equal counts mean every line feed follows a carriage return.
  EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
  // The eleven lines are exactly those listed by ExportLines in the first test.
  EXPECT_EQ(bytes.count("\r\n"), 11);

  // Translate every value, load, and the window shows the translation.
  QStringList translated;
  // Each value gets an "EN " prefix. The one value containing a literal backslash-n, the radio
  // group's list, is replaced by three English lines instead.
  for (QString line : lang::SplitLines(QString::fromUtf8(bytes))) {
    const auto eq = line.indexOf('=');
    QString value = line.mid(eq + 1);
    value = value.contains("\\n") ? "Greet\\nWatch\\nCustom\\n" : "EN " + value;
    translated << line.left(eq + 1) + value;
  }
  const QString english = temp.filePath("English.lag");
  {
    QFile out(english);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The lines are joined without a final line end, so loading must also accept a last line that
    // is not ended.
    out.write(translated.join("\r\n").toUtf8());
  }
  lang::LoadLanguageFile(english);
  EXPECT_EQ(form->Caption(), "EN 测试窗口");
  EXPECT_EQ(label->Caption(), "EN 标签");
  EXPECT_EQ(label->toolTip(), "EN 提示");
  EXPECT_EQ(edit->text(), "EN 文本");
  EXPECT_EQ(group->Items()->List(), (QStringList{"Greet", "Watch", "Custom"}));
  // The new list reaches the radio buttons themselves, not only the stored strings.
  EXPECT_EQ(group->Button(1)->text(), "Watch");
  EXPECT_EQ(unnamed->Caption(), "EN 无名");
  EXPECT_EQ(inner->text(), "EN 里面");
  EXPECT_EQ(holder->Item(0)->Caption(), "EN 甲");
  // No line named Items[1], so its empty caption is left alone.
  EXPECT_EQ(holder->Item(1)->Caption(), "");
  EXPECT_EQ(holder->Item(2)->Caption(), "EN 丙");

  // And the first file brings every text back.
  lang::LoadLanguageFile(file);
  // Reloading the untranslated file restores every text, so a fresh export equals the first file
  // line for line.
  EXPECT_EQ(lang::ExportLines({form.get()}), lang::SplitLines(QString::fromUtf8(bytes)));
}

// A plain file named "plain" cannot serve as a folder, so creating plain/ChineseSimp.lag fails.
// The error text names the full path.
TEST_F(LanguageFileTest, ExportThatCannotBeWrittenIsAnError) {
  QTemporaryDir temp;
  const QString plain = temp.filePath("plain");
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  try {
    lang::ExportLanguageFile(plain + "/ChineseSimp.lag");
    FAIL() << "no error";
  } catch (const lang::LanguageError& e) {
    EXPECT_TRUE(e.Text().startsWith("Cannot create file \"" + plain + "/ChineseSimp.lag\".")) << e.what();
  }
}

TEST(LanguageExport, WindowsWithoutTextsWriteNoFile) {
  TForm quiet;
  quiet.SetName("QuietForm");
  Make<TLabel>(&quiet, &quiet, "Empty");
  // A label with no caption yields no exported line at all.
  EXPECT_TRUE(lang::ExportLines({&quiet}).isEmpty());
  QTemporaryDir temp;
  const QString file = temp.filePath("none.lag");
  lang::ExportLanguageFile(file);  // the only window there is has no texts
  EXPECT_FALSE(QFile::exists(file));
}

// ---- Lines that fail ----

struct FailCase {
  // name becomes the test's name; line is placed second of three lines; error is the text expected
  // after the file, line and path prefix.
  const char* name;
  const char* line;
  const char* error;
};

// ctest names cases by what this prints: the case's own name, the same in every build.
void PrintTo(const FailCase& Case, std::ostream* Out) { *Out << Case.name; }

// Deriving from the window fixture means each failing line is tried against the same components as
// the other tests.
class LanguageLoadFailure : public LanguageFileTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(LanguageLoadFailure, StopsAtTheLineAndKeepsTheLinesBefore) {
  // The first line succeeds, the second fails, and the third must never run.
  const QStringList lines = {"TestForm.Label1.Caption=Label", QString::fromUtf8(GetParam().line),
                             "TestForm.Edit1.Text=after"};
  // The path quoted in the error is everything left of the first '='.
  const QString path = lines[1].left(lines[1].indexOf('='));
  try {
    lang::ApplyLanguageLines(lines, "English.lag");
    FAIL() << "no error";
  } catch (const lang::LanguageError& e) {
    EXPECT_EQ(e.Text(), "English.lag, line 2 (" + path + "): " + GetParam().error);
  }
  EXPECT_EQ(label->Caption(), "Label");
  EXPECT_EQ(edit->text(), "文本");
}

// Holder has items 0 to 2, so Items[3] is out of bounds. The radio group has three lines, so a
// fourth list part asks for index 3. Left is a number and Font is no collection, so neither can be
// stepped into.
INSTANTIATE_TEST_SUITE_P(
    Lines, LanguageLoadFailure,
    ::testing::Values(
        FailCase{"NoSuchForm", "MainForm.Label1.Caption=x", "Form MainForm does not exist"},
        FailCase{"NoSuchProperty", "TestForm.Label1.Captoin=x", "Property Captoin does not exist"},
        // A name the window does not own ends the component walk and is read as a property.
        FailCase{"NotOwnedName", "TestForm.Inner.Caption=x", "Property Inner does not exist"},
        FailCase{"IndexNoNumber", "TestForm.TLabel(three).Caption=x", "'three' is not a valid integer value"},
        FailCase{"IndexOutside", "TestForm.TLabel(99).Caption=x", "List index out of bounds (99)"},
        FailCase{"ItemIndexNoNumber", "TestForm.Holder.Items[one].Caption=x", "'one' is not a valid integer value"},
        FailCase{"ItemIndexOutside", "TestForm.Holder.Items[3].Caption=x", "List index out of bounds (3)"},
        FailCase{"NoCollection", "TestForm.Label1.Font[0].Name=x", "Property Font holds no collection"},
        FailCase{"InnerNoObject", "TestForm.Label1.Left.Value=x", "Property Left holds no object"},
        FailCase{"MoreListPartsThanLines", "TestForm.UseRadioGroup.Items.Text=a\\nb\\nc\\nd\\n",
                 "List index out of bounds (3)"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST_F(LanguageFileTest, ListThatOverflowsKeepsThePartsBeforeTheOverflow) {
  EXPECT_THROW(lang::ApplyLanguageLines({"TestForm.UseRadioGroup.Items.Text=a\\nb\\nc\\nd\\n"}), lang::LanguageError);
  EXPECT_EQ(group->Items()->List(), (QStringList{"a", "b", "c"}));
}

// ---- Lines that change nothing, and what the others change ----

TEST_F(LanguageFileTest, LinesThatChangeNothing) {
  // Left is recorded to show that the Left=99 line below leaves it as it was.
  const int left = label->x();
  // None of these lines throws. Each is skipped because it has no value, no property, only blank
  // text, or names a number, a flag or an object rather than text.
  lang::ApplyLanguageLines({
      "TestForm.Label1.Caption",          // no "="
      "TestForm=新窗口",                  // a single element
      "TestForm.Label1.Caption=   ",      // a blank value
      "TestForm.Label1=x",                // every element a component
      "TestForm.Label1.Left=99",          // a number
      "TestForm.Label1.Font.Size=30",     // a number below an object
      "TestForm.Label1.Enabled=False",    // a flag
      "TestForm.UseRadioGroup.Items=a",   // an object
      "",
  });
  EXPECT_EQ(form->Caption(), "测试窗口");
  EXPECT_EQ(label->Caption(), "标签");
  EXPECT_EQ(label->x(), left);
  // The font size differs from 30 because the line naming it is ignored.
  EXPECT_NE(label->font().pointSize(), 30);
  EXPECT_TRUE(label->isEnabled());
  EXPECT_EQ(group->Items()->Count(), 3);
}

// A host, a command or a switch of the user's is no text of a language: neither written
// out nor set, while the words around it (caption, hint) are.
TEST_F(LanguageFileTest, ValuesTheUserSetsAreNeitherExportedNorLoaded) {
  // HoldsUserValues marks a component whose value belongs to the user. Its Text and State are kept
  // out of export and load, while Hint and Caption still pass.
  auto* host = Make<TEdit>(form.get(), form.get(), "HostEdit");
  host->setText("broker.lan");
  SetProperty(host, "Hint", QString("服务器"));
  host->SetHoldsUserValues(true);
  auto* push = Make<TCheckBox>(form.get(), form.get(), "PushCheckBox");
  push->setText("推送");
  push->SetHoldsUserValues(true);
  const QStringList exported = lang::ExportLines({form.get()});
  EXPECT_FALSE(exported.contains("TestForm.HostEdit.Text=broker.lan")) << exported.join('\n').toStdString();
  EXPECT_TRUE(exported.contains("TestForm.HostEdit.Hint=服务器"));
  EXPECT_TRUE(exported.contains("TestForm.PushCheckBox.Caption=推送"));

  // The static list lets the handler lambda capture nothing, so it converts to the function
  // pointer that qInstallMessageHandler takes.
  static QStringList logged;
  // The previous handler is kept so it can be put back once the lines are applied.
  const QtMessageHandler before =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Text) { logged << Text; });
  lang::ApplyLanguageLines(
      {
          "TestForm.HostEdit.Text=evil.example",
          "TestForm.hostedit.TEXT=evil.example",
          "TestForm.PushCheckBox.State=cbChecked",
          "TestForm.HostEdit.Font.Name=Evil",
          "TestForm.HostEdit.Hint=Broker",
          "TestForm.PushCheckBox.Caption=Publish",
          "TestForm.Edit1.Text=Text",  // an edit of words still takes its text
      },
      "planted.lag");
  qInstallMessageHandler(before);
  EXPECT_EQ(logged.filter(QRegularExpression("^planted.lag line [1-4] ignored: TestForm\\.")).size(), 4)
      << logged.join('\n').toStdString();
  // The host's text from before the load survives both spellings of its path.
  EXPECT_EQ(host->text(), "broker.lan");
  EXPECT_FALSE(push->isChecked());
  EXPECT_NE(host->font().family(), "Evil");
  EXPECT_EQ(GetProperty(host, "Hint").toString(), "Broker");
  EXPECT_EQ(push->text(), "Publish");
  EXPECT_EQ(edit->text(), "Text");
}

// Each step of a path matches regardless of letter case. The value is everything after the first
// '=', so "a=b|c" is kept whole.
TEST_F(LanguageFileTest, PathsMatchWithoutCaseAndValuesKeepEverythingAfterTheFirstEquals) {
  lang::ApplyLanguageLines({
      "testform.LABEL1.caption=a=b|c",
      "TESTFORM.holder.ITEMS[1].CAPTION=乙",
      "TestForm.tlabel(3).Caption=Nameless",
      "TestForm.panel1.INNER.Caption=Inside",
      "TestForm.Holder.Caption=Holder",
      "TestForm.Label1.Font.Name=WenQuanYi Micro Hei",
  });
  EXPECT_EQ(label->Caption(), "a=b|c");
  EXPECT_EQ(holder->Item(1)->Caption(), "乙");
  EXPECT_EQ(unnamed->Caption(), "Nameless");
  EXPECT_EQ(inner->text(), "Inside");
  // A component that is not a widget still takes a caption through its Q_PROPERTY.
  EXPECT_EQ(GetProperty(holder, "Caption"), "Holder");
  EXPECT_EQ(label->font().family(), "WenQuanYi Micro Hei");
}

// Only parts closed by a literal backslash-n replace lines, counted from the first line. Lines
// beyond the parts are kept.
TEST_F(LanguageFileTest, ListValuesReplaceLinesFromTheTop) {
  struct Case {
    const char* value;
    QStringList lines;
  } cases[] = {
      {"Greet\\nWatch\\nCustom\\n", {"Greet", "Watch", "Custom"}},
      // Without the final \n the last part is lost.
      {"Greet\\nWatch\\nCustom", {"Greet", "Watch", "自定义"}},
      // Fewer parts leave the further lines.
      {"Greet\\n", {"Greet", "监控", "自定义"}},
  };
  // The list is restored before each case because all cases share the same radio group.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    group->Items()->Assign({"迎客", "监控", "自定义"});
    // The list's own element name is not used.
    lang::ApplyLanguageLines({QString("TestForm.UseRadioGroup.Items.Whatever=") + c.value});
    EXPECT_EQ(group->Items()->List(), c.lines);
  }
}

// ---- Encodings and line ends ----

struct EncodingCase {
  // name becomes the test's name; bytes are the whole file, byte-order mark included where the
  // case has one.
  const char* name;
  QByteArray bytes;
};

// The encoder is given only the text. The cases add any byte-order mark themselves.
QByteArray Encoded(QStringConverter::Encoding Encoding, const QString& Text) {
  QStringEncoder encoder(Encoding);
  return encoder(Text);
}

QByteArray Gb18030(const QString& Text) {
  QStringEncoder encoder("GB18030");
  return encoder(Text);
}

// The CJK character before 欢 lies outside the Basic Multilingual Plane. It takes a surrogate pair
// in UTF-16 and four bytes in UTF-8 and GB18030, so each decoder must handle it.
const QString kChinese = "TestForm.Label1.Caption=迎客器\r\nTestForm.Edit1.Text=𠀀欢迎光临";

void PrintTo(const EncodingCase& Case, std::ostream* Out) { *Out << Case.name; }

class LanguageEncoding : public LanguageFileTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(LanguageEncoding, LoadsTheSameTexts) {
  QTemporaryDir temp;
  const QString file = temp.filePath("text.lag");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().bytes);
  }
  // Decoding removes the byte-order mark and gives the same text for every encoding.
  EXPECT_EQ(lang::DecodeLanguageText(GetParam().bytes), kChinese);
  lang::LoadLanguageFile(file);
  EXPECT_EQ(label->Caption(), "迎客器");
  EXPECT_EQ(edit->text(), "𠀀欢迎光临");
}

// GB18030 has no mark, so its case is decided only by its bytes not being valid UTF-8, which the
// next test checks.
INSTANTIATE_TEST_SUITE_P(
    Files, LanguageEncoding,
    ::testing::Values(EncodingCase{"Utf8WithMark", "\xEF\xBB\xBF" + kChinese.toUtf8()},
                      EncodingCase{"Utf8WithoutMark", kChinese.toUtf8()},
                      EncodingCase{"Utf16LeWithMark", "\xFF\xFE" + Encoded(QStringConverter::Utf16LE, kChinese)},
                      EncodingCase{"Utf16BeWithMark", "\xFE\xFF" + Encoded(QStringConverter::Utf16BE, kChinese)},
                      EncodingCase{"Gb18030WithoutMark", Gb18030(kChinese)}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Plain ASCII is valid UTF-8 and is returned unchanged.
TEST(LanguageText, Gb18030BytesAreNotValidUtf8) {
  // The case that decides the fallback: these bytes are not read as UTF-8.
  const QByteArray gb = Gb18030("欢迎光临");
  EXPECT_NE(QString::fromUtf8(gb), "欢迎光临");
  EXPECT_EQ(lang::DecodeLanguageText(gb), "欢迎光临");
  EXPECT_EQ(lang::DecodeLanguageText("plain ASCII=1"), "plain ASCII=1");
}

// CR LF counts as one line end, while LF followed by CR is two, giving an empty line between. A
// final line end adds no empty line, and empty text gives no lines at all.
TEST(LanguageText, LinesEndInCrLfCrOrLf) {
  EXPECT_EQ(Std(lang::SplitLines("a\r\nb\rc\nd")), Std({"a", "b", "c", "d"}));
  EXPECT_EQ(Std(lang::SplitLines("a\r\n\r\nb\r\n")), Std({"a", "", "b"}));
  EXPECT_EQ(Std(lang::SplitLines("a\n\rb")), Std({"a", "", "b"}));
  EXPECT_TRUE(lang::SplitLines("").isEmpty());
}

// A file that does not exist fails with a message naming its full path.
TEST(LanguageLoad, FileThatCannotBeReadIsAnError) {
  QTemporaryDir temp;
  try {
    lang::LoadLanguageFile(temp.filePath("missing.lag"));
    FAIL() << "no error";
  } catch (const lang::LanguageError& e) {
    EXPECT_TRUE(e.Text().startsWith("Cannot open file \"" + temp.filePath("missing.lag") + "\".")) << e.what();
  }
}

// ---- The font step ----

// The three hidden labels a language file sets, with their captions.
struct FontLabels {
  // The label names FontName, FontSize and FontCharset are the ones the font step looks up.
  TLabel *Name, *Size, *Charset;
};

FontLabels MakeFontLabels(TForm& Form, const QString& Name, const QString& Size, const QString& Charset) {
  FontLabels labels{Make<TLabel>(&Form, &Form, "FontName"), Make<TLabel>(&Form, &Form, "FontSize"),
                    Make<TLabel>(&Form, &Form, "FontCharset")};
  labels.Name->SetCaption(Name);
  labels.Size->SetCaption(Size);
  labels.Charset->SetCaption(Charset);
  return labels;
}

// The font from the captions goes to every control the form owns, the nested Inner and the font
// labels included. The charset, 136 here, is read back through Font.Charset, and the form's own
// font stays unchanged.
TEST_F(LanguageFileTest, FontOfTheLabelsGoesToEveryOwnedControl) {
  const FontLabels labels = MakeFontLabels(*form, "WenQuanYi Micro Hei", "11", "136");
  const QFont formFont = form->font();
  lang::ApplyLanguageFont(*form);
  for (QWidget* w : std::initializer_list<QWidget*>{label, edit, group, unnamed, panel, inner, labels.Name}) {
    SCOPED_TRACE(AsComponent(w)->Name().toStdString());
    EXPECT_EQ(w->font().pointSize(), 11);
    EXPECT_EQ(w->font().family(), "WenQuanYi Micro Hei");
  }
  EXPECT_EQ(GetProperty(label, "Font.Charset").toInt(), 136);
  EXPECT_EQ(form->font(), formFont);
}

// A size caption that is not a number throws before any control changes. A numeric size with a
// non-numeric charset still throws.
TEST_F(LanguageFileTest, FontSizeOrCharsetThatIsNoNumberStopsTheFontStep) {
  const FontLabels labels = MakeFontLabels(*form, "FontName", "FontSize", "1");
  const int size = label->font().pointSize();
  try {
    lang::ApplyLanguageFont(*form);
    FAIL() << "no error";
  } catch (const lang::LanguageError& e) {
    EXPECT_EQ(e.Text(), "'FontSize' is not a valid integer value");
  }
  EXPECT_EQ(label->font().pointSize(), size);
  labels.Size->SetCaption("10");
  labels.Charset->SetCaption("GB2312");
  EXPECT_THROW(lang::ApplyLanguageFont(*form), lang::LanguageError);
}

// ---- Shipped languages by name ----

TEST(ShippedLanguages, FoundByNameOrPath) {
  QTemporaryDir temp;
  for (const char* name : {"English.lag", "ChineseBig5.lag", "notes.txt"}) {
    QFile f(temp.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(lang::ShippedLanguages(temp.path()), (QStringList{"ChineseBig5", "English"}));
  EXPECT_EQ(lang::FindLanguageFile("english", temp.path()), temp.filePath("English.lag"));
  EXPECT_EQ(lang::FindLanguageFile("ChineseBig5", temp.path()), temp.filePath("ChineseBig5.lag"));
  // An existing file is returned as it stands, whatever its extension.
  EXPECT_EQ(lang::FindLanguageFile(temp.filePath("notes.txt"), "/nowhere"), temp.filePath("notes.txt"));
  EXPECT_EQ(lang::FindLanguageFile("Klingon", temp.path()), "");
  EXPECT_EQ(lang::FindLanguageFile("", temp.path()), "");
  // A path to a shipped file of an installation that has moved away: the one here.
  EXPECT_EQ(lang::FindLanguageFile("/old/prefix/share/qelvane/lang/English.lag", temp.path()), temp.filePath("English.lag"));
  EXPECT_EQ(lang::FindLanguageFile("/old/prefix/share/qelvane/lang/Klingon.lag", temp.path()), "");
  EXPECT_EQ(lang::FindLanguageFile("/old/notes.txt", temp.path()), "");
}

// The settings keep a shipped language by its name, any other file by its path.
TEST(ShippedLanguages, StoredByNameOrPath) {
  QTemporaryDir temp, other;
  ASSERT_TRUE(QDir(temp.path()).mkdir("lang"));
  const QString folder = temp.filePath("lang");
  for (const QString& path : {folder + "/English.lag", folder + "/notes.txt", other.filePath("English.lag")}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The link reaches the same folder by another path, to show that the folder is compared by the
  // file it leads to.
  ASSERT_TRUE(QFile::link(folder, temp.filePath("link")));
  const struct {
    QString file, stored;
  } cases[] = {
      {folder + "/English.lag", "English"},
      {temp.filePath("link/English.lag"), "English"},             // the same file by another way
      {folder + "/../lang/English.lag", "English"},
      {other.filePath("English.lag"), other.filePath("English.lag")},  // a file of the user's own
      {folder + "/notes.txt", folder + "/notes.txt"},
      {"/nowhere/English.lag", "/nowhere/English.lag"},         // gone: kept as it was
      {"English", "English"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lang::StoredLanguage(c.file, folder), c.stored) << c.file.toStdString();
}

}  // namespace

#include "language_file_test.moc"
