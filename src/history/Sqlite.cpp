#include "Sqlite.h"

namespace qelvane {

TSqlite::TSqlite(const std::string& Path, TSqliteOpen Mode) {
  const int access = Mode == TSqliteOpen::ReadOnly ? SQLITE_OPEN_READONLY
                     : Mode == TSqliteOpen::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                   : SQLITE_OPEN_READWRITE;
  const int flags = access | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(Path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
    const std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw TSqliteError(Path + ": " + message);
  }
  // A writer on another connection holds the lock for a moment only.
  sqlite3_busy_timeout(FDb, 2000);
}

TSqlite::~TSqlite() { sqlite3_close(FDb); }

void TSqlite::Fail(const std::string& What) const { throw TSqliteError(What + ": " + sqlite3_errmsg(FDb)); }

void TSqlite::Exec(const std::string& Sql) {
  char* error = nullptr;
  if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return;
  const std::string message = error ? error : sqlite3_errmsg(FDb);
  sqlite3_free(error);
  throw TSqliteError(Sql.substr(0, 60) + ": " + message);
}

int64_t TSqlite::Integer(const std::string& Sql) {
  TStatement statement(*this, Sql.c_str());
  return statement.Step() ? statement.Integer(0) : 0;
}

std::string TSqlite::Text(const std::string& Sql) {
  TStatement statement(*this, Sql.c_str());
  return statement.Step() ? statement.Text(0) : std::string();
}

TStatement::TStatement(TSqlite& Db, const char* Sql) : FDb(Db) {
  if (sqlite3_prepare_v2(Db.Handle(), Sql, -1, &FStmt, nullptr) != SQLITE_OK) Db.Fail(Sql);
}

TStatement::~TStatement() { sqlite3_finalize(FStmt); }

TStatement& TStatement::Bind(int At, double Value) {
  if (sqlite3_bind_double(FStmt, At, Value) != SQLITE_OK) FDb.Fail("bind");
  return *this;
}

TStatement& TStatement::Bind(int At, int64_t Value) {
  if (sqlite3_bind_int64(FStmt, At, Value) != SQLITE_OK) FDb.Fail("bind");
  return *this;
}

TStatement& TStatement::Bind(int At, const std::string& Value) {
  if (sqlite3_bind_text(FStmt, At, Value.data(), static_cast<int>(Value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    FDb.Fail("bind");
  return *this;
}

TStatement& TStatement::BindNull(int At) {
  if (sqlite3_bind_null(FStmt, At) != SQLITE_OK) FDb.Fail("bind");
  return *this;
}

bool TStatement::Step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  FDb.Fail(sqlite3_sql(FStmt));
}

void TStatement::Reset() {
  sqlite3_reset(FStmt);
  sqlite3_clear_bindings(FStmt);
}

std::string TStatement::Text(int Column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, Column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(FStmt, Column))) : std::string();
}

TTransaction::TTransaction(TSqlite& Db) : FDb(Db) { FDb.Exec("BEGIN IMMEDIATE"); }

TTransaction::~TTransaction() {
  if (!FDone) sqlite3_exec(FDb.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TTransaction::Commit() {
  FDb.Exec("COMMIT");
  FDone = true;
}

}  // namespace qelvane
