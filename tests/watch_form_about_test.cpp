// The About page and the window's title: what they show and open with and without the
// contact addresses a build may set, and with and without the user guide on the computer.
#include <QDesktopServices>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QToolTip>
#include <QUrl>

#include "Language.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;
using namespace qelvane::testing;

namespace {

// Receives what the window asks the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  UrlRecorder() {
    for (const char* scheme : {"file", "mailto", "https"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  ~UrlRecorder() override {
    for (const char* scheme : {"file", "mailto", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  QStringList Opened;
 public slots:
  void Open(const QUrl& Url) { Opened << Url.toString(); }
};

class AboutFormTest : public WatchFormFixture {
 protected:
  // Makes an empty user guide file under doc/ in the test folder for every test. The window only
  // finds it in tests that point DocumentationFile at it.
  void SetUp() override {
    WatchFormFixture::SetUp();
    guide = folder.filePath("doc/README.md");
    ASSERT_TRUE(QDir().mkpath(folder.filePath("doc")));
    QFile file(guide);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Callers use the result without a null check, so each name passed must be a widget that the
  // form's FindComponent knows.
  QWidget* Area(const char* Name) const { return dynamic_cast<QWidget*>(form->FindComponent(Name)); }
  // What a press on each area of the page opens.
  QStringList Presses() {
    // The recorder lives only for this call, so its handlers catch just these three presses and
    // are removed before the caller asserts.
    UrlRecorder desktop;
    // Areas are pressed in the order Shape3, Shape1, Shape2, so Opened lists what they open in
    // that order.
    for (const char* area : {"Shape3", "Shape1", "Shape2"}) QTest::mousePress(Area(area), Qt::LeftButton);
    return desktop.Opened;
  }
  QStringList PaintedTexts() const {
    QStringList texts;
    // Keeps only the Text of each AboutTexts entry, in the order the form lays them out.
    for (const TWatchForm::TAboutText& text : form->AboutTexts()) texts << text.Text;
    return texts;
  }
  // The tip the area shows when the pointer rests on it.
  QString Tip(const char* Name) {
    QWidget* area = Area(Name);
    // A ToolTip help event at widget point (2, 2), with its matching global position, is what Qt
    // sends when the pointer rests there. Sending it directly skips the hover delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), area->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(area, &help);
    const QString tip = QToolTip::text();
    // Hiding the tip after reading it means the next Tip call cannot read back a stale one.
    QToolTip::hideText();
    return tip;
  }
  QString guide;
};

// No addresses and no DocumentationFile hook gives three hidden areas, no opened URLs and three
// texts. The version text is matched by pattern because its number comes from the build.
TEST_F(AboutFormTest, WithoutAddressesOrGuideNothingLeadsNowhere) {
  Start();
  EXPECT_EQ(form->windowTitle(), "《Qelvane迎客器》 有客到，笑相迎");
  EXPECT_EQ(form->Caption(), form->windowTitle());
  for (const char* area : {"Shape1", "Shape2", "Shape3"}) EXPECT_TRUE(Area(area)->isHidden()) << area;
  EXPECT_EQ(Presses(), QStringList());
  const QStringList texts = PaintedTexts();
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[0], "有客到，笑相迎");
  EXPECT_EQ(texts[1], "每一位来客，都有一声问候");
  EXPECT_TRUE(QRegularExpression(R"(^版本 \d+\.\d+\S*  ·  感谢您的使用$)").match(texts[2]).hasMatch()) << texts[2].toStdString();
}

TEST_F(AboutFormTest, LinksOpenTheUserGuideAndShowWhereItIs) {
  // DocumentationFile is a static hook the form asks for the guide's path. It is set before Start,
  // so start-up already finds the guide.
  TWatchForm::DocumentationFile = [this] { return guide; };
  Start();
  EXPECT_FALSE(Area("Shape3")->isHidden());
  EXPECT_FALSE(Area("Shape2")->isHidden());
  EXPECT_TRUE(Area("Shape1")->isHidden());
  const QString url = QUrl::fromLocalFile(guide).toString();
  // Shape1 stays hidden, so only Shape3 and Shape2 open anything, and both open the same file URL.
  EXPECT_EQ(Presses(), (QStringList{url, url}));
  const QStringList texts = PaintedTexts();
  EXPECT_EQ(texts.value(0), "使用说明");
  EXPECT_EQ(texts.last(), guide);
  EXPECT_EQ(Tip("Shape2"), guide);
  EXPECT_EQ(Tip("Shape3"), guide);
}

// A guide that appears after start-up is found when the page is shown.
TEST_F(AboutFormTest, GuideIsLookedForWhenThePageIsShown) {
  Start();
  ASSERT_TRUE(Area("Shape3")->isHidden());
  // The hook is set only after start-up, so the page must look again when it is shown.
  TWatchForm::DocumentationFile = [this] { return guide; };
  form->MainPageControl->SetActivePage(form->AboutTabSheet);
  // The change handler is called by hand after switching the sheet. The second assertion shows
  // that this is when the guide is looked for.
  form->PageControl1Change(nullptr);
  EXPECT_FALSE(Area("Shape3")->isHidden());
}

TEST_F(AboutFormTest, AddressesSetByTheBuildShowInTheirLanguage) {
  // Both statics are set before Start because the title and the About page are built at start-up.
  TWatchForm::MailAddress = "shop@example.net";
  TWatchForm::ForumAddress = "https://forum.example.net/qelvane";
  Start();
  EXPECT_EQ(form->windowTitle(), "《Qelvane迎客器》 有客到，笑相迎 —— Qelvane 用户论坛 https://forum.example.net/qelvane");
  EXPECT_FALSE(Area("Shape1")->isHidden());
  EXPECT_EQ(Presses(), QStringList{"mailto:shop@example.net"});
  EXPECT_TRUE(PaintedTexts().contains("给我们写信"));
  EXPECT_TRUE(PaintedTexts().contains("shop@example.net"));
  EXPECT_EQ(Tip("Shape1"), "shop@example.net");

  form->LanguageFileName = lang::FindLanguageFile("English");
  // Reapplying from the English language file rebuilds both the title and the texts. The five
  // texts are two lines, the mail label, the address and the version line.
  form->ApplyLanguageFile();
  EXPECT_EQ(form->windowTitle(),
            "Qelvane迎客器 — guests arrive, greeted with a smile — Qelvane user forum: https://forum.example.net/qelvane");
  const QStringList texts = PaintedTexts();
  ASSERT_EQ(texts.size(), 5);
  EXPECT_EQ(texts.mid(0, 4),
            (QStringList{"A smile for every guest", "Every visitor hears a welcome", "Write to us", "shop@example.net"}));
  EXPECT_TRUE(texts[4].startsWith("Version ")) << texts[4].toStdString();
  EXPECT_TRUE(texts[4].endsWith("  ·  Thank you for using it")) << texts[4].toStdString();
  // Checks that the language's version text had its placeholder filled in.
  EXPECT_FALSE(texts[4].contains("%1")) << texts[4].toStdString();
  // An export holds the caption the language gave, not the title made from it.
  EXPECT_TRUE(lang::ExportLines({form.get()}).contains("WatchForm.Caption=Qelvane迎客器 — guests arrive, greeted with a smile"));
}

}  // namespace

#include "watch_form_about_test.moc"
