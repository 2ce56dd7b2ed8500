#pragma once
#include <QString>
#include <QStringList>

// The tables of tepa.dll, created in one place for the program, the admin
// tool, the bench and the tests.
namespace schema {

// The fourteen tables, in creation order.
QStringList tableNames();

// Creates every table and index on the open shared connection, in one
// transaction. Throws DbError.
void create();

// What is wrong with the open database's tables against the schema: a
// missing table, a missing column, a missing index. Empty when all is well.
QStringList problems();
// The same for tables and columns only: what makes a file another
// program's database. Reads only.
QStringList tableProblems();

// The schema version of the open database (SQLite keeps it in the file's
// user_version; 0 for a file that never had one).
int version();
// Brings an older file to the current version, in one transaction, and
// returns whether it did. Throws DbError; then nothing has changed.
bool upgrade();

// The admission item of a new database: code "5xz", "浴资", 5 yuan.
void addStarterRows();

}  // namespace schema
