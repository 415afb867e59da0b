#pragma once
// A thin owner of an SQLite connection and its statements: errors become exceptions with
// SQLite's own message, handles are closed on every path.
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qelvane {

class TSqliteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSqliteOpen {
  Create,    // read and write, made when missing
  Existing,  // read and write
  ReadOnly,  // never writes, so never waits for a writer's lock (the file in WAL mode)
};

class TSqlite {
 public:
  // Opens the file; throws TSqliteError.
  TSqlite(const std::string& Path, TSqliteOpen Mode);
  ~TSqlite();
  TSqlite(const TSqlite&) = delete;
  TSqlite& operator=(const TSqlite&) = delete;

  // Runs statements that return no rows.
  void Exec(const std::string& Sql);
  // The first column of the first row as an integer (a PRAGMA's value).
  int64_t Integer(const std::string& Sql);
  std::string Text(const std::string& Sql);
  sqlite3* Handle() const { return FDb; }
  [[noreturn]] void Fail(const std::string& What) const;

 private:
  sqlite3* FDb = nullptr;
};

class TStatement {
 public:
  TStatement(TSqlite& Db, const char* Sql);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Parameters count from 1, as in SQL.
  TStatement& Bind(int At, double Value);
  TStatement& Bind(int At, int64_t Value);
  TStatement& Bind(int At, const std::string& Value);
  TStatement& BindNull(int At);
  // True while there is a row; false when done. Throws on an error.
  bool Step();
  // Ready for new bindings and another run.
  void Reset();

  double Real(int Column) const { return sqlite3_column_double(FStmt, Column); }
  int64_t Integer(int Column) const { return sqlite3_column_int64(FStmt, Column); }
  bool IsNull(int Column) const { return sqlite3_column_type(FStmt, Column) == SQLITE_NULL; }
  std::string Text(int Column) const;

 private:
  TSqlite& FDb;
  sqlite3_stmt* FStmt = nullptr;
};

// BEGIN IMMEDIATE … COMMIT; rolled back when left by an exception.
class TTransaction {
 public:
  explicit TTransaction(TSqlite& Db);
  ~TTransaction();
  void Commit();

 private:
  TSqlite& FDb;
  bool FDone = false;
};

}  // namespace qelvane
