// Every text of the main window can be read whole where it is shown, in the designed window
// and in each shipped language, measured with the font the control draws it in after the
// language file has been applied. Fonts come from fontconfig, so the metrics are those of
// the installed CJK font the layout's "宋体" maps to.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <thread>

#include "ComCtrls.h"
#include "detection_core_probe.h"
#include "Language.h"
#include "StdCtrls.h"
#include "VideoWindow.h"
#include "WatchForm.h"
#include "ZoneSuggestion.h"
#include "watch_form_fixture.h"

using namespace qelvane;
using namespace qelvane::toolkit;

namespace {

// A text as it is drawn: the rectangle it takes (its advance across, the font's line
// height down) and, within it, the rows its ink covers.
struct TDrawnText {
  QString Text;
  QRect Box;
  int InkTop = 0, InkBottom = 0;
};

QString WithoutMnemonic(const QString& Text) {
  QString shown = Text;
  shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  shown.remove(QLatin1Char('&'));
  shown.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return shown;
}

// Text drawn in Font, aligned within Room as the style draws it.
TDrawnText Drawn(const QString& Text, const QFont& Font, const QRect& Room, Qt::Alignment Alignment) {
  const QFontMetrics metrics(Font);
  const QString shown = WithoutMnemonic(Text);
  const QSize size(metrics.horizontalAdvance(shown), metrics.height());
  TDrawnText drawn{Text, QStyle::alignedRect(Qt::LeftToRight, Alignment, size, Room)};
  const QRect ink = metrics.tightBoundingRect(shown);
  drawn.InkTop = drawn.Box.top() + metrics.ascent() + ink.top();
  drawn.InkBottom = drawn.Box.top() + metrics.ascent() + ink.bottom();
  return drawn;
}

// What keeps a drawn text from being read whole, or an empty string.
QString Cut(const TDrawnText& Drawn, const QRect& Room) {
  if (Drawn.Box.left() < Room.left() || Drawn.Box.right() > Room.right())
    return QString("needs %1 px across, has %2").arg(Drawn.Box.width()).arg(Room.width());
  if (Drawn.InkTop < Room.top() || Drawn.InkBottom > Room.bottom())
    return QString("ink rows %1..%2, room %3..%4")
        .arg(Drawn.InkTop)
        .arg(Drawn.InkBottom)
        .arg(Room.top())
        .arg(Room.bottom());
  return {};
}

QString Describe(const QWidget* W) {
  for (const QWidget* w = W; w; w = w->parentWidget())
    if (auto* c = dynamic_cast<const TComponent*>(w); c && !c->Name().isEmpty())
      return w == W ? c->Name() : c->Name() + "/" + W->metaObject()->className();
  return W->metaObject()->className();
}

// Pages of a page control are hidden while another is on top; they count as shown.
bool Shown(const QWidget* W, const QWidget* Window) {
  for (const QWidget* w = W; w && w != Window; w = w->parentWidget()) {
    const bool page = qobject_cast<const QStackedWidget*>(w->parentWidget()) != nullptr;
    if (w->isHidden() && !page) return false;
  }
  return true;
}

bool IsPainted(const QWidget* W) {
  auto* c = dynamic_cast<const TComponent*>(W);
  return c && c->IsGraphicControl();
}

class TextFit {
 public:
  QStringList Problems() const { return FProblems; }

  void Check(const QWidget* W, const TDrawnText& Drawn, const QRect& Room) {
    const QString cut = Cut(Drawn, Room);
    if (!cut.isEmpty()) FProblems << QString("%1 \"%2\": %3").arg(Describe(W), Drawn.Text, cut);
  }

  void Label(const QLabel* L) {
    if (L->text().isEmpty()) return;
    const TDrawnText drawn = L->wordWrap() ? Wrapped(L->text(), L->font(), L->contentsRect(), L->alignment())
                                           : Drawn(L->text(), L->font(), L->contentsRect(), L->alignment());
    Check(L, drawn, L->contentsRect());
    Uncovered(L, drawn.Box.translated(L->pos()));
  }

