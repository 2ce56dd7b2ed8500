#pragma once
// The house a command of the bench works on, and working copies of it.
//
// A data set is DIR/tepa.dll with the default station settings. With
// --database, DIR is a program folder: DIR/tepa.ini gives the station
// settings and, in its [Database] section, the engine: DIR/tepa.dll or a
// PostgreSQL database. A copy of a file is a file copy; a copy of a server
// database is a new database made with the house's as its template. Either
// way the copy lives behind a folder of its own whose tepa.ini (when there
// is one) names it, so that the program's start-up opens it.

#include <QString>

#include "data/settings.h"

namespace bench {

struct House {
    QString dir;
    DatabaseSettings database;  // Driver QSQLITE: DIR/tepa.dll
    bool withIni = false;       // DIR/tepa.ini holds the station settings

    static House dataSet(const QString &dir);
    static House named(const QString &dir);
    bool onServer() const { return database.isServer(); }
    QString file() const;
    QString ini() const;
    // "FILE" or "database NAME on HOST".
    QString describe() const;
    // Reads DIR/tepa.ini's station settings (the defaults for a data set)
    // into the settings of this run.
    void applyStation() const;
};

// Makes WORK a folder whose start-up opens a copy of HOUSE, named after the
// house and TAG on the server; *COPY describes it. The house itself is only
// read. A server copy needs the right to create databases and nobody
// connected to the house meanwhile. Empty, or the error.
QString copyHouse(const House &house, const QString &work, const QString &tag, House *copy);
// Makes WORK a folder whose start-up opens a new, empty database of the
// house's engine (a tepa.dll yet to be made, or a new server database named
// after the house and TAG), for the generator. Empty, or the error.
QString emptyHouseBeside(const House &house, const QString &work, const QString &tag, House *made);
// Removes what copyHouse or emptyHouseBeside made: the folder and, on the
// server, the database. No connection may be open to it.
void removeCopy(const House &copy);

// The engine of the open shared connection: "sqlite" or "postgresql".
QString engineName();
// One line on the open connection's engine and its durability, for the
// head of the figures.
QString engineDescription();
// Brings the server's planner statistics up to date (nothing on SQLite).
void analyze();
// One transaction that changes a page and commits durably, and nothing
// else: what a commit alone costs on this disk.
void durableCommit();

}  // namespace bench
