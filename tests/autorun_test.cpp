// The start-up entry in a temporary autostart folder: written, found, removed; paths that
// a shell or the desktop would misread; folders that cannot be written.
// GLib first: Qt's "signals" keyword would break its headers.
#include <gio/gdesktopappinfo.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Autorun.h"

using namespace qelvane;

namespace {

std::vector<std::string> Std(const QStringList& List) {
  std::vector<std::string> v;
  for (const QString& s : List) v.push_back(s.toStdString());
  return v;
}

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
}

class AutorunTest : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  QString Folder() const { return temp.filePath("xdg/autostart"); }
  QString Entry() const { return Folder() + "/Qelvane迎客器.desktop"; }
};

TEST_F(AutorunTest, WrittenFoundAndRemoved) {
  ASSERT_TRUE(temp.isValid());
  // Asking creates the missing folder, as opening the start-up list does.
  EXPECT_FALSE(IsAutorunRegistered(Folder()));
  EXPECT_TRUE(QDir(Folder()).exists());
  EXPECT_FALSE(QFile::exists(Entry()));

  ASSERT_TRUE(RegisterAutorun(Folder(), "/opt/qelvane/bin/qelvane"));
  EXPECT_TRUE(IsAutorunRegistered(Folder()));
  const QString text = QString::fromUtf8(ReadAll(Entry()));
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\nType=Application\n"));
  EXPECT_TRUE(text.contains("\nName=Qelvane迎客器\n"));
  EXPECT_TRUE(text.contains("\nExec=\"/opt/qelvane/bin/qelvane\"\n"));
  EXPECT_TRUE(QFile::permissions(Entry()) & QFileDevice::ReadOther);

  ASSERT_TRUE(UnregisterAutorun(Folder()));
  EXPECT_FALSE(QFile::exists(Entry()));
  EXPECT_FALSE(IsAutorunRegistered(Folder()));
  // An entry already gone is no error.
  EXPECT_TRUE(UnregisterAutorun(Folder()));
}

TEST_F(AutorunTest, AnyEntryWithAnExecLineCounts) {
  ASSERT_TRUE(QDir().mkpath(Folder()));
  struct Case {
    const char* entry;
    bool registered;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nExec=/old/copy/qelvane\n", true},
      {"[Desktop Entry]\r\nExec = \"/old copy/qelvane\"\r\n", true},
      {"[Desktop Entry]\nType=Application\nExec=\n", false},
      {"[Desktop Entry]\nType=Application\n", false},
      {"[Other Group]\nExec=/old/copy/qelvane\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_TRUE(WriteAll(Entry(), c.entry));
    EXPECT_EQ(IsAutorunRegistered(Folder()), c.registered);
  }
  // Removing does not need the user to unregister from the same copy.
  EXPECT_TRUE(UnregisterAutorun(Folder()));
  EXPECT_FALSE(QFile::exists(Entry()));
}

TEST_F(AutorunTest, FolderThatCannotBeCreatedIsAbsentAndNothingIsWritten) {
  // Below a regular file no folder can be made, not even by root.
  const QString file = temp.filePath("plain-file");
  ASSERT_TRUE(WriteAll(file, "not a folder"));
  const QString folder = file + "/autostart";
  EXPECT_FALSE(IsAutorunRegistered(folder));
  EXPECT_FALSE(RegisterAutorun(folder, "/usr/bin/qelvane"));
  EXPECT_FALSE(UnregisterAutorun(folder));
  EXPECT_EQ(ReadAll(file), "not a folder");
  EXPECT_EQ(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"plain-file"});
  // Unregistering never creates the folder.
  EXPECT_FALSE(UnregisterAutorun(Folder()));
  EXPECT_FALSE(QDir(Folder()).exists());
}

