#pragma once
// A main window on a settings file of the test's own folder, with scripted dialogs, and
// what tests of the window read back from it.
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Application.h"
#include "Dialogs.h"
#include "Properties.h"
#include "WatchControl.h"
#include "VirtualCamera.h"
#include "WatchForm.h"

// Texts in failure messages as text, not as the bytes of their characters.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace qelvane::testing {

using namespace qelvane::toolkit;

inline const QString kIni = QStringLiteral("Qelvane迎客器.ini");

class WatchFormFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterVirtualCameras()); }
  void SetUp() override {
    TWatchForm::ExecutableFolder = [this] { return folder.path(); };
    TWatchForm::SoundSink = "fakesink";
    TWatchForm::AutorunFolder = [this] { return folder.filePath("autostart"); };
    // As a build without contact addresses, on a computer without the user guide.
    TWatchForm::MailAddress.clear();
    TWatchForm::ForumAddress.clear();
    TWatchForm::DocumentationFile = [] { return QString(); };
    auto scripted = std::make_unique<TScriptedDialogs>();
    dialogs = scripted.get();
    SetDialogs(std::move(scripted));
    Application()->Terminate = [this] { terminated = true; };
  }
  void TearDown() override {
    form.reset();
    SetDialogs(nullptr);
    Application()->Terminate = [] { std::_Exit(1); };
  }

  // The window after its start-up; LanguageOption as given on the command line.
  void Start(const QString& LanguageOption = QString()) {
    form = std::make_unique<TWatchForm>();
    form->LanguageOption = LanguageOption;
    QCoreApplication::processEvents();  // the deferred start-up
  }
  // The window after a start that found no camera, watching nothing: a first start with a
  // camera would watch it, and its picture would raise alarms of its own.
  void StartWithoutCamera() {
    SetVirtualCameraPresent(false);
    Start();
    SetVirtualCameraPresent(true);
  }
  // A new window on what the last one left in the file (no closing, nothing saved).
  void Restart() {
    form.reset();
    Start();
  }
  QString IniPath() const { return QDir(folder.path()).filePath(kIni); }
  void WriteIni(const QByteArray& Bytes) {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
  }
  QByteArray ReadIni() const {
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The keys of the settings section in file order.
  QStringList IniKeys() const {
    QStringList keys;
    for (const QString& line : QString::fromUtf8(ReadIni()).split('\n', Qt::SkipEmptyParts))
      if (line.contains('=')) keys << line.section('=', 0, 0);
    return keys;
  }
  int CameraIndex(const QString& Name, int Nth = 0) const {
    const QStringList& items = form->CameraComboBox->Items()->List();
    for (int i = 0; i < items.size(); ++i)
      if (items[i] == Name && Nth-- == 0) return i;
    return -1;
  }
  // The user picks an item of a drop-down list.
  static void Pick(TComboBox* Box, int Index) {
    Box->setCurrentIndex(Index);
    emit Box->activated(Index);
  }
  void PickCamera(const QString& Name, int Nth = 0) {
    const int index = CameraIndex(Name, Nth);
    ASSERT_GE(index, 0) << form->CameraComboBox->Items()->List().join(", ").toStdString();
    Pick(form->CameraComboBox, index);
  }
  // The text typed over the whole of an edit or a time picker that has the focus, on its page.
  template <class TField>
  void Type(TField* Edit, const QString& Text) {
    for (QWidget* w = Edit; w; w = w->parentWidget())
      if (auto* page = qobject_cast<TTabSheet*>(w)) form->MainPageControl->SetActivePage(page);
    form->activateWindow();
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
  }
  // The focus leaves the edit for another control of the window.
  static void Leave(QWidget* Edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(Edit, &out);
  }
  // The event texts of the list, first line first.
  QStringList LogTexts() const {
    QStringList texts;
    for (int i = 0; i < form->EventListView->ItemCount(); ++i) texts << form->EventListView->SubItems(i).value(1);
    return texts;
  }

  QTemporaryDir folder;
  TScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TWatchForm> form;
  bool terminated = false;
};

}  // namespace qelvane::testing
