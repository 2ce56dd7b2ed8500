#include "data/procedures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "data/clock.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/format.h"
#include "data/query.h"
#include "data/settings.h"
#include "data/transfer.h"

namespace {

QString g_lastBackup;
QString g_backupFolder;

QVariant param(const QVariantMap &params, const char *name)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return it.value();
    throw DbError(QStringLiteral("procedure parameter %1 missing").arg(QLatin1String(name)));
}

// The tables of the business's movements, which the initialisation empties.
const char *const kMovements[] = {"tbl_lib",    "tbl_detail",  "tbl_detail_back", "tbl_detail_hz", "tbl_lib_js",
                                  "tbl_cardlib", "tbl_mycount", "tbl_input",       "tbl_output"};

QString backupFolder()
{
    if (!g_backupFolder.isEmpty())
        return g_backupFolder;
    if (!dialect::onServer())
        return QFileInfo(db::path()).absolutePath();
    const QString program = QCoreApplication::applicationDirPath();
    return program.isEmpty() ? QDir::currentPath() : program;
}

// Writes the backup the initialisation needs before it empties anything.
void backUp()
{
    const QString folder = backupFolder();
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("the backup folder %1 cannot be made; nothing was emptied").arg(folder));
    const QString dest =
        transfer::timedBackupName(folder, dialect::onServer() ? QStringLiteral(".dump") : QStringLiteral(".bak"));
    const QString error = transfer::backupTo(dest);
    if (!error.isEmpty())
        throw DbError(QStringLiteral("the backup %1 could not be written, so nothing was emptied: %2").arg(dest, error));
    g_lastBackup = dest;
}

// Empties the movements inside the caller's transaction, with the trail's
// one row for all of it.
void emptyMovements()
{
    procedures::TrailRow row;
    row.what = procedures::TrailInitialisation;
    {
        Query visits(QStringLiteral("select count(*) as n from tbl_lib"));
        visits.first();
        Query lines(QStringLiteral("select count(*) as n, sum(domoney) as total from tbl_detail"));
        lines.first();
        row.item = QStringLiteral("清空 %1 张单、%2 条明细")
                       .arg(visits.integer(QStringLiteral("n")))
                       .arg(lines.integer(QStringLiteral("n")));
        row.amount = lines.money(QStringLiteral("total"));
    }
    for (const char *t : kMovements)
        execSql(QStringLiteral("delete from ") + QLatin1String(t));
    procedures::writeTrail(row);
}

void setLibIni()
{
    // Nothing is emptied without a backup first.
    if (!dialect::onServer()) {
        backUp();
        Transaction tx;
        emptyMovements();
        tx.commit();
        return;
    }
    // Other desks may write while pg_dump reads: the movements are locked
    // against writing first (pg_dump's reading lock passes), so that what
    // is emptied is exactly what the backup holds.
    Transaction tx;
    QStringList tables;
    for (const char *t : kMovements)
        tables << QLatin1String(t);
    execSql(QStringLiteral("lock table %1 in exclusive mode").arg(tables.join(QStringLiteral(", "))));
    backUp();
    emptyMovements();
    tx.commit();
}

