#pragma once
// A fresh database made by the program's own schema code and opened as the
// shared connection, for one test: tepa.dll in a temporary directory, or,
// when the environment says CALDERIS_TEST_ENGINE=QPSQL, a new database of its
// own on the PostgreSQL test server (CALDERIS_PG_HOST, CALDERIS_PG_PORT,
// CALDERIS_PG_USER, CALDERIS_PG_PASSWORD; scripts/pgserver.sh starts one),
// named in the [Database] section of a tepa.ini in the temporary directory
// and dropped at the end. One test executable runs on either engine; ctest
// runs the operation tests once per engine (NAME and NAME_pg). A program
// asked for PostgreSQL without a server says so and exits with 77, which
// ctest counts as skipped.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

#include "data/dialect.h"
#include "data/money.h"
#include "data/section.h"
#include "data/settings.h"

// Amounts read plainly in a failed comparison: "12.5".
inline char *toString(const Money &m) { return qstrdup(m.plain().toUtf8().constData()); }
// A visit reference as "男部 12 #7".
inline char *toString(const VisitRef &v)
{
    return qstrdup(QStringLiteral("%1 %2 #%3").arg(sectionName(v.section), v.plate).arg(v.id).toUtf8().constData());
}

class TestDb {
public:
    // Creates the database with the schema and the starter rows (password
    // "531864", admission item "5xz" at 5 yuan) and opens it. Station
    // settings are reset to their defaults.
    TestDb();
    ~TestDb();
    QString dir() const { return m_dir.path(); }
    // SQLite: DIR/tepa.dll.
    QString file() const;
    // The engine this run tests (CALDERIS_TEST_ENGINE).
    static dialect::Engine engine();
    static bool onServer() { return engine() == dialect::Engine::PostgreSQL; }
    // The test server's coordinates without a database name; nothing when
    // the environment names none.
    static std::optional<DatabaseSettings> server();
    // PostgreSQL: the [Database] section that names this test's database.
    DatabaseSettings settings() const { return m_settings; }
    // Opens this test's database again as the shared connection, as the
    // program's start-up would.
    void reopen() const;
    // Another desk: a connection of its own named NAME to this test's
    // database, opened in the calling thread (Qt's connections belong to
    // the thread that made them). Remove it with QSqlDatabase::removeDatabase.
    QSqlDatabase otherDesk(const QString &name) const;
    // PostgreSQL: runs SQL on the server's maintenance database as the test
    // server's superuser, outside the shared connection (creating roles and
    // databases of a test). Throws DbError.
    static void serverExec(const QString &sql);
    // The same for a query: the first column of every row, as text.
    static QStringList serverValues(const QString &sql);
    // PostgreSQL: a new, empty database on the test server (dropped when the
    // program ends); returns its name.
    static QString newServerDatabase();
    // PostgreSQL: a copy of database FROM (no one may be connected to it;
    // dropped when the program ends); returns its name.
    static QString copyServerDatabase(const QString &from);
    // PostgreSQL: a new role that logs in with PASSWORD (dropped when the
    // program ends, after its databases); returns its name.
    static QString newServerRole(const QString &password);

    // One value of a query (first column of the first row; invalid if none).
    static QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Runs SQL with named parameters.
    static void exec(const QString &sql, const QVariantMap &params = {});
    static qint64 count(const QString &table, const QString &where = QString());

    // Fault injection on either engine: from now on each row EVENT
    // ("insert", "update", "delete", "update of inikc") on TABLE, when WHEN
    // holds (an expression that may name new.column and old.column; empty
    // for always), fails its statement with MESSAGE. NAME names the rule
    // for allow().
    static void refuse(const QString &name, const QString &table, const QString &event, const QString &message,
                       const QString &when = QString());
    static void allow(const QString &name, const QString &table);

private:
    QTemporaryDir m_dir;
    DatabaseSettings m_settings;
};
