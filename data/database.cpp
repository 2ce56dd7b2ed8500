#include "data/database.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include "data/dberror.h"
#include "data/filemark.h"
#include "data/query.h"

namespace {
QString g_path;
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
    try {
        if (sqlite3_db_readonly(handle(), "main") == 1)
            throw DbError(QStringLiteral("attempt to write a readonly database"));
        {
            Query probe(QStringLiteral("select count(*) as n from sqlite_master"));
            probe.first();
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
        if (c.isOpen())
            c.close();
    }
    QSqlDatabase::removeDatabase(name);
    g_path.clear();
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

sqlite3 *handle()
{
    const QVariant v = connection().driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

QString path() { return g_path; }

}  // namespace db

TFrmDM::TFrmDM(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("FrmDM")); }

TFrmDM::~TFrmDM() { db::close(); }
