#pragma once
// Station settings from tepa.ini beside the program, read once at start-up.
// They live with the data module because every window folder reads them.

#include <QString>
#include <QSysInfo>

struct StationSettings {
    int IniPrice = 5;                              // starting total of a visit opened by a plate alone
    QString RootParam = QStringLiteral("5xz");      // item code of the admission line
    QString ServiceName = QStringLiteral("服务费");  // line text of a technician's service
    int CardNoLength = 6;                          // length of a membership-card number
    int IfManage = 0;                              // nonzero: management popups in bill lists
    int IfShowIni = 1;                             // 0: the stock initialisation page is shown
    int UpWarn = 10;                               // stock at or below this is drawn red
    QString HouseName;                             // printed at the top of a receipt
    int PrintReceipt = 0;                          // 1: a receipt after every settlement
    QString ReceiptPrinter;                        // empty: the default printer; "pdf:FOLDER": PDF files
    QString StationName = QSysInfo::machineHostName();  // the desk named in the card ledger and the deletion trail

    static constexpr int MinCardNoLength = 4;
    static constexpr int MaxCardNoLength = 20;

    // Reads PATH: section [Station]; section and key names match regardless
    // of case; a missing file or key, or an integer key whose text is not a
    // whole number, keeps the default, and so does a value out of range
    // (IniPrice and UpWarn below 0, CardNoLength outside 4-20, PrintReceipt
    // other than 0 or 1), and an empty StationName. UTF-8 with
    // or without byte-order mark, UTF-16 with one, or GBK; text that is
    // valid UTF-8 only by accident (Chinese in GBK, no Chinese in UTF-8) is
    // read as GBK.
    static StationSettings read(const QString &path);
};

// Which database the station works on, from the section [Database] of
// tepa.ini (names in any case). Driver QSQLITE (the default, also when the
// section or the key is absent): tepa.dll beside the program. Driver QPSQL:
// the PostgreSQL database Name on Host:Port as User; an empty Password
// leaves libpq its usual sources (the password file, the environment).
// Any other driver is kept as written and refused by the start-up.
struct DatabaseSettings {
    QString Driver = QStringLiteral("QSQLITE");  // upper case
    QString Host;
    int Port = 5432;
    QString Name;
    QString User;
    QString Password;

    bool isServer() const { return Driver == QLatin1String("QPSQL"); }
    bool isFile() const { return Driver == QLatin1String("QSQLITE"); }

    // Reads PATH as StationSettings::read does; a Port that is not a whole
    // number from 1 to 65535 keeps 5432.
    static DatabaseSettings read(const QString &path);
};

// The settings of this run.
const StationSettings &station();
void setStation(const StationSettings &s);
