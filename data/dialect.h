#pragma once
// The two engines the program runs on, and every statement or fragment that
// differs between them. The operations write their statements once, in the
// words both engines understand; what SQLite and PostgreSQL say differently
// is asked for here.
//
// SQLite: tepa.dll beside the program, one desk. PostgreSQL: one server
// database shared by several desks.

#include <QString>

namespace dialect {

enum class Engine { SQLite, PostgreSQL };

// The engine of the shared connection (SQLite while none is open).
Engine engine();
inline bool onServer() { return engine() == Engine::PostgreSQL; }
// Set by db::open and db::connect when the shared connection changes.
void setEngine(Engine e);

// The start of an operation's transaction. SQLite takes its write lock at
// once, so that two writers cannot both read first and then collide.
QString begin();

// The end of a select that takes the rows it reads for the transaction:
// another desk's change of them waits until this transaction ends, and a
// row changed meanwhile is read as it now is (and dropped when it no longer
// matches). SQLite needs none: BEGIN IMMEDIATE has taken the whole file.
QString forUpdate();

// A number that grows with the time between two date-time expressions, for
// "the one nearest to": SQLite's days, PostgreSQL's seconds.
QString distanceInTime(const QString &a, const QString &b);

// The columns of table :p1 of the open database, one row each, field "name".
QString tableColumns();
// Whether index :p1 exists: one row, field "n" (0 or 1), and field "uniq"
// (1 when it is a unique index).
QString indexState();

// SQL without SQLite's planner hints: a unary "+" before a column keeps
// SQLite off that column's index; PostgreSQL plans for itself and has no
// unary plus for texts and times.
QString withoutIndexHints(const QString &sql);

}  // namespace dialect
