#pragma once
#include <QString>

// Start-up of the data store, with DIR the program's directory: reads
// DIR/tepa.ini into the station settings, deletes a temp.db left over from
// older versions, checks DIR/tepa.dll and opens it as the shared connection
// (marking it on disk if it was never marked). Nothing here copies the file.
// On any failure shows "连接数据库失败,请重新配置数据库信息！" and returns
// false with the file left as it was.
bool PrepareAndConnect(const QString &dir);

// The same without the message box: empty on success, otherwise the reason.
QString prepareAndConnectQuietly(const QString &dir);
