/*
 * Gives each test a database of its own, either a SQLite file in a temporary directory or a fresh
 * database on the PostgreSQL test server, and provides server administration helpers and
 * trigger-based fault injection. Server work goes through one admin connection to the maintenance
 * database, opened on first use. Every database and role made through it is recorded in two static
 * lists, and a post routine registered with that connection drops them at program end. A static
 * object exits with 77 before any test runs when PostgreSQL is asked for but no server is named.
 */
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "data/database.h"
#include "data/dberror.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"

namespace {

// Registered once under this name: adminConnection checks for it with contains, so the connection
// is opened only once per program.
const char *kAdminConnection = "calderis-test-admin";

QString env(const char *name) { return qEnvironmentVariable(name); }

// The databases and roles this program made on the server, dropped at its
// end.
QStringList &madeDatabases()
{
    // A function-local static is built on first use, so it exists whenever adminConnection or a
    // TestDb constructor first appends to it.
    static QStringList names;
    return names;
}
QStringList &madeRoles()
{
    static QStringList names;
    return names;
}

// Declared ahead because adminConnection registers it as a post routine, while it in turn calls
// serverExec, which uses adminConnection.
void dropMadeDatabases();

// A connection named NAME to the server database S names, open.
QSqlDatabase serverConnection(const QString &name, const DatabaseSettings &s)
{
    QSqlDatabase c = db::addServerConnection(name, s);
    // A failed open throws with the driver's text, so callers never receive a closed connection.
    if (!c.open())
        throw DbError(c.lastError().text());
    return c;
}

// The test server's maintenance database as its superuser.
QSqlDatabase adminConnection()
{
    const std::optional<DatabaseSettings> s = TestDb::server();
    if (!s)
        throw DbError(QStringLiteral("no PostgreSQL test server"));
    const QString name = QLatin1String(kAdminConnection);
    if (!QSqlDatabase::contains(name)) {
        DatabaseSettings maintenance = *s;
        maintenance.Name = QStringLiteral("postgres");
        QSqlDatabase c = serverConnection(name, maintenance);
        // Lowers notices to warnings, so statements such as "drop database if exists" on a missing
        // object print nothing.
        QSqlQuery(c).exec(QStringLiteral("set client_min_messages = warning"));
        // While the application object and the driver are still there.
        qAddPostRoutine(dropMadeDatabases);
    }
    // Passing false returns the already open connection without opening it again.
    return QSqlDatabase::database(name, false);
}

void dropMadeDatabases()
{
    // Databases are dropped before roles, since a role cannot be dropped while it still owns a
    // database. Each failure is swallowed, so the remaining drops still run.
    for (const QString &name : madeDatabases()) {
        try {
            TestDb::serverExec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        } catch (const DbError &) {
        }
    }
    madeDatabases().clear();
    for (const QString &name : madeRoles()) {
        try {
            TestDb::serverExec(QStringLiteral("drop role if exists %1").arg(name));
        } catch (const DbError &) {
        }
    }
    madeRoles().clear();
    // Closed and removed last, because the drops above still run through this connection.
    if (QSqlDatabase::contains(QLatin1String(kAdminConnection))) {
        QSqlDatabase::database(QLatin1String(kAdminConnection), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(kAdminConnection));
    }
}

// A program asked for PostgreSQL without a server to run on: skipped as a
// whole, before any test function runs.
struct EngineCheck {
    EngineCheck()
    {
        // Runs during static initialisation, before QTEST_MAIN's main and before any test
        // function.
        if (TestDb::onServer() && !TestDb::server()) {
            std::fprintf(stdout, "SKIP: CALDERIS_TEST_ENGINE=QPSQL but no PostgreSQL test server "
                                 "(CALDERIS_PG_HOST is not set; scripts/pgserver.sh starts one)\n");
            std::fflush(stdout);
            // _Exit ends at once without static destructors or atexit handlers.
            std::_Exit(77);
        }
    }
} g_engineCheck;

}  // namespace

dialect::Engine TestDb::engine()
{
    // Case-insensitive, so "qpsql" also selects PostgreSQL; an unset or other value selects
    // SQLite.
    return env("CALDERIS_TEST_ENGINE").compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0
               ? dialect::Engine::PostgreSQL
               : dialect::Engine::SQLite;
}

std::optional<DatabaseSettings> TestDb::server()
{
    if (env("CALDERIS_PG_HOST").isEmpty())
        return std::nullopt;
    DatabaseSettings s;
    s.Driver = QStringLiteral("QPSQL");
    s.Host = env("CALDERIS_PG_HOST");
    bool ok = false;
    // The port is set only when the variable parses as an integer; otherwise the DatabaseSettings
    // default stays. Name is left for the caller.
    const int port = env("CALDERIS_PG_PORT").toInt(&ok);
    if (ok)
        s.Port = port;
    s.User = env("CALDERIS_PG_USER");
    s.Password = env("CALDERIS_PG_PASSWORD");
    return s;
}

// Any rows the statement returns are discarded.
void TestDb::serverExec(const QString &sql) { serverValues(sql); }

QStringList TestDb::serverValues(const QString &sql)
{
    QSqlQuery q(adminConnection());
    if (!q.exec(sql))
        throw DbError(q.lastError().databaseText(), 0, q.lastError().nativeErrorCode());
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}