// The folder read-only for this process: a read-only bind mount for root, whom file
// modes do not stop, plain modes otherwise.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& Folder) : FPath(QFile::encodeName(Folder)) {
    if (geteuid() != 0) {
      FChmod = QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      return;
    }
    FMounted = mount(FPath.constData(), FPath.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (FMounted)
      FReadOnly = mount(nullptr, FPath.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyFolder() {
    if (FMounted) umount(FPath.constData());
    if (FChmod) QFile::setPermissions(QFile::decodeName(FPath), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
  }
  bool Ok() const { return FChmod || FReadOnly; }

 private:
  QByteArray FPath;
  bool FChmod = false, FMounted = false, FReadOnly = false;
};

TEST_F(AutorunTest, EntryInAFolderWithoutWriteRightsReadsAsAbsentAndStays) {
  ASSERT_TRUE(RegisterAutorun(Folder(), "/usr/bin/qelvane"));
  const QByteArray before = ReadAll(Entry());
  ReadOnlyFolder readOnly(Folder());
  if (!readOnly.Ok()) GTEST_SKIP() << "cannot make a read-only folder here (no bind mount)";
  EXPECT_FALSE(IsAutorunRegistered(Folder()));
  EXPECT_FALSE(RegisterAutorun(Folder(), "/somewhere/else"));
  EXPECT_FALSE(UnregisterAutorun(Folder()));
  EXPECT_EQ(ReadAll(Entry()), before);
}

TEST(AutostartFolder, FirstAbsoluteFolderOfXdgConfigDirs) {
  const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
  struct Case {
    const char* dirs;  // nullptr: unset
    const char* folder;
  } cases[] = {
      {nullptr, "/etc/xdg/autostart"},
      {"", "/etc/xdg/autostart"},
      {"/etc/xdg/xdg-ubuntu:/etc/xdg", "/etc/xdg/xdg-ubuntu/autostart"},
      {"relative/dir:/usr/local/etc/xdg/", "/usr/local/etc/xdg/autostart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirs ? c.dirs : "(unset)");
    if (c.dirs) qputenv("XDG_CONFIG_DIRS", c.dirs);
    else qunsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(AutostartFolder(), c.folder);
  }
  if (had) qputenv("XDG_CONFIG_DIRS", saved);
  else qunsetenv("XDG_CONFIG_DIRS");
}

// ---- Paths that must start exactly themselves ----

struct PathCase {
  const char* name;
  const char* folder;  // below the temporary folder
};

// ctest names cases by what this prints: the case's own name, the same in every build.
void PrintTo(const PathCase& Case, std::ostream* Out) { *Out << Case.name; }

class AutorunPathTest : public ::testing::TestWithParam<PathCase> {};

// The Exec value as the desktop reads it, string escapes undone and "%%" expanded.
QString ExecCommand(const QString& Entry) {
  GKeyFile* file = g_key_file_new();
  QString command;
  if (g_key_file_load_from_file(file, QFile::encodeName(Entry).constData(), G_KEY_FILE_NONE, nullptr)) {
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    command = QString::fromUtf8(exec).replace("%%", "%");
    g_free(exec);
  }
  g_key_file_free(file);
  return command;
}

// Its words by GLib's reader, which only unquotes.
QStringList GLibWords(const QString& Command) {
  QStringList words;
  gint argc = 0;
  gchar** argv = nullptr;
  if (g_shell_parse_argv(Command.toUtf8().constData(), &argc, &argv, nullptr))
    for (int i = 0; i < argc; ++i) words << QString::fromUtf8(argv[i]);
  g_strfreev(argv);
  return words;
}

// Its words by a POSIX shell, which would also run what "$" and "`" start unless escaped.
QStringList ShellWords(const QString& Command, const QString& ScriptPath) {
  if (!WriteAll(ScriptPath, "printf '%s\\0' " + Command.toUtf8() + "\n")) return {};
  FILE* out = popen(("/bin/sh " + QFile::encodeName(ScriptPath)).constData(), "r");
  if (!out) return {};
  QByteArray bytes;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) bytes.append(buffer, static_cast<qsizetype>(n));
  pclose(out);
  QStringList words;
  for (const QByteArray& w : bytes.split('\0')) words << QString::fromUtf8(w);
  if (!words.isEmpty()) words.removeLast();  // after the last terminator
  return words;
}

TEST_P(AutorunPathTest, ExecStartsExactlyThatFile) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString dir = temp.filePath(QString::fromUtf8(GetParam().folder));
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString program = dir + "/qelvane 迎客器";
  const QString marker = temp.filePath("started");
  // The program notes the path it was started by.
  ASSERT_TRUE(WriteAll(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$QELVANE_AUTORUN_MARKER\"\n"));
  ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner));
  const QString folder = temp.filePath("autostart");
  ASSERT_TRUE(RegisterAutorun(folder, program));
  const QString entry = folder + "/Qelvane迎客器.desktop";
  // The path is one whole word: the program itself, or what a shell starts.
  const QString command = ExecCommand(entry);
  const QStringList expected = program.contains('%') ? QStringList{"/bin/sh", "-c", "exec \"$0\"", program}
                                                     : QStringList{program};
  EXPECT_EQ(Std(GLibWords(command)), Std(expected)) << ReadAll(entry).toStdString();
  EXPECT_EQ(Std(ShellWords(command, temp.filePath("words.sh"))), Std(expected)) << ReadAll(entry).toStdString();
  EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));

  // Started the way a session starts it.
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(QFile::encodeName(entry).constData());
  ASSERT_NE(info, nullptr) << "GLib refused the entry:\n" << ReadAll(entry).toStdString();
  setenv("QELVANE_AUTORUN_MARKER", QFile::encodeName(marker).constData(), 1);
  GError* error = nullptr;
  const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
  g_object_unref(info);
  ASSERT_TRUE(launched) << (error ? error->message : "");
  for (int i = 0; i < 500 && ReadAll(marker).isEmpty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(QString::fromUtf8(ReadAll(marker)), program);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AutorunPathTest,
    ::testing::Values(PathCase{"Blanks", "Program Files/Qelvane 迎客器"},
                      PathCase{"Quotes", "it's a \"quoted\" folder"},
                      PathCase{"Percent", "100% %f %U %%"},
                      PathCase{"DollarAndBacktick", "$HOME `touch pwned` $(id)"},
                      PathCase{"Backslashes", "back\\slash\\\\n \\$x"},
                      PathCase{"ShellSeparators", "a;b&c|d>e<f*?#~"},
                      PathCase{"TabAndNewline", "tab\there\nnewline"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