void deleteLibJs(const QVariantMap &params)
{
    const qint64 id = param(params, "@id").toLongLong();
    param(params, "@keyid");  // required; the record's own visit key is used
    Transaction tx;
    Query rec(QStringLiteral("Select * from tbl_lib_js where id=:p1"));
    rec.bind(QStringLiteral(":p1"), id);
    if (!rec.first())
        return;
    const qint64 keyid = rec.integer(QStringLiteral("KEYID"));
    const QString jsno = rec.text(QStringLiteral("jsno"));
    const Money amount = rec.money(QStringLiteral("domoney"));
    const QString when = rec.text(QStringLiteral("dotime"));

    procedures::TrailRow trail{procedures::TrailServiceRecord, rec.text(QStringLiteral("cardno")), keyid, QString(),
                               amount, jsno};

    Query del(QStringLiteral("delete from tbl_lib_js where id=:p1"));
    del.bind(QStringLiteral(":p1"), id).exec();

    // The visit whose total carries the charge: the record's own, or the
    // visit it was merged into.
    qint64 carrier = keyid;

    // The service line the same report wrote: same visit, technician and
    // amount; of several, the one charged closest to the record's time.
    Query line(QStringLiteral("select * from tbl_detail where keyid=:p1 and jsno=:p2 and abs(domoney-:p3)<0.005 "
                              "order by ") +
               dialect::distanceInTime(QStringLiteral("dotime"), QStringLiteral(":p4")) +
               QStringLiteral(", ID limit 1"));
    line.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), jsno)
        .bind(QStringLiteral(":p3"), amount).bind(QStringLiteral(":p4"), when);
    if (line.first()) {
        trail.item = line.text(QStringLiteral("dotail"));
        Query copy(QStringLiteral("delete from tbl_detail_back where ID = (select ID from tbl_detail_back "
                                  "where keyid=:p1 and jsno=:p2 and abs(domoney-:p3)<0.005 and dotail=:p4 "
                                  "order by ") +
                   dialect::distanceInTime(QStringLiteral("dotime"), QStringLiteral(":p5")) +
                   QStringLiteral(", ID limit 1)"));
        copy.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), jsno)
            .bind(QStringLiteral(":p3"), amount).bind(QStringLiteral(":p4"), line.text(QStringLiteral("dotail")))
            .bind(QStringLiteral(":p5"), line.text(QStringLiteral("dotime")))
            .exec();
        Query dl(QStringLiteral("delete from tbl_detail where id=:p1"));
        dl.bind(QStringLiteral(":p1"), line.integer(QStringLiteral("ID"))).exec();

        // A merged visit's line was copied into the paying bill: the copy
        // goes too, and the paying visit's total drops.
        Query merged(QStringLiteral("select ID, hztail from tbl_detail_hz where keyid=:p1 and jsno=:p2 "
                                    "and abs(domoney-:p3)<0.005 and dotail=:p4 and dotime=:p5 order by ID limit 1"));
        merged.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), jsno)
            .bind(QStringLiteral(":p3"), amount).bind(QStringLiteral(":p4"), line.text(QStringLiteral("dotail")))
            .bind(QStringLiteral(":p5"), line.text(QStringLiteral("dotime")));
        if (merged.first()) {
            carrier = merged.integer(QStringLiteral("hztail"));
            Query dh(QStringLiteral("delete from tbl_detail_hz where ID=:p1"));
            dh.bind(QStringLiteral(":p1"), merged.integer(QStringLiteral("ID"))).exec();
        }
    }
    Query lower(QStringLiteral("Update tbl_lib set libmoney=round(libmoney-:p1, 2) where id=:p2 and libflag=0"));
    lower.bind(QStringLiteral(":p1"), amount).bind(QStringLiteral(":p2"), carrier).exec();
    procedures::writeTrail(trail);
    tx.commit();
}

}  // namespace

namespace procedures {

void call(const QString &name, const QVariantMap &params)
{
    if (name.compare(QLatin1String("sp_qrtepa_setlibini;1"), Qt::CaseInsensitive) == 0)
        setLibIni();
    else if (name.compare(QLatin1String("sp_qrtepa_deletelibJS;1"), Qt::CaseInsensitive) == 0)
        deleteLibJs(params);
    else
        throw DbError(QStringLiteral("no procedure named %1").arg(name));
}

void writeTrail(const TrailRow &row)
{
    // An empty text is none: no plate, no item, no technician.
    const auto orNull = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    Query q(QStringLiteral("insert into tbl_deletelog(dotime,station,what,cardno,sex,keyid,dotail,domoney,jsno)"
                           "values(:p1,:p2,:p3,:p4,(select sex from tbl_lib where id=:p5),:p5,:p6,:p7,:p8)"));
    q.bind(QStringLiteral(":p1"), fmt::stamp(Clock::now()))
        .bind(QStringLiteral(":p2"), station().StationName)
        .bind(QStringLiteral(":p3"), row.what)
        .bind(QStringLiteral(":p4"), orNull(row.plate))
        .bind(QStringLiteral(":p5"), row.visit != 0 ? QVariant(row.visit) : QVariant())
        .bind(QStringLiteral(":p6"), orNull(row.item))
        .bind(QStringLiteral(":p7"), row.amount)
        .bind(QStringLiteral(":p8"), orNull(row.technician))
        .exec();
}

QString lastBackup() { return g_lastBackup; }

void setBackupFolder(const QString &folder) { g_backupFolder = folder; }

}  // namespace procedures
