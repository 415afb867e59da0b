#pragma once
// The start-up entry: a desktop entry named after the product in the machine-wide XDG
// autostart folder, which starts this program when a desktop session begins. Like a
// start-up list that must be opened for writing, the folder counts only when it can be
// created and written: without those rights the entry reads as absent and registering or
// removing does nothing, silently.
#include <QString>

namespace qelvane {

// The first folder of $XDG_CONFIG_DIRS (/etc/xdg when unset) followed by "/autostart".
QString AutostartFolder();
// "Qelvane迎客器.desktop".
QString AutorunEntryFileName();
// The full path of the running executable.
QString RunningExecutable();

// True when the entry exists in Folder with a non-empty Exec line; what it starts is not
// compared with this executable. Creates Folder if it is missing; false if that fails or
// Folder cannot be written.
bool IsAutorunRegistered(const QString& Folder = AutostartFolder());
// Writes the entry that starts Program, replacing one there; false (and nothing written)
// when Folder cannot be created or written.
bool RegisterAutorun(const QString& Folder = AutostartFolder(), const QString& Program = RunningExecutable());
// Removes the entry; an entry already absent is no error. Does not create Folder; false
// when it is missing or cannot be written.
bool UnregisterAutorun(const QString& Folder = AutostartFolder());

// The Exec value that starts Program without arguments: the path quoted, with the
// characters that quoting, field codes and string escapes give a meaning escaped, so
// that any path starts exactly that file (a path with "%" through /bin/sh).
QString DesktopExecValue(const QString& Program);

}  // namespace qelvane
