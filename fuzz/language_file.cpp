// The language file loader on the real main window, built once per process (offscreen);
// each input is decoded, split and applied as a file would be. Failing lines end in
// LanguageError; the window must survive whatever the lines did to it.
#include <QCoreApplication>
#include <QEvent>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Application.h"
#include "Dialogs.h"
#include "Language.h"
#include "WatchControl.h"
#include "WatchForm.h"

using namespace qelvane;
using namespace qelvane::lang;

namespace {

TWatchForm& Window() {
  static TWatchForm* form = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz_language_file";
    static char* argv[] = {name, nullptr};
    new toolkit::TApplication(argc, argv);
    RegisterWatchControl();
    toolkit::SetDialogs(std::make_unique<toolkit::TScriptedDialogs>());
    TWatchForm::SoundSink = "fakesink";
    auto* window = new TWatchForm();
    QCoreApplication::processEvents();
    return window;
  }();
  return *form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWatchForm& form = Window();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    ApplyLanguageLines(SplitLines(DecodeLanguageText(bytes)), QStringLiteral("fuzz.lag"));
    ApplyLanguageFont(form);
  } catch (const LanguageError&) {
  }
  // Without an event loop, objects the window let go of with deleteLater() would pile up
  // (the page control's tab buttons on every caption change). Now and then the rest runs
  // too, as in the program: repaints with the new fonts, the font cache's clean-up timer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  static unsigned inputs = 0;
  if (++inputs % 64 == 0) QCoreApplication::processEvents();
  return 0;
}
