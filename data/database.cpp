#include "data/database.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <QTimeZone>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"

namespace {
QString g_path;
sqlite3 *g_handle = nullptr;
pg_conn *g_server = nullptr;
// The server dropped the shared connection and it is not made again yet.
bool g_serverLost = false;
// The server the shared connection was made to (for the reader).
DatabaseSettings g_settings;
const char *const kReader = "ADOCon-reader";
// Grows each time the reader connection is made or let go.
int g_readerEpoch = 0;
// sqlite3_total_changes64() at the last checkpoint.
sqlite3_int64 g_checkpointedChanges = 0;
}

namespace db {

QSqlDatabase connection()
{
    const QString name = QLatin1String(kConnection);
    if (!QSqlDatabase::contains(name))
        return QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    return QSqlDatabase::database(name, false);
}

// A server connection that was lost counts as open: the next action makes
// it again.
bool isOpen()
{
    return QSqlDatabase::contains(QLatin1String(kConnection)) && (connection().isOpen() || g_serverLost);
}

namespace {
// Opens the connection; the error text, or empty.
QString openConnection(const QString &abs, OpenMode mode)
{
    QSqlDatabase c = connection();
    c.setDatabaseName(filemark::uriFor(abs) +
                      (mode == OpenMode::Create ? QStringLiteral("&mode=rwc") : QStringLiteral("&mode=rw")));
    c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (c.open())
        return QString();
    const QSqlError e = c.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// Closes the shared connection. With CHECKPOINT, after moving everything
// from the -wal into the file; without, the file and the -wal stay exactly
// as they are (SQLite's own checkpoint at the last close is turned off too).
// Lets the list reader go: what was opened on it is gone.
void dropReader()
{
    const QString name = QLatin1String(kReader);
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    ++g_readerEpoch;
}

void closeConnection(bool checkpoint)
{
    const QString name = QLatin1String(kConnection);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase c = QSqlDatabase::database(name, false);
        if (c.isOpen()) {
            sqlite3 *h = handle();
            if (h && !checkpoint)
                sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // Everything into the file itself and an empty -wal behind, so
            // that a copy of tepa.dll alone is complete.
            if (h && checkpoint && sqlite3_get_autocommit(h) != 0)
                sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    dropReader();
    g_path.clear();
    g_handle = nullptr;
    g_server = nullptr;
    g_serverLost = false;
    dialect::setEngine(dialect::Engine::SQLite);
}

// A -wal beside the file is read together with the file on a connection of
// its own that can neither write nor checkpoint. SQLite takes a -wal whose
// own header and checksums hold, whatever file it sits beside: the -wal of
// another copy of tepa.dll would lay that copy's pages over this file's, and
// the first checkpoint would make the mixture permanent. Empty when there is
// no -wal or the two make one whole database, otherwise the reason.
QString checkWal(const QString &abs)
{
    if (QFileInfo(abs + QStringLiteral("-wal")).size() == 0)
        return QString();
    filemark::registerVfs();
    sqlite3 *h = nullptr;
    const QByteArray uri = (filemark::uriFor(abs) + QStringLiteral("&mode=ro")).toUtf8();
    int rc = sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(h, 5000);
        sqlite3_stmt *st = nullptr;
        rc = sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr);
        while (st && (rc = sqlite3_step(st)) == SQLITE_ROW)
            problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    if (rc != SQLITE_DONE)
        problems << QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
    sqlite3_close(h);
    if (problems == QStringList{QStringLiteral("ok")})
        return QString();
    return QStringLiteral("%1 and its -wal do not make one whole database:\n%2").arg(abs, problems.join(u'\n'));
}
}  // namespace

void open(const QString &path, OpenMode mode)
{
    filemark::registerVfs();
    close();
    const QString abs = QFileInfo(path).absoluteFilePath();
    dialect::setEngine(dialect::Engine::SQLite);
    const QString error = openConnection(abs, mode);
    if (!error.isEmpty()) {
        close();
        throw DbError(error);
    }
    g_path = abs;
    g_handle = handle();
    g_checkpointedChanges = sqlite3_total_changes64(g_handle);
    try {
        if (sqlite3_db_readonly(handle(), "main") == 1)
            throw DbError(QStringLiteral("attempt to write a readonly database"), SQLITE_READONLY);
        {
            Query probe(QStringLiteral("select count(*) as n from sqlite_master"));
            probe.first();
        }
        // Another program's database (or a marked file without our tables)
        // is refused before anything is written to it.
        if (mode == OpenMode::Existing) {
            const QStringList missing = schema::tableProblems();
            if (!missing.isEmpty())
                throw DbError(QStringLiteral("%1 is not a Calderis database:\n%2").arg(abs, missing.join(u'\n')));
        }
        execSql(QStringLiteral("PRAGMA journal_mode=WAL"));
        execSql(QStringLiteral("PRAGMA synchronous=FULL"));
        // A file SQLite can read but not write (a -wal it may not write) is
        // refused here and not at the cashier's first entry.
        execSql(QStringLiteral("BEGIN IMMEDIATE"));
        execSql(QStringLiteral("ROLLBACK"));
        // A file of an older version is brought up to date, all or nothing.
        if (mode == OpenMode::Existing)
            schema::upgrade();
    } catch (...) {
        // Refused before anything was written: the file and its -wal stay
        // as they were found.
        closeConnection(false);
        throw;
    }
}

void close() { closeConnection(true); }

namespace {
// TEXT without the password, should a driver ever repeat it.
QString withoutPassword(QString text, const QString &password)
{
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("********"));
    return text;
}

// Why connection C to the server SETTINGS name did not open, without the
// password.
QString openFailure(const QSqlDatabase &c, const DatabaseSettings &settings)
{
    const QSqlError e = c.lastError();
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return withoutPassword(QStringLiteral("%1 on %2: %3").arg(settings.Name, settings.Host, text.trimmed()),
                           settings.Password);
}
}  // namespace

namespace {
// The session speaks the program's language: quotes doubled are the only
// escape in a literal, default times are the desk's local time, and the
// server's notices stay out of the log.
void setUpSession(const QSqlDatabase &c)
{
    Query(QStringLiteral("set standard_conforming_strings = on"), c).exec();
    Query(QStringLiteral("set client_min_messages = warning"), c).exec();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        try {
            Query tz(QStringLiteral("select set_config('TimeZone', :p1, false)"), c);
            tz.bind(QStringLiteral(":p1"), QString::fromUtf8(zone)).exec();
        } catch (const DbError &) {
            // A zone the server does not know keeps the server's own.
        }
    }
}

// The libpq handle behind connection C.
pg_conn *serverHandleOf(const QSqlDatabase &c)
{
    const QVariant v = c.driver()->handle();
    if (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0)
        return *static_cast<pg_conn *const *>(v.data());
    return nullptr;
}
}  // namespace

