#pragma once
#include <QString>

// Start-up of the data store, with DIR the program's directory: reads
// DIR/tepa.ini into the station settings and its [Database] section. With
// the driver QSQLITE (the default) deletes a temp.db left over from older
// versions, checks DIR/tepa.dll and opens it as the shared connection
// (marking it on disk if it was never marked); nothing here copies the
// file. With QPSQL connects to the server database the section names, which
// must hold the program's tables; nothing is created there. On any failure
// shows "连接数据库失败,请重新配置数据库信息！" and returns false with the
// file or the server database left as it was.
bool PrepareAndConnect(const QString &dir);

// The same without the message box: empty on success, otherwise the reason.
QString prepareAndConnectQuietly(const QString &dir);
