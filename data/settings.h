#pragma once
// Station settings from tepa.ini beside the program, read once at start-up.
// They live with the data module because every window folder reads them.

#include <QString>

struct StationSettings {
    int IniPrice = 5;                              // starting total of a visit opened by a plate alone
    QString RootParam = QStringLiteral("5xz");      // item code of the admission line
    QString ServiceName = QStringLiteral("服务费");  // line text of a technician's service
    int CardNoLength = 6;                          // length of a membership-card number
    int IfManage = 0;                              // nonzero: management popups in bill lists
    int IfShowIni = 1;                             // 0: the stock initialisation page is shown
    int UpWarn = 10;                               // stock at or below this is drawn red

    // Reads PATH: section [Station]; section and key names match regardless
    // of case; a missing file or key, or an integer key whose text is not a
    // whole number, keeps the default. UTF-8 when valid, otherwise GBK.
    static StationSettings read(const QString &path);
};

// The settings of this run.
const StationSettings &station();
void setStation(const StationSettings &s);
