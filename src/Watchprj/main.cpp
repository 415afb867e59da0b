// Program entry: one instance per user, then the main window until it closes.
#include <QFont>

#include <exception>

#include "Application.h"
#include "SingleInstance.h"
#include "WatchControl.h"
#include "WatchForm.h"

using namespace qelvane;

int main(int argc, char** argv) {
  toolkit::TApplication app(argc, argv);
  // The window may hide in the tray: the program ends when it closes, not when the last
  // visible window (a message box shown meanwhile) does.
  toolkit::TApplication::setQuitOnLastWindowClosed(false);
  // A second start leaves at once, without a window or a message.
  TSingleInstance instance("Qelvane迎客器");
  if (!instance.Acquire()) return 0;
  // The layout's font name for Chinese text, mapped to the CJK font the set-up installs.
  QFont::insertSubstitutions("宋体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  // The program's own classes in the toolkit's class table, before the layout names them.
  RegisterWatchControl();
  try {
    TWatchForm form;
    return toolkit::TApplication::exec();
  } catch (const std::exception& e) {
    // The window did not come into being: its own handler went with it.
    app.OnException = nullptr;
    app.HandleException(QString::fromUtf8(e.what()));
  }
  return 1;
}