  // A label that breaks its text into lines: the lines it takes in its width, and a word
  // too long for a line would stick out across. The ink is taken as the lines' full height.
  static TDrawnText Wrapped(const QString& Text, const QFont& Font, const QRect& Room, Qt::Alignment Alignment) {
    const QFontMetrics metrics(Font);
    const QRect box = metrics.boundingRect(Room, Alignment | Qt::TextWordWrap, WithoutMnemonic(Text));
    return TDrawnText{Text, box, box.top(), box.bottom()};
  }

  // A label is painted on its parent, beneath the controls with windows of their own: its
  // text (Box, in the parent's coordinates) must stay clear of them and of other labels'
  // texts, and inside its parent. A label that lies wholly under a control is meant to be
  // hidden there.
  void Uncovered(const QLabel* L, const QRect& Box) {
    const QWidget* parent = L->parentWidget();
    if (!parent->rect().contains(Box))
      FProblems << QString("%1 \"%2\": runs out of %3").arg(Describe(L), L->text(), Describe(parent));
    for (const QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling == L || sibling->isHidden() || sibling->geometry().contains(L->geometry())) continue;
      QRect obstacle = IsPainted(sibling) ? QRect() : sibling->geometry();
      if (const auto* other = qobject_cast<const QLabel*>(sibling); other && !other->text().isEmpty())
        obstacle = Drawn(other->text(), other->font(), other->contentsRect(), other->alignment())
                       .Box.translated(other->pos());
      if (obstacle.intersects(Box))
        FProblems << QString("%1 \"%2\": runs into %3").arg(Describe(L), L->text(), Describe(sibling));
    }
  }

  void CheckBox(const QAbstractButton* B, QStyle::SubElement Contents) {
    QStyleOptionButton option;
    option.initFrom(B);
    option.text = B->text();
    const QRect room = B->style()->subElementRect(Contents, &option, B);
    Check(B, Drawn(B->text(), B->font(), room, Qt::AlignLeft | Qt::AlignVCenter), room);
  }

  void PushButton(const QPushButton* B) {
    QStyleOptionButton option;
    option.initFrom(B);
    option.text = B->text();
    option.icon = B->icon();
    option.iconSize = B->iconSize();
    const QRect room = B->style()->subElementRect(QStyle::SE_PushButtonContents, &option, B);
    TDrawnText drawn = Drawn(B->text(), B->font(), room, Qt::AlignCenter);
    if (!B->icon().isNull()) {
      const int icon = B->iconSize().width() + 4;
      drawn.Box = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                      QSize(drawn.Box.width() + icon, drawn.Box.height()), room);
    }
    Check(B, drawn, room);
  }

  void ToolButton(const QToolButton* B) {
    if (B->text().isEmpty()) return;
    if (B->sizeHint().width() > B->width())
      FProblems << QString("%1 \"%2\": needs %3 px across, has %4")
                       .arg(Describe(B), B->text())
                       .arg(B->sizeHint().width())
                       .arg(B->width());
  }

  void GroupBox(const QGroupBox* G) {
    if (G->title().isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(G);
    option.text = G->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = G->alignment();
    const QRect label = G->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                   QStyle::SC_GroupBoxLabel, G);
    Check(G, Drawn(G->title(), G->font(), label, Qt::AlignLeft | Qt::AlignVCenter), G->rect());
  }

  // Each item as the closed box shows it, in its edit field.
  void ComboBox(const QComboBox* C) {
    QStyleOptionComboBox option;
    option.initFrom(C);
    option.editable = C->isEditable();
    option.frame = C->hasFrame();
    QRect room = C->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, C);
    // The line edit of an editable box, or the label of a list box, keeps a margin.
    room.adjust(option.editable ? 2 : 1, 0, option.editable ? -2 : -1, 0);
    for (int i = 0; i < C->count(); ++i)
      Check(C, Drawn(C->itemText(i), C->font(), room, Qt::AlignLeft | Qt::AlignVCenter), room);
  }

  void Widget(const QWidget* W) {
    if (auto* l = qobject_cast<const QLabel*>(W)) return Label(l);
    if (auto* b = qobject_cast<const QCheckBox*>(W)) return CheckBox(b, QStyle::SE_CheckBoxContents);
    if (auto* b = qobject_cast<const QRadioButton*>(W)) return CheckBox(b, QStyle::SE_RadioButtonContents);
    if (auto* b = qobject_cast<const QPushButton*>(W)) return PushButton(b);
    if (auto* b = qobject_cast<const QToolButton*>(W)) return ToolButton(b);
    if (auto* g = qobject_cast<const QGroupBox*>(W)) return GroupBox(g);
    if (auto* c = qobject_cast<const QComboBox*>(W)) return ComboBox(c);
  }

 private:
  QStringList FProblems;
};

