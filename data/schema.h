#pragma once
#include <QString>
#include <QStringList>

// The tables of tepa.dll, created in one place for the program, the admin
// tool, the bench and the tests.
namespace schema {

// The program's tables, in creation order.
QStringList tableNames();
// Those a database of schema version VERSION has (an older database lacks
// the later ones until upgrade() makes them).
QStringList tableNames(int version);

// Creates every table and index on the open shared connection, in one
// transaction. Throws DbError.
void create();

// What is wrong with the open database's tables against the schema: a
// missing table, a missing column, a missing index; on a server, a missing
// calderis_schema. Empty when all is well.
QStringList problems();
// The same for tables and columns only: what makes a file another
// program's database. A table that a later version added and the database
// lacks is not counted while the database has every table before it: an
// older database, which upgrade() brings up to date. Reads only.
QStringList tableProblems();

// The schema version of the open database. SQLite keeps it in the file's
// user_version (0 for a file that never had one); a server database in the
// one-row table calderis_schema(version), which create() makes (a server
// database without it is of version 2).
int version();
// The version create() makes and upgrade() brings a database to.
int currentVersion();
// Brings an older database to the current version, in one transaction, and
// returns whether it changed anything: the tables and indexes a later
// version added, and the version. A file of version 1 that holds two open
// visits of one plate gets the new tables but keeps its open visits' index
// and its version. On a server, desks that start at the same moment
// upgrade one after the other. Throws DbError; then nothing has changed.
bool upgrade();

// The admission item of a new database: code "5xz", "浴资", 5 yuan.
void addStarterRows();

}  // namespace schema