QString TestDb::newServerDatabase()
{
    static int n = 0;
    // The process id and a per-function counter keep names apart across concurrent test programs,
    // e.g. pid 4321 on its second call gives calderis_t4321_2. A leftover of that name from an
    // earlier run is dropped first.
    const QString name = QStringLiteral("calderis_t%1_%2").arg(::getpid()).arg(++n);
    serverExec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    serverExec(QStringLiteral("create database %1").arg(name));
    madeDatabases() << name;
    return name;
}

QString TestDb::copyServerDatabase(const QString &from)
{
    static int n = 0;
    const QString name = QStringLiteral("calderis_c%1_%2").arg(::getpid()).arg(++n);
    serverExec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    // PostgreSQL copies through the template clause, which is why nobody may be connected to FROM.
    serverExec(QStringLiteral("create database %1 template %2").arg(name, from));
    madeDatabases() << name;
    return name;
}

QString TestDb::newServerRole(const QString &password)
{
    static int n = 0;
    const QString name = QStringLiteral("calderis_r%1_%2").arg(::getpid()).arg(++n);
    serverExec(QStringLiteral("drop role if exists %1").arg(name));
    QString quoted = password;
    // Single quotes are doubled so the password stays one literal: O'k becomes 'O''k'.
    quoted.replace(u'\'', QStringLiteral("''"));
    serverExec(QStringLiteral("create role %1 login password '%2'").arg(name, quoted));
    madeRoles() << name;
    return name;
}

TestDb::TestDb()
{
    setStation(StationSettings());
    if (onServer()) {
        m_settings = *server();
        m_settings.Name = newServerDatabase();
        // The program's own start-up finds the database through tepa.ini.
        QFile ini(m_dir.filePath(QStringLiteral("tepa.ini")));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(QStringLiteral("[Database]\nDriver=QPSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nPassword=%5\n")
                          .arg(m_settings.Host)
                          .arg(m_settings.Port)
                          .arg(m_settings.Name, m_settings.User, m_settings.Password)
                          .toUtf8());
        }
        // Create mode is used on the server database that newServerDatabase just made.
        db::connect(m_settings, db::OpenMode::Create);
    } else {
        db::open(file(), db::OpenMode::Create);
    }
    // The schema comes first, because the starter rows go into its tables.
    schema::create();
    schema::addStarterRows();
}

TestDb::~TestDb()
{
    // The shared connection is released before its database is dropped.
    db::close();
    if (onServer()) {
        try {
            serverExec(QStringLiteral("drop database if exists %1 with (force)").arg(m_settings.Name));
            // Removed from the list only after a successful drop; on failure the name stays, and
            // the post routine tries again at program end.
            madeDatabases().removeAll(m_settings.Name);
        } catch (const DbError &) {
        }
    }
}

QString TestDb::file() const { return m_dir.filePath(QStringLiteral("tepa.dll")); }

void TestDb::reopen() const
{
    if (onServer()) {
        db::connect(m_settings);
        return;
    }
    // openFile reports failure as text, which is empty on success.
    const QString error = db::openFile(file());
    if (!error.isEmpty())
        throw DbError(error);
}

QSqlDatabase TestDb::otherDesk(const QString &name) const
{
    if (onServer())
        return serverConnection(name, m_settings);
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    // Opens the same file through a URI in read-write mode without creating it. The 5000 ms busy
    // timeout makes one desk wait for another's lock rather than fail at once.
    c.setDatabaseName(filemark::uriFor(file()) + QStringLiteral("&mode=rw"));
    c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!c.open())
        throw DbError(c.lastError().text());
    return c;
}

QVariant TestDb::scalar(const QString &sql, const QVariantMap &params)
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    // No row gives an invalid QVariant.
    if (!q.first())
        return QVariant();
    return q.at(0);
}

void TestDb::exec(const QString &sql, const QVariantMap &params)
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

void TestDb::refuse(const QString &name, const QString &table, const QString &event, const QString &message,
                    const QString &when)
{
    QString text = message;
    text.replace(u'\'', QStringLiteral("''"));
    if (!dialect::onServer()) {
        // On SQLite, raise(abort) fails the statement and undoes its changes. For example,
        // refuse("refused", "tbl_detail", "delete", "disk I/O error") creates "refused before
        // delete on tbl_detail" with no when clause.
        exec(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, '%5'); end")
                 .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when, text));
        return;
    }
    // PostgreSQL triggers need a function, named NAME_refuses. Rows that pass WHEN are returned
    // unchanged; a DELETE returns old, since new is null there.
    exec(QStringLiteral("create function %1_refuses() returns trigger language plpgsql as $$ begin "
                        "if %2 then raise exception '%3'; end if; "
                        "if TG_OP = 'DELETE' then return old; end if; return new; end $$")
             .arg(name, when.isEmpty() ? QStringLiteral("true") : when, text));
    exec(QStringLiteral("create trigger %1 before %2 on %3 for each row execute function %1_refuses()")
             .arg(name, event, table));
}

void TestDb::allow(const QString &name, const QString &table)
{
    if (!dialect::onServer()) {
        // SQLite drops a trigger by name alone. PostgreSQL needs the table, then drops the
        // function after the trigger that depends on it.
        exec(QStringLiteral("drop trigger %1").arg(name));
        return;
    }
    exec(QStringLiteral("drop trigger %1 on %2").arg(name, table));
    exec(QStringLiteral("drop function %1_refuses()").arg(name));
}

qint64 TestDb::count(const QString &table, const QString &where)
{
    // WHERE is appended as given, without binding or quoting.
    return scalar(QStringLiteral("select count(*) as n from ") + table +
                  (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toLongLong();
}
