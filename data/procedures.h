#pragma once
// The database's named procedures, called by their names with their
// parameters ("@id", "@keyid"). Each runs in one transaction.

#include <QString>
#include <QVariantMap>

#include "data/money.h"

namespace procedures {

// "sp_qrtepa_setlibini;1": backs the database up, then empties the tables
// of the business's movements and keeps the master data, the card ledger
// and the deletion trail; the trail gets one row 初始化 for the emptying
// (domoney the sum of the lines emptied, dotail how many visits and lines). A file is backed
// up beside itself (tepa-YYYYMMDD-hhmmss.bak, marked); a server database
// with pg_dump into the program's folder (tepa-YYYYMMDD-hhmmss.dump, for
// pg_restore), while the movements are locked against the other desks'
// writing. A backup that cannot be written fails the call and nothing is
// emptied.
// "sp_qrtepa_deletelibJS;1" (@id, @keyid): deletes that service record, the
// one service line of the visit the same report wrote and its copy, and
// lowers the visit's total when the visit is still open; the trail gets one
// row 技师记录 with the record's values. When the visit was
// merged into another bill, the merged copy of the line goes as well and
// the total that drops is the paying visit's (when that one is open).
// Throws DbError, also for an unknown name or a missing parameter.
void call(const QString &name, const QVariantMap &params = {});

// The deletion trail, tbl_deletelog: one row for every deletion of a
// charged line or a visit, written in the deletion's own transaction.
inline const QString TrailLine = QStringLiteral("明细");             // a line of an open bill
inline const QString TrailServiceRecord = QStringLiteral("技师记录");  // a technician's record with its line
inline const QString TrailVisit = QStringLiteral("整单");            // a whole visit with its lines
inline const QString TrailInitialisation = QStringLiteral("初始化");  // the initialisation's emptying

struct TrailRow {
    QString what;        // one of the Trail texts
    QString plate;       // cardno
    qint64 visit = 0;    // keyid; 0 for none
    QString item;        // dotail
    Money amount;        // domoney
    QString technician;  // jsno
};
// Writes ROW at the clock's time with this station's StationName; its sex
// is the visit's, while the visit is still there (NULL otherwise), and an
// empty text is stored as NULL. Call it inside the deletion's transaction.
void writeTrail(const TrailRow &row);

// The backup file the initialisation wrote last (empty before any).
QString lastBackup();

// Where the initialisation writes its backup from now on; empty (the
// default) for beside tepa.dll, or the program's folder for a server.
void setBackupFolder(const QString &folder);

}  // namespace procedures