QSqlDatabase reader()
{
    const QString name = QLatin1String(kReader);
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase c = QSqlDatabase::database(name, false);
            // One the server dropped is made again.
            pg_conn *h = c.isOpen() ? serverHandleOf(c) : nullptr;
            if (h && PQstatus(h) != CONNECTION_BAD)
                return c;
        }
        dropReader();
    }
    QSqlDatabase c = addServerConnection(name, g_settings);
    if (!c.open())
        throw DbError(openFailure(c, g_settings));
    setUpSession(c);
    ++g_readerEpoch;
    return c;
}

int readerEpoch() { return g_readerEpoch; }

QSqlDatabase addServerConnection(const QString &name, const DatabaseSettings &settings)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    c.setHostName(settings.Host);
    c.setPort(settings.Port);
    c.setDatabaseName(settings.Name);
    c.setUserName(settings.User);
    c.setPassword(settings.Password);
    // A server that does not answer ends the start within seconds.
    c.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=calderis"));
    return c;
}

void connect(const DatabaseSettings &settings, OpenMode mode)
{
    close();
    const QString name = QLatin1String(kConnection);
    {
        QSqlDatabase c = addServerConnection(name, settings);
        if (!c.open()) {
            const QString failure = openFailure(c, settings);
            close();
            throw DbError(failure);
        }
    }
    dialect::setEngine(dialect::Engine::PostgreSQL);
    g_server = serverHandleOf(connection());
    g_serverLost = false;
    g_settings = settings;
    try {
        setUpSession(connection());
        if (mode == OpenMode::Existing) {
            const QStringList missing = schema::tableProblems();
            if (!missing.isEmpty())
                throw DbError(QStringLiteral("%1 on %2 is not a Calderis database:\n%3")
                                  .arg(settings.Name, settings.Host, missing.join(u'\n')));
            // A database of an older version is brought up to date, all
            // or nothing, as a file is.
            schema::upgrade();
        }
    } catch (const DbError &e) {
        close();
        throw DbError(withoutPassword(e.text(), settings.Password), e.code(), e.state());
    }
}

