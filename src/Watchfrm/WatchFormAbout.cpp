// The About page: the texts painted over its logo in the language in use, its links to the
// user guide, the mail button, and the window's title with the forum. An address shows only
// where it leads somewhere: the documentation found on this computer, the mail and forum
// addresses the build sets (AboutConfig.h).
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>
#include <QUrl>

#include "AboutConfig.h"
#include "DataFolder.h"
#include "VideoWindow.h"
#include "WatchForm.h"

namespace qelvane {

using namespace toolkit;

namespace {

// The logo's palette (tools/draw-images).
const QColor kLinkBlue(0x1f, 0x6f, 0xc5);
const QColor kSlate(0x2c, 0x3e, 0x50);
const QColor kGrey(0x6a, 0x74, 0x80);
const QColor kRed(0xd8, 0x3a, 0x2e);
const QColor kOrange(0xf2, 0x8c, 0x28);

// Where the logo leaves room for the texts. The layout's click areas lie over the guide link
// (Shape3), the mail button (Shape1) and the documentation's path (Shape2).
const QRect kGuideBox(8, 48, 237, 17);
const QRect kMottoBox(0, 176, 253, 24);
const QRect kGreetingBox(0, 199, 253, 18);
const QRectF kMailButton(72.5, 224.5, 176, 40);
const QRect kMailCaptionBox(72, 226, 177, 20);
const QRect kMailAddressBox(78, 245, 165, 16);
const QRect kVersionBox(0, 276, 253, 16);
const QRect kPathBox(8, 312, 237, 17);

void OpenDocumentation(const QString& File) {
  if (!File.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(File));
}

}  // namespace

QString TWatchForm::MailAddress = QString::fromUtf8(about::kMailAddress);
QString TWatchForm::ForumAddress = QString::fromUtf8(about::kForumAddress);

std::function<QString()> TWatchForm::DocumentationFile = [] {
  for (const QString& file :
       {QString::fromStdString(DataPath("../doc/qelvane/README.md")), QString::fromUtf8(about::kSourceReadme)})
    if (QFileInfo(file).isFile()) return QFileInfo(file).canonicalFilePath();
  return QString();
};

// The forum's label comes with the layout: the caption given before it shows alone.
void TWatchForm::SetCaption(const QString& Value) {
  FCaption = Value;
  if (!ForumLabel || ForumAddress.isEmpty()) return setWindowTitle(FCaption);
  setWindowTitle(FCaption + QLatin1Char(' ') + ForumLabel->Caption() + QLatin1Char(' ') + ForumAddress);
}

void TWatchForm::ShowAboutLinks() {
  SetCaption(FCaption);
  const bool documentation = !DocumentationFile().isEmpty();
  GuideArea->setVisible(documentation);
  PathArea->setVisible(documentation);
  MailArea->setVisible(!MailAddress.isEmpty());
  AboutTabSheet->update();
}

std::vector<TWatchForm::TAboutText> TWatchForm::AboutTexts() const {
  const QString family = AboutTabSheet->font().family();
  const auto font = [&family](int Pixels, bool Bold = false, bool Underline = false) {
    QFont f(family);
    f.setPixelSize(Pixels);
    f.setBold(Bold);
    f.setUnderline(Underline);
    return f;
  };
  const QString documentation = DocumentationFile();
  std::vector<TAboutText> texts;
  if (!documentation.isEmpty())
    texts.push_back({AboutGuideLabel->Caption(), kGuideBox, font(13, false, true), kLinkBlue});
  texts.push_back({AboutMottoLabel->Caption(), kMottoBox, font(17, true), kSlate});
  texts.push_back({AboutGreetingLabel->Caption(), kGreetingBox, font(12), kGrey});
  if (!MailAddress.isEmpty()) {
    texts.push_back({AboutMailLabel->Caption(), kMailCaptionBox, font(14, true), Qt::white});
    texts.push_back({MailAddress, kMailAddressBox, font(11), Qt::white, Qt::ElideMiddle});
  }
  texts.push_back({AboutVersionLabel->Caption().replace(QStringLiteral("%1"), QString::fromUtf8(about::kVersion)),
                   kVersionBox, font(11), kGrey});
  if (!documentation.isEmpty())
    texts.push_back({QDir::toNativeSeparators(documentation), kPathBox, font(12, false, true), kLinkBlue,
                     Qt::ElideMiddle});
  return texts;
}

// The logo at the page's top-left corner at its own size (the colour of its top-left pixel
// is transparent), the mail button, then the texts.
void TWatchForm::PaintAboutPage() {
  if (MainPageControl->ActivePage() != AboutTabSheet) return;
  QPainter painter(AboutTabSheet);
  const QImage logo = LogoImage->Picture()->Image();
  if (!logo.isNull()) painter.drawImage(0, 0, ColorKeyed(logo, logo.pixel(0, 0)));
  painter.setRenderHint(QPainter::Antialiasing);
  if (!MailAddress.isEmpty()) {
    QLinearGradient fill(0, kMailButton.top(), 0, kMailButton.bottom());
    fill.setColorAt(0, kOrange);
    fill.setColorAt(1, kRed);
    painter.setBrush(fill);
    painter.setPen(QPen(kRed.darker(120), 1));
    painter.drawRoundedRect(kMailButton, 8, 8);
  }
  for (const TAboutText& text : AboutTexts()) {
    painter.setFont(text.Font);
    painter.setPen(text.Color);
    const QString shown = text.Elide == Qt::ElideNone
                              ? text.Text
                              : QFontMetrics(text.Font).elidedText(text.Text, text.Elide, text.Box.width());
    painter.drawText(text.Box, Qt::AlignCenter, shown);
  }
}

// What an area opens, whole, however the page shortens it.
QString TWatchForm::AboutAreaTip(const QObject* Area) const {
  return Area == MailArea ? MailAddress : QDir::toNativeSeparators(DocumentationFile());
}

bool TWatchForm::AboutPageEvent(QObject* Watched, QEvent* e) {
  if (Watched == AboutTabSheet && e->type() == QEvent::Paint) {
    // The page paints itself first; the logo goes on top of it.
    AboutTabSheet->removeEventFilter(this);
    QCoreApplication::sendEvent(AboutTabSheet, e);
    AboutTabSheet->installEventFilter(this);
    PaintAboutPage();
    return true;
  }
  if (e->type() == QEvent::ToolTip && (Watched == MailArea || Watched == PathArea || Watched == GuideArea)) {
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), AboutAreaTip(Watched), static_cast<QWidget*>(Watched));
    return true;
  }
  return false;
}

void TWatchForm::Shape1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (!MailAddress.isEmpty()) QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + MailAddress));
}

void TWatchForm::Shape3MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  OpenDocumentation(DocumentationFile());
}

void TWatchForm::L7834234MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  OpenDocumentation(DocumentationFile());
}

}  // namespace qelvane