class TextFitTest : public qelvane::testing::WatchFormFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    WatchFormFixture::SetUp();
    const QString file = *GetParam() ? lang::FindLanguageFile(GetParam()) : QString();
    ASSERT_TRUE(!*GetParam() || !file.isEmpty());
    Start(file);
    ASSERT_TRUE(dialogs->Asked.empty()) << dialogs->Asked[0].Text.toStdString();
  }
};

// Each page is put on top in turn, so that it has its place and size.
TEST_P(TextFitTest, EveryControlShowsItsTextWhole) {
  TextFit fit;
  TPageControl* pages = form->MainPageControl;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (Shown(w, form.get()) && !pages->isAncestorOf(w)) fit.Widget(w);
  for (int i = 0; i < pages->PageCount(); ++i) {
    pages->SetActivePage(pages->Pages(i));
    form->PageControl1Change(nullptr);
    QCoreApplication::processEvents();
    for (QWidget* w : pages->Pages(i)->findChildren<QWidget*>())
      if (Shown(w, form.get())) fit.Widget(w);
  }
  for (QToolButton* tab : pages->RowButtons()) fit.Widget(tab);
  EXPECT_EQ(fit.Problems(), QStringList());
}

// The texts the code puts into the status lamp, a label of fixed size.
TEST_P(TextFitTest, StatusLampShowsEveryStateWhole) {
  TextFit fit;
  for (TMessageText state : {TMessageText::ChangeFound, TMessageText::Alarm, TMessageText::AlarmOver,
                             TMessageText::ChangeGone, TMessageText::Locked, TMessageText::Watching,
                             TMessageText::WatchingPaused, TMessageText::OpeningDevice}) {
    form->AlterStateLabel->SetCaption(form->Message(state));
    fit.Widget(form->AlterStateLabel);
  }
  EXPECT_EQ(fit.Problems(), QStringList());
}

