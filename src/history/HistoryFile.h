#pragma once
// Where the visit record lives: the user's data folder, made when missing.
#include <QString>

namespace qelvane {

// "$XDG_DATA_HOME/Qelvane迎客器/history.sqlite" (~/.local/share when XDG_DATA_HOME is unset).
// The folder is made; an empty text when it cannot be.
QString HistoryFileName();

}  // namespace qelvane
