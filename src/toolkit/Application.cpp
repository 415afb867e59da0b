/*
 * Sends every exception caught by Guarded to one handler, including those thrown while notify
 * delivers an event. That handler is a window's OnException, or else a message box with the fixed
 * text and the error's own text. Terminate then ends the process, by default with std::_Exit(1)
 * and no cleanup.
 */
#include "Application.h"

#include "Dialogs.h"

#include <cstdlib>
#include <exception>

namespace qelvane::toolkit {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Qelvane迎客器");
  setApplicationDisplayName("Qelvane迎客器");
  Terminate = [] { std::_Exit(1); };
}

TApplication* Application() { return dynamic_cast<TApplication*>(QCoreApplication::instance()); }

void HandleApplicationException(const QString& Text) {
  if (TApplication* app = Application()) return app->HandleException(Text);
  qCritical("Unhandled error: %s", qPrintable(Text));
  std::abort();
}

QString TApplication::DefaultErrorText() {
  return "程序运行出现异常情况，可能是硬件不正常工作，这将使系统出现不稳定，请尽快保存所有工作，并且重新启动系统！";
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  bool handled = false;
  Guarded([&] { handled = QApplication::notify(Receiver, Event); });
  return handled;
}

void TApplication::HandleException(const QString& Text) {
  if (OnException) {
    OnException(Text);
    return;
  }
  // Showing the box is best effort: if it throws, Terminate still runs.
  try {
    Dialogs().MessageBox(nullptr, DefaultErrorText() + QChar('\r') + Text, applicationName(), TMsgButtons::Ok,
                         TMsgIcon::None);
  } catch (...) {
  }
  if (Terminate) Terminate();
}

}  // namespace qelvane::toolkit