bool serverConnectionLost()
{
    return dialect::onServer() && (g_serverLost || (g_server && PQstatus(g_server) == CONNECTION_BAD));
}

bool reconnectIfLost()
{
    // The session set-up runs on the connection by name (not through the
    // shared-connection queries that call here), so this never nests.
    if (Transaction::depth() != 0 || !serverConnectionLost())
        return false;
    g_serverLost = true;
    dropReader();
    QSqlDatabase c = connection();
    c.close();
    g_server = nullptr;
    if (!c.open())
        throw DbError(QStringLiteral("无法连接数据库服务器，请检查网络和服务器后再试。\n") + openFailure(c, g_settings), 0,
                      QStringLiteral("08006"));
    g_server = serverHandleOf(c);
    setUpSession(c);
    g_serverLost = false;
    return true;
}

QString openServer(const DatabaseSettings &settings)
{
    try {
        connect(settings);
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}

namespace {
// What openFile does, without the tidying after a failure.
QString checkAndOpen(const QString &path)
{
    const filemark::Header header = filemark::inspect(path);
    switch (header) {
    case filemark::Header::Missing: return QStringLiteral("%1 is missing").arg(path);
    case filemark::Header::Unreadable: return QStringLiteral("%1 cannot be read").arg(path);
    case filemark::Header::Foreign: return QStringLiteral("%1 is not a database").arg(path);
    case filemark::Header::Truncated: return QStringLiteral("%1 is truncated").arg(path);
    case filemark::Header::Plain:
    case filemark::Header::Marked: break;
    }
    // SQLite makes the -wal and the -shm beside the file, and the system
    // initialisation writes its backup there. A folder that cannot take them
    // is refused now, not at the first read or, while the -wal and -shm of
    // an earlier run are still there, at the initialisation's backup.
    const QFileInfo info(path);
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("%1 cannot be written").arg(info.absolutePath());
    if (const QString e = checkWal(info.absoluteFilePath()); !e.isEmpty())
        return e;
    try {
        if (header == filemark::Header::Plain) {
            // Prove it opens before the marker goes on.
            open(path);
            close();
            if (!filemark::writeMarker(path))
                return QStringLiteral("%1 cannot be written").arg(path);
        }
        open(path);
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}
}  // namespace

QString openFile(const QString &path)
{
    const QString wal = path + QStringLiteral("-wal"), shm = path + QStringLiteral("-shm");
    const bool hadWal = QFileInfo::exists(wal), hadShm = QFileInfo::exists(shm);
    const QString error = checkAndOpen(path);
    // A refused file is closed without a checkpoint, which leaves the -wal
    // and -shm that SQLite made for it; those that only this attempt made
    // (an empty -wal: nothing was written) go with it.
    if (!error.isEmpty()) {
        if (!hadWal && QFileInfo(wal).size() == 0)
            QFile::remove(wal);
        if (!hadShm)
            QFile::remove(shm);
    }
    return error;
}

bool checkpointIfWritten()
{
    if (!g_handle || sqlite3_get_autocommit(g_handle) == 0 || Transaction::depth() > 0)
        return false;
    const sqlite3_int64 changes = sqlite3_total_changes64(g_handle);
    if (changes == g_checkpointedChanges)
        return false;
    int log = 0, done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(g_handle, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &done);
    // A checkpoint that could not copy everything is tried again next time.
    if (rc == SQLITE_OK && done == log)
        g_checkpointedChanges = changes;
    return rc == SQLITE_OK;
}

sqlite3 *handle()
{
    if (g_handle)
        return g_handle;
    const QVariant v = connection().driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

pg_conn *serverHandle() { return g_server; }

QStringList integrityProblems()
{
    QStringList problems;
    if (dialect::onServer())
        return problems;
    Query ic(QStringLiteral("PRAGMA integrity_check"));
    while (ic.next()) {
        const QString line = ic.value(QStringLiteral("integrity_check")).toString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    return problems;
}

QString path() { return g_path; }

}  // namespace db

TFrmDM::TFrmDM(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("FrmDM")); }

TFrmDM::~TFrmDM() { db::close(); }
