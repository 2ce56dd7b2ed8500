#include "app/startup.h"

#include <QDir>
#include <QFile>

#include "data/database.h"
#include "data/procedures.h"
#include "data/settings.h"
#include "ui/msgbox.h"

QString prepareAndConnectQuietly(const QString &dir)
{
    const QDir d(dir);
    const QString ini = d.filePath(QStringLiteral("tepa.ini"));
    setStation(StationSettings::read(ini));
    const DatabaseSettings database = DatabaseSettings::read(ini);
    // A server's backup of the system initialisation goes beside the
    // tepa.ini the program was started with.
    procedures::setBackupFolder(database.isServer() ? d.absolutePath() : QString());
    if (database.isServer())
        return db::openServer(database);
    if (!database.isFile())
        return QStringLiteral("unknown database driver %1 in %2").arg(database.Driver, ini);
    // Older versions worked on a copy named temp.db; one left over by an
    // interrupted start is of no use.
    QFile::remove(d.filePath(QStringLiteral("temp.db")));
    return db::openFile(d.filePath(QStringLiteral("tepa.dll")));
}

bool PrepareAndConnect(const QString &dir)
{
    if (prepareAndConnectQuietly(dir).isEmpty())
        return true;
    Msg::box(QStringLiteral("连接数据库失败,请重新配置数据库信息！"), QStringLiteral("系统错误:"), Msg::Warning);
    return false;
}