// The line on "扩展设置" that says what "建议区域" found, with the widest numbers it can
// hold, and the caption beside a proposed zone on the preview, in the designed window.
TEST_P(TextFitTest, ZoneSuggestionShowsEveryOutcomeWhole) {
  form->MainPageControl->SetActivePage(form->ExtendTabSheet);
  form->VideoAlterLimenUpDown->SetPosition(form->VideoAlterLimenUpDown->Max());
  TZoneSuggestion wait;
  wait.RunsNeeded = kSuggestLeastRuns;
  wait.QuietSecondsNeeded = kSuggestLeastQuietSeconds;
  TZoneSuggestion visitsOnly = wait, quietOnly = wait;
  visitsOnly.QuietSecondsNeeded = 0;
  quietOnly.RunsNeeded = 0;
  TZoneSuggestion nowhere;
  nowhere.Status = TZoneSuggestion::TStatus::NothingGathered;
  TZoneSuggestion ready;
  ready.Status = TZoneSuggestion::TStatus::Ready;
  ready.Threshold = 100;
  ready.QuietRate = ready.VisitRate = 100.0;
  ready.Separated = true;
  TZoneSuggestion unclear = ready;
  unclear.Separated = false;

  // As the page shows a line: in place of the one on drawing a zone.
  form->ZoneDrawLabel->hide();
  form->ZoneSuggestionLabel->show();
  TextFit fit;
  for (const auto& [suggestion, taken] :
       {std::pair{wait, false}, {visitsOnly, false}, {quietOnly, false}, {nowhere, false}, {ready, false},
        {unclear, false}, {ready, true}}) {
    const QString line = form->ZoneSuggestionText(suggestion, taken);
    ASSERT_FALSE(line.isEmpty());
    form->ZoneSuggestionLabel->SetCaption(line);
    fit.Widget(form->ZoneSuggestionLabel);
  }
  TVideoWindow* preview = form->VW->FVideoWindow;
  const QRect picture = preview->VideoRect(QSize(640, 480));
  for (const TZoneSuggestion& s : {ready, unclear}) {
    const QString caption = form->ZoneSuggestionCaption(s);
    preview->SetProposedZone(QRectF(0.25, 0.25, 0.5, 0.5), caption);
    const QRect box = preview->ProposedCaptionRect(QRect(picture.center(), picture.size() / 2), picture);
    fit.Check(preview, Drawn(caption, preview->font(), box.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter),
              box.adjusted(3, 0, -3, 0));
  }
  EXPECT_EQ(fit.Problems(), QStringList());
}

// The event column with more lines than the list shows, so that the scroll bar takes its share.
class EventLineTest : public TextFitTest {
 protected:
  void SetUp() override {
    TextFitTest::SetUp();
    for (int i = 0; i < 20; ++i) form->AddErrorLine(QString::number(i));
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->EventListView->verticalScrollBar()->isVisible());
  }
  // Where a cell of the event column draws its text.
  QRect Room() const {
    TListView* list = form->EventListView;
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return QRect(0, 0, list->columnWidth(2), 20).adjusted(margin, 0, -margin, 0);
  }
  void CheckWhole(TextFit& Fit, const QString& Text) {
    Fit.Check(form->EventListView, Drawn(Text, form->EventListView->font(), Room(), Qt::AlignLeft | Qt::AlignVCenter),
              Room());
  }
  // The last line shows whole, or cut off after its beginning Shown, with the whole line as
  // its tip.
  void CheckLastLine(TextFit& Fit, const QString& Shown) {
    const int last = form->EventListView->ItemCount() - 1;
    const QString line = form->EventListView->SubItems(last).value(1);
    ASSERT_TRUE(line.startsWith(Shown)) << line.toStdString();
    const bool whole = QFontMetrics(form->EventListView->font()).horizontalAdvance(line) <= Room().width();
    CheckWhole(Fit, whole ? line : Shown + QStringLiteral("…"));
    EXPECT_EQ(form->EventListView->topLevelItem(last)->toolTip(2), line);
  }
  // An alarm raised as the streaming thread raises it, at the widest rate.
  void Alarm() {
    TDetectionCoreProbe(form->VW->Core()).FrameDifference = 100.0;
    std::thread streaming([this] { form->VW->FVideoAlterEvent(form->VW->Core()); });
    streaming.join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
};

// Lines of fixed texts show whole, the column captions too.
TEST_P(EventLineTest, FixedLinesShowWhole) {
  TextFit fit;
  for (TMessageText line : {TMessageText::ProgramStarted, TMessageText::WatchingPaused, TMessageText::ChangeFound,
                            TMessageText::AlarmOver, TMessageText::ChangeGone, TMessageText::Locked})
    CheckWhole(fit, form->Message(line));
  Alarm();
  CheckLastLine(fit, form->Message(TMessageText::AlarmLine) + FormatRate(100.0));
  QHeaderView* header = form->EventListView->header();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int column : {1, 2}) {
    const QRect room = QRect(0, 0, header->sectionSize(column), header->height()).adjusted(margin, 0, -margin, 0);
    const QString caption = form->EventListView->headerItem()->text(column);
    fit.Check(header, Drawn(caption, header->font(), room, Qt::AlignLeft | Qt::AlignVCenter), room);
  }
  EXPECT_EQ(fit.Problems(), QStringList());
}

