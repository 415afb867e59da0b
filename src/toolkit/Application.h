#pragma once
// The application with one handler for every unexpected error: an exception that reaches
// the event loop (or the creation of the main window) shows the fixed error text, a
// carriage return and the error's own text, then the application ends without saving.
#include <QApplication>

#include <exception>
#include <functional>
#include <utility>

namespace qelvane::toolkit {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* Receiver, QEvent* Event) override;

  // Shows the error and ends the application through OnException, or, before a window
  // installed one, with the designed error text.
  void HandleException(const QString& Text);
  // Set by the main window while it lives.
  std::function<void(const QString& Text)> OnException;
  // How the application ends after an error; tests replace it.
  std::function<void()> Terminate;

  // The designed text of the error box (the main window reads its own label).
  static QString DefaultErrorText();
};

// The running TApplication, or nullptr when the application is a plain QApplication.
TApplication* Application();

// Hands an error to the application's one handler; without a TApplication it is logged and
// the process aborts, as an unhandled exception would.
void HandleApplicationException(const QString& Text);

// Runs Step; an exception it throws goes to the application's one handler right here.
// Every way into the program's code that is not a handler bound by name (an event of its
// own, a callback from the platform or a C library) runs through it, so no exception
// unwinds through Qt's or GLib's frames.
template <typename F>
void Guarded(F&& Step) {
  try {
    std::forward<F>(Step)();
  } catch (const std::exception& e) {
    HandleApplicationException(QString::fromUtf8(e.what()));
  } catch (...) {
    HandleApplicationException(QStringLiteral("Unknown error"));
  }
}

}  // namespace qelvane::toolkit
