#pragma once
// The database's named procedures, called by their names with their
// parameters ("@id", "@keyid"). Each runs in one transaction.

#include <QString>
#include <QVariantMap>

namespace procedures {

// "sp_qrtepa_setlibini;1": backs the database up, then empties the tables
// of the business's movements and keeps the master data. A file is backed
// up beside itself (tepa-YYYYMMDD-hhmmss.bak, marked); a server database
// with pg_dump into the program's folder (tepa-YYYYMMDD-hhmmss.dump, for
// pg_restore), while the movements are locked against the other desks'
// writing. A backup that cannot be written fails the call and nothing is
// emptied.
// "sp_qrtepa_deletelibJS;1" (@id, @keyid): deletes that service record, the
// one service line of the visit the same report wrote and its copy, and
// lowers the visit's total when the visit is still open. When the visit was
// merged into another bill, the merged copy of the line goes as well and
// the total that drops is the paying visit's (when that one is open).
// Throws DbError, also for an unknown name or a missing parameter.
void call(const QString &name, const QVariantMap &params = {});

// The backup file the initialisation wrote last (empty before any).
QString lastBackup();

// Where the initialisation writes its backup from now on; empty (the
// default) for beside tepa.dll, or the program's folder for a server.
void setBackupFolder(const QString &folder);

}  // namespace procedures