// Outside the opening hours the line shows why no greeting played.
TEST_P(EventLineTest, AlarmOutsideTheOpeningHoursShowsWhy) {
  TExtensionSettings settings;
  settings.Hours = {true, 9 * 60, 21 * 60, 0};  // open on no day
  form->ShowExtensionSettings(settings);
  Alarm();
  TextFit fit;
  const QString line = form->EventListView->SubItems(form->EventListView->ItemCount() - 1).value(1);
  const QString why = form->Message(TMessageText::OutsideOpeningHours).trimmed();
  ASSERT_TRUE(line.startsWith(form->Message(TMessageText::AlarmLine))) << line.toStdString();
  ASSERT_TRUE(line.contains(why)) << line.toStdString();
  CheckLastLine(fit, line.left(line.indexOf(why) + why.size()));
  EXPECT_EQ(fit.Problems(), QStringList());
}

// A line made of a fixed beginning and a name, an error or a count: the beginning shows,
// the rest may be cut off, and the whole line is the tip.
TEST_P(EventLineTest, LinesWithANameShowTheirBeginning) {
  TextFit fit;
  for (TMessageText line :
       {TMessageText::CameraLost, TMessageText::CameraBack, TMessageText::WaitingForCamera,
        TMessageText::RecordingEnded, TMessageText::SnapshotsFailing, TMessageText::CannotPlaySoundFile,
        TMessageText::LightChange, TMessageText::HistoryFailing, TMessageText::SnapshotsPruned,
        TMessageText::AlarmCommandMissing, TMessageText::AlarmCommandFailed, TMessageText::AlarmCommandTimedOut}) {
    form->AddErrorLine(form->Message(line) + QStringLiteral("Qelvane虚拟摄像头 (/dev/video0): Device or resource busy"));
    CheckLastLine(fit, form->Message(line).trimmed());
  }
  EXPECT_EQ(fit.Problems(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Languages, EventLineTest, ::testing::Values("", "ChineseSimp", "ChineseBig5", "English"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string(info.param) : std::string("Designed");
                         });

// The texts the About page paints over its logo, with a mail address and the user guide
// where the package installs it.
TEST_P(TextFitTest, AboutPageShowsItsTextsWhole) {
  TWatchForm::MailAddress = "qelvane@example.net";
  TWatchForm::DocumentationFile = [] { return QStringLiteral("/usr/share/doc/qelvane/README.md"); };
  TextFit fit;
  const std::vector<TWatchForm::TAboutText> texts = form->AboutTexts();
  EXPECT_EQ(texts.size(), 7u);
  for (const TWatchForm::TAboutText& text : texts)
    fit.Check(form->AboutTabSheet, Drawn(text.Text, text.Font, text.Box, Qt::AlignCenter), text.Box);
  EXPECT_EQ(fit.Problems(), QStringList());
}

// The face box's list holds the faces while watching, with the full screen: each item shows
// whole when the list is open, however narrow the box.
TEST_P(TextFitTest, OpenFaceListShowsEveryFace) {
  form->FaceComboBox->Items()->SetCommaText(form->Message(TMessageText::FacesWhileWatching));
  TextFit fit;
  for (TComboBox* box : form->findChildren<TComboBox*>()) {
    if (!Shown(box, form.get()) || box->count() == 0) continue;
    box->showPopup();
    QAbstractItemView* list = box->view();
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const QRect room = list->viewport()->rect().adjusted(margin, 0, -margin, 0);
    for (int i = 0; i < box->count(); ++i)
      fit.Check(box, Drawn(box->itemText(i), list->font(), room, Qt::AlignLeft | Qt::AlignVCenter), room);
    box->hidePopup();
  }
  EXPECT_EQ(fit.Problems(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values("", "ChineseSimp", "ChineseBig5", "English"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string(info.param) : std::string("Designed");
                         });

}  // namespace
