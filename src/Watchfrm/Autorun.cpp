#include "Autorun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace qelvane {

namespace {

// Whether Folder is a folder we may change, creating it first when asked.
bool OpenFolder(const QString& Folder, bool Create) {
  if (Folder.isEmpty()) return false;
  if (!QFileInfo(Folder).isDir() && !(Create && QDir().mkpath(Folder))) return false;
  // access() also refuses a read-only file system to root.
  return ::access(QFile::encodeName(Folder).constData(), W_OK | X_OK) == 0;
}

QString EntryPath(const QString& Folder) { return QDir(Folder).filePath(AutorunEntryFileName()); }

// The value of Exec in the [Desktop Entry] group, as written.
QString ExecLine(const QByteArray& Entry) {
  bool inGroup = false;
  for (const QByteArray& raw : Entry.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    const auto equals = line.indexOf(QLatin1Char('='));
    if (inGroup && equals > 0 && line.left(equals).trimmed() == QLatin1String("Exec"))
      return line.mid(equals + 1).trimmed();
  }
  return {};
}

// One argument in double quotes: ", `, $ and \ take a backslash; "%" starts a field
// code even there and is doubled.
QString QuoteExecArgument(const QString& Arg) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : Arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
  }
  return quoted + QLatin1Char('"');
}

}  // namespace

QString AutostartFolder() {
  // Relative entries are invalid and skipped; an empty list means /etc/xdg.
  for (const QString& dir : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(dir)) return QDir(dir).filePath(QStringLiteral("autostart"));
  return QStringLiteral("/etc/xdg/autostart");
}

QString AutorunEntryFileName() { return QStringLiteral("Qelvane迎客器.desktop"); }

QString RunningExecutable() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString DesktopExecValue(const QString& Program) {
  // GLib looks for the program before it expands field codes, so it would not find a path
  // with "%" in it: such a path goes to a shell as an argument, which starts it unchanged.
  const QStringList args = Program.contains(QLatin1Char('%'))
                               ? QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                             QStringLiteral("exec \"$0\""), Program}
                               : QStringList{Program};
  QStringList quoted;
  for (const QString& arg : args) quoted << QuoteExecArgument(arg);
  // The string escapes of the file format come on top of the quoting.
  QString value;
  for (const QChar c : quoted.join(QLatin1Char(' '))) {
    if (c == QLatin1Char('\\')) value += QLatin1String("\\\\");
    else if (c == QLatin1Char('\n')) value += QLatin1String("\\n");
    else if (c == QLatin1Char('\t')) value += QLatin1String("\\t");
    else if (c == QLatin1Char('\r')) value += QLatin1String("\\r");
    else value += c;
  }
  return value;
}

bool IsAutorunRegistered(const QString& Folder) {
  if (!OpenFolder(Folder, true)) return false;
  QFile entry(EntryPath(Folder));
  if (!entry.open(QIODevice::ReadOnly)) return false;
  return !ExecLine(entry.readAll()).isEmpty();
}

bool RegisterAutorun(const QString& Folder, const QString& Program) {
  if (!OpenFolder(Folder, true)) return false;
  QSaveFile entry(EntryPath(Folder));
  if (!entry.open(QIODevice::WriteOnly)) return false;
  const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Qelvane迎客器\nExec=") +
                       DesktopExecValue(Program) + QStringLiteral("\nTerminal=false\n");
  entry.write(text.toUtf8());
  if (!entry.commit()) return false;
  // Every user's session reads the machine-wide entry.
  QFile::setPermissions(entry.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
  return true;
}

bool UnregisterAutorun(const QString& Folder) {
  if (!OpenFolder(Folder, false)) return false;
  QFile entry(EntryPath(Folder));
  return !entry.exists() || entry.remove();
}

}  // namespace qelvane
