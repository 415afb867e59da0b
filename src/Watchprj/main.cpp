// Program entry: the command line, one instance per user, then the main window until it
// closes.
#include <QCommandLineParser>

#include <cstdio>
#include <exception>

#include "Application.h"
#include "GstPtr.h"
#include "Language.h"
#include "Logging.h"
#include "PlatformLog.h"
#include "SingleInstance.h"
#include "VirtualCamera.h"
#include "WatchControl.h"
#include "WatchForm.h"

using namespace qelvane;

namespace {

// The capture platform's lines go into the category "qelvane.platform".
void RoutePlatformLog() {
  SetPlatformLogHandler([](TLogLevel level, const std::string& text) {
    const QString line = QString::fromStdString(text);
    switch (level) {
      case TLogLevel::Debug: qCDebug(lcPlatform).noquote() << line; break;
      case TLogLevel::Info: qCInfo(lcPlatform).noquote() << line; break;
      case TLogLevel::Warning: qCWarning(lcPlatform).noquote() << line; break;
      case TLogLevel::Error: qCCritical(lcPlatform).noquote() << line; break;
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Qelvane迎客器 turns a webcam into a greeter and watch post.");
  parser.addHelpOption();
  const QCommandLineOption language(
      "language",
      "Show the window in a language: a shipped one by name (" + lang::ShippedLanguages().join(", ") +
          ") or a language file. Saving the settings keeps it.",
      "NAME-or-FILE");
  parser.addOption(language);
  // Help needs no display, so it is answered before the application connects to one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (parser.parse(arguments) && parser.isSet("help")) {
    std::fputs(parser.helpText().replace("<executable_name>", "qelvane").toLocal8Bit().constData(), stdout);
    return 0;
  }

  toolkit::TApplication app(argc, argv);
  // The window may hide in the tray: the program ends when it closes, not when the last
  // visible window (a message box shown meanwhile) does.
  toolkit::TApplication::setQuitOnLastWindowClosed(false);
  // Qt has taken its own options; anything else unknown ends here with a message.
  parser.process(app);
  QString languageFile;
  if (parser.isSet(language)) {
    languageFile = lang::FindLanguageFile(parser.value(language));
    if (languageFile.isEmpty()) {
      std::fprintf(stderr, "qelvane: no language file or shipped language \"%s\" (shipped: %s)\n",
                   parser.value(language).toLocal8Bit().constData(),
                   lang::ShippedLanguages().join(", ").toLocal8Bit().constData());
      return 2;
    }
  }

  // A second start leaves at once, without a window or a message.
  TSingleInstance instance("Qelvane迎客器");
  if (!instance.Acquire()) return 0;
  RoutePlatformLog();
  EnsureGstInit();
  // QELVANE_VIRTUAL_CAMERA=1 offers the scripted camera beside the real ones.
  if (VirtualCamerasWanted()) RegisterVirtualCameras();
  // The program's own classes in the toolkit's class table, before the layout names them.
  RegisterWatchControl();
  try {
    int result = 0;
    {
      TWatchForm form;
      // Taken by the settings load, which runs once the window is on screen.
      form.LanguageOption = languageFile;
      result = toolkit::TApplication::exec();
    }
    // The MQTT publisher says "offline" on a thread of its own as the window goes: it may
    // take the broker's answer, never a host that does not answer.
    TMqttPublisher::WaitRetired(std::chrono::seconds(3));
    return result;
  } catch (const std::exception& e) {
    // The window did not come into being: its own handler went with it.
    app.OnException = nullptr;
    app.HandleException(QString::fromUtf8(e.what()));
  }
  return 1;
}
