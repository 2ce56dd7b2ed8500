#pragma once
// The history of a busy house, written into a new tepa.dll or an empty
// server database through the program's own schema code: items, services,
// technicians and cards, then day after day of visits with their lines,
// copies, stock issues, service records, card payments, merges, bills on
// account, weekly stock receipts and daily guest counts, and at the end the
// guests still in the house.

#include <QDateTime>
#include <QString>
#include <QTextStream>

#include "bench/house.h"

namespace bench {

struct GenerateOptions {
    int days = 3 * 365;         // days of history, the last one ending at `end`
    int visitsPerDay = 1000;    // on an average day (weekends busier)
    quint64 randomStart = 1;    // the same number gives the same history
    int openVisits = 150;       // guests in the house at `end`, at most 180
    QDateTime end;              // the house's "now"; default today at 20:00:00
};

struct GenerateSummary {
    qint64 visits = 0;
    qint64 lines = 0;   // tbl_detail (tbl_detail_back holds as many)
    qint64 rows = 0;    // every row written, all tables
    double seconds = 0;
};

// The house's "now" of a generated file: a minute after the last visit
// opened. Needs the open shared connection.
QDateTime houseNow();

// The items of the generated price list the bench uses by code.
inline constexpr const char *kStockItemCode = "3";   // 红牛, stock-kept
inline constexpr const char *kPlainItemCode = "6";   // 搓澡, not stock-kept
inline constexpr int kTechnicians = 40;              // jsno "1" .. "40"
inline constexpr int kCards = 5000;                  // "100001" ..
inline constexpr int kFirstCard = 100001;
inline constexpr int kHouseCards = 10;               // the last ten carry the reserved mobile

// Writes DIR/tepa.dll (DIR is created; an existing tepa.dll is refused).
// Progress lines and the rate go to OUT. Returns an empty text or the error.
QString generate(const QString &dir, const GenerateOptions &o, QTextStream &out, GenerateSummary *summary = nullptr);
// The same into HOUSE: its tepa.dll, or the server database its tepa.ini
// names, which must exist and hold no tables of the program yet; the
// server's is written in one transaction. The house's station settings
// apply (the name of the service lines).
QString generate(const House &house, const GenerateOptions &o, QTextStream &out, GenerateSummary *summary = nullptr);

}  // namespace bench
