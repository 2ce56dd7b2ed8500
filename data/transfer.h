#pragma once
// A whole house moved between databases (a file and a server, either way,
// or two of the same kind), and the backups of a database of either engine.
//
// The copy opens its source on a read-only connection of its own and reads
// it in one snapshot; the target becomes the shared connection, gets the
// program's schema (schema::create) and receives every table in one
// transaction, the rows' keys kept. Before that transaction commits, every
// table's row count and the sums of its keys and of each money column are
// compared on both sides; a difference rolls the copy back.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "data/settings.h"

namespace transfer {

// Where a house lives: DIR/tepa.dll, or the server database that DIR/tepa.ini
// names in its [Database] section.
struct Place {
    DatabaseSettings settings;
    QString file;  // the file's path (SQLite)

    static Place ofDir(const QString &dir);
    bool isServer() const { return settings.isServer(); }
    // "database tepa on tepa-server" or the file's path; never the password.
    QString name() const;
};

// One figure of the verification: a table's rows, the sum of its keys or of
// one money column, on both sides (whole numbers; money with two decimals).
struct Figure {
    QString table;
    QString what;  // "rows", "sum(ID)", "sum(domoney)"
    QString source;
    QString target;
    bool equal() const { return source == target; }
};

struct TableCopied {
    QString table;
    qint64 rows = 0;
    double seconds = 0;
};

struct Result {
    QList<TableCopied> tables;
    qint64 rows = 0;
    double copySeconds = 0;    // reading, writing and the indexes
    double verifySeconds = 0;  // the figures of both sides
    QList<Figure> figures;
    QStringList notes;  // what the copy changed on the way (a text cut at a NUL, a column left to its default)
    // The figures that differ; the copy was rolled back when there are any.
    QList<Figure> differences() const;
};

// Called after each batch of rows and once at the end of each table.
using Progress = std::function<void(const QString &table, qint64 rowsSoFar, bool tableDone)>;

// Copies the house at FROM into TO and returns what was copied and the
// figures compared. A TO file that does not exist is created (marked, as
// the program makes it) and removed again when the copy fails. A TO that
// already holds any of the program's tables with rows, only some of them,
// or is another program's file, is refused before anything is written.
// When a figure differs, nothing is kept and the result says which.
// Throws DbError for a refusal or a failure; its text never holds a
// password. Closes the shared connection first and leaves it closed.
Result copy(const Place &from, const Place &to, const Progress &progress = {});

// "tepa-YYYYMMDD-hhmmss" with SUFFIX (".bak", ".dump") in FOLDER, at the
// clock's time; "-2", "-3" ... appended while such a file exists.
QString timedBackupName(const QString &folder, const QString &suffix);

// Backs up the database of the shared connection into FILE, which must not
// exist: a file through SQLite's online backup, marked like the original; a
// server database with pg_dump in its custom format (pg_restore -d NAME FILE
// puts it into an empty database). pg_dump is the one CALDERIS_PG_DUMP
// names, else the one of the server's major version in
// /usr/lib/postgresql/N/bin, else pg_dump on the PATH; it gets the
// connection's coordinates and its password through its environment only.
// The dump is written under a temporary name, read back with pg_restore
// --list and renamed when whole, so a failed backup leaves no file. A
// pg_dump older than the server is refused; one newer than the server is
// used and said in *NOTE. Returns an empty text or why no backup was
// written.
QString backupTo(const QString &file, QString *note = nullptr);

}  // namespace transfer
