#include "data/database.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include "data/dberror.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"

namespace {
QString g_path;
sqlite3 *g_handle = nullptr;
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

bool isOpen() { return QSqlDatabase::contains(QLatin1String(kConnection)) && connection().isOpen(); }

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
}  // namespace

void open(const QString &path, OpenMode mode)
{
    filemark::registerVfs();
    close();
    const QString abs = QFileInfo(path).absoluteFilePath();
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
    } catch (...) {
        close();
        throw;
    }
}

void close()
{
    const QString name = QLatin1String(kConnection);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase c = QSqlDatabase::database(name, false);
        if (c.isOpen()) {
            // Everything into the file itself and an empty -wal behind, so
            // that a copy of tepa.dll alone is complete.
            if (g_handle && sqlite3_get_autocommit(g_handle) != 0)
                sqlite3_wal_checkpoint_v2(g_handle, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    g_path.clear();
    g_handle = nullptr;
}

QString openFile(const QString &path)
{
    switch (filemark::inspect(path)) {
    case filemark::Header::Missing: return QStringLiteral("%1 is missing").arg(path);
    case filemark::Header::Unreadable: return QStringLiteral("%1 cannot be read").arg(path);
    case filemark::Header::Foreign: return QStringLiteral("%1 is not a database").arg(path);
    case filemark::Header::Truncated: return QStringLiteral("%1 is truncated").arg(path);
    case filemark::Header::Plain:
        // Prove it opens before the marker goes on.
        try {
            open(path);
        } catch (const DbError &e) {
            return e.text();
        }
        close();
        if (!filemark::writeMarker(path))
            return QStringLiteral("%1 cannot be written").arg(path);
        break;
    case filemark::Header::Marked: break;
    }
    try {
        open(path);
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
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

QString path() { return g_path; }

}  // namespace db

TFrmDM::TFrmDM(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("FrmDM")); }

TFrmDM::~TFrmDM() { db::close(); }
