/*
 * Makes and removes working copies of a house (a file copy on SQLite, a template-made database on
 * the server) and reports on the open engine. copyHouse and emptyHouseBeside first clear and
 * remake WORK, then build the copy's House with workHouse, create any server database through
 * maintenance on a separate connection (drop first, then create), and last call writeIni to put a
 * [Database] section ahead of the house's own ini text. removeCopy undoes both the database and
 * the folder. engineDescription, analyze and durableCommit work on the shared connection instead.
 */
#include "bench/house.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <unistd.h>

#include "data/dialect.h"
#include "data/query.h"

namespace bench {

House House::dataSet(const QString &dir)
{
    House h;
    h.dir = dir;
    return h;
}

// withIni is set so that applyStation later reads station settings from the same tepa.ini that
// gave the database settings.
House House::named(const QString &dir)
{
    House h;
    h.dir = dir;
    h.withIni = true;
    h.database = DatabaseSettings::read(h.ini());
    return h;
}

QString House::file() const { return QDir(dir).filePath(QStringLiteral("tepa.dll")); }
QString House::ini() const { return QDir(dir).filePath(QStringLiteral("tepa.ini")); }

QString House::describe() const
{
    if (onServer())
        return QStringLiteral("database %1 on %2").arg(database.Name, database.Host);
    return file();
}

void House::applyStation() const
{
    setStation(withIni ? StationSettings::read(ini()) : StationSettings());
}

namespace {

// Doubles embedded quotes before wrapping, so a"b becomes "a""b".
QString quotedName(const QString &name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Runs SQL on the server's maintenance database with the house's role,
// outside the shared connection (databases are made and dropped there).
QString maintenance(const DatabaseSettings &s, const QString &sql)
{
    // The braces below end the QSqlDatabase handle before removeDatabase, which Qt requires so
    // that the connection is not still in use when it is removed.
    const QString name = QStringLiteral("bench-maintenance");
    QString error;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(s.Host);
        c.setPort(s.Port);
        c.setDatabaseName(QStringLiteral("postgres"));
        c.setUserName(s.User);
        c.setPassword(s.Password);
        c.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=calderis-bench"));
        if (!c.open()) {
            error = c.lastError().databaseText().trimmed();
        } else {
            QSqlQuery q(c);
            // Raising client_min_messages keeps notices such as the skip message of drop if exists
            // out of the output; only the statement's own error is kept.
            if (!q.exec(QStringLiteral("set client_min_messages = warning")) || !q.exec(sql))
                error = q.lastError().databaseText().trimmed();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The password may appear in driver messages, so it is masked before the text is returned.
    if (!error.isEmpty() && !s.Password.isEmpty())
        error.replace(s.Password, QStringLiteral("********"));
    return error;
}

// WORK/tepa.ini naming the server database NAME, with the house's station
// settings: the new [Database] section stands first, and of two equal keys
// the first one counts.
QString writeIni(const House &house, const QString &work, const QString &name)
{
    QByteArray rest;
    if (house.withIni) {
        QFile in(house.ini());
        if (in.open(QIODevice::ReadOnly))
            rest = in.readAll();
        // A UTF-8 byte-order mark would end up after the new head in the middle of the file, so it
        // is stripped.
        if (rest.startsWith("\xEF\xBB\xBF"))
            rest.remove(0, 3);
    }
    auto quoted = [](const QString &v) { return QStringLiteral("\"%1\"").arg(v); };
    QByteArray head;
    if (house.onServer()) {
        head = QStringLiteral("[Database]\nDriver=QPSQL\nHost=%1\nPort=%2\nName=%3\nUser=%4\nPassword=%5\n")
                   .arg(quoted(house.database.Host))
                   .arg(house.database.Port)
                   .arg(quoted(name), quoted(house.database.User), quoted(house.database.Password))
                   .toUtf8();
    }
    // Neither a server nor a house ini: no tepa.ini is written, and the copy's start-up uses the
    // defaults.
    if (head.isEmpty() && rest.isEmpty())
        return QString();
    QFile out(QDir(work).filePath(QStringLiteral("tepa.ini")));
    // When head is empty the file is the house's ini preceded by one blank line.
    if (!out.open(QIODevice::WriteOnly) || out.write(head + "\n" + rest) < 0)
        return QStringLiteral("cannot write %1").arg(out.fileName());
    return QString();
}

QString copyName(const House &house, const QString &tag) { return house.database.Name + u'_' + tag; }

// A new database NAME beside the house's on its server (one left by an
// earlier run is dropped first), a copy of TEMPLATE_NAME when one is given.
QString newServerDatabase(const House &house, const QString &name, const QString &templateName = QString())
{
    const QString create = templateName.isEmpty()
                               ? QStringLiteral("create database %1").arg(quotedName(name))
                               : QStringLiteral("create database %1 template %2")
                                     .arg(quotedName(name), quotedName(templateName));
    // An earlier run's database of the same name is dropped with force, which disconnects its
    // sessions; create runs only if the drop succeeded.
    QString e = maintenance(house.database,
                            QStringLiteral("drop database if exists %1 with (force)").arg(quotedName(name)));
    if (e.isEmpty())
        e = maintenance(house.database, create);
    return e;
}

House workHouse(const House &house, const QString &work, const QString &name)
{
    House h = house;
    h.dir = work;
    if (house.onServer())
        h.database.Name = name;
    // A server copy always needs an ini, because only the written [Database] section names the new
    // database.
    h.withIni = house.withIni || house.onServer();
    return h;
}

}  // namespace

QString copyHouse(const House &house, const QString &work, const QString &tag, House *copy)
{
    // Only a file house can be checked up front; a missing server database shows up as the
    // create's error.
    if (!house.onServer() && !QFileInfo::exists(house.file()))
        return QStringLiteral("%1 is missing; make it with calderis-bench generate").arg(house.file());
    // Clearing WORK first removes any leftovers of an earlier run before the new copy is made.
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work))
        return QStringLiteral("%1 cannot be made").arg(work);
    const QString name = copyName(house, tag);
    *copy = workHouse(house, work, name);
    if (house.onServer()) {
        const QString e = newServerDatabase(house, name, house.database.Name);
        if (!e.isEmpty())
            return QStringLiteral("cannot copy %1 to %2: %3").arg(house.describe(), name, e);
    } else {
        // A -wal beside the file belongs to it and goes along.
        for (const char *suffix : {"", "-wal"}) {
            const QString from = house.file() + QLatin1String(suffix);
            // The main file (empty suffix) is always copied; a -wal that is empty or absent (size
            // 0) is skipped.
            if (*suffix && QFileInfo(from).size() == 0)
                continue;
            const QString to = copy->file() + QLatin1String(suffix);
            if (!QFile::copy(from, to))
                return QStringLiteral("cannot copy %1 to %2").arg(from, work);
            // On the disk before anything is timed: the copy's write-back
            // would otherwise slow the first commits.
            QFile written(to);
            if (written.open(QIODevice::ReadWrite))
                ::fsync(written.handle());
        }
    }
    // The ini is written after the data is in place, and its error, if any, is the result.
    return writeIni(house, work, name);
}

QString emptyHouseBeside(const House &house, const QString &work, const QString &tag, House *made)
{
    QDir(work).removeRecursively();
    if (!QDir().mkpath(work))
        return QStringLiteral("%1 cannot be made").arg(work);
    const QString name = copyName(house, tag);
    *made = workHouse(house, work, name);
    if (house.onServer()) {
        const QString e = newServerDatabase(house, name);
        if (!e.isEmpty())
            return QStringLiteral("cannot make the database %1: %2").arg(name, e);
    }
    return writeIni(house, work, name);
}

void removeCopy(const House &copy)
{
    // A failed drop is ignored here; the folder is removed either way.
    if (copy.onServer())
        maintenance(copy.database, QStringLiteral("drop database if exists %1 with (force)")
                                       .arg(quotedName(copy.database.Name)));
    QDir(copy.dir).removeRecursively();
}

QString engineName() { return dialect::onServer() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"); }

QString engineDescription()
{
    if (!dialect::onServer()) {
        QString mode = QStringLiteral("?");
        {
            Query q(QStringLiteral("PRAGMA journal_mode"));
            if (q.first())
                mode = q.at(0).toString();
        }
        QString sync = QStringLiteral("?");
        {
            Query q(QStringLiteral("PRAGMA synchronous"));
            if (q.first())
                sync = QStringList{QStringLiteral("OFF"), QStringLiteral("NORMAL"), QStringLiteral("FULL"),
                                   QStringLiteral("EXTRA")}
                           .value(q.at(0).toInt(), q.at(0).toString());
        }
        return QStringLiteral("sqlite: SQLite %1, one file, journal_mode=%2, synchronous=%3")
            .arg(QString::fromLatin1(sqlite3_libversion()), mode, sync);
    }
    // Each setting is read with a bound parameter; a missing row gives "?".
    auto setting = [](const char *name) {
        Query q(QStringLiteral("select current_setting(:p1)"));
        q.bind(QStringLiteral(":p1"), QString::fromLatin1(name));
        return q.first() ? q.at(0).toString() : QStringLiteral("?");
    };
    return QStringLiteral("postgresql: PostgreSQL %1, fsync=%2, synchronous_commit=%3, full_page_writes=%4, "
                          "shared_buffers=%5")
        .arg(setting("server_version"), setting("fsync"), setting("synchronous_commit"),
             setting("full_page_writes"), setting("shared_buffers"));
}

void analyze()
{
    // On SQLite nothing runs.
    if (dialect::onServer())
        execSql(QStringLiteral("analyze"));
}

void durableCommit()
{
    // SQLite: a header field nothing reads, flipped so that the page really
    // changes (SQLite skips writing a row rewritten with its own value). The
    // server writes a new version of a row even when it keeps its values.
    static int flips = 0;
    Transaction tx;
    if (dialect::onServer())
        execSql(QStringLiteral("update tbl_param set Remark=Remark where ParamNO='5xz'"));
    else
        execSql(QStringLiteral("PRAGMA application_id=%1").arg(++flips % 2));
    tx.commit();
}

}  // namespace bench
