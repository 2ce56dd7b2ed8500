#pragma once
// Consumption statistics: every line charged in a period with its visit's
// section and its technician, the period's turnover, the guests counted
// per section, and the removal of a whole visit.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include "data/money.h"
#include "data/query.h"
#include "data/section.h"

struct ConsumptionLine {
    qint64 id = 0;      // tbl_detail.ID
    QString plate;      // cardno
    Money amount;       // domoney
    QString item;       // dotail
    QString time;       // dotime
    bool onAccount = false;  // flag 8
    QString name;       // jsname, empty when the line names no known technician
    QString jsno;
    qint64 keyid = 0;   // the visit
    std::optional<Section> section;  // the visit's section
};

// The statement of the line list: lines charged from START to END whose
// visit exists, by visit; read each row with ReadConsumptionLine.
std::unique_ptr<Query> ConsumptionLinesQuery(const QDateTime &start, const QDateTime &end);
ConsumptionLine ReadConsumptionLine(const Query &q);

// Sum of all lines charged in the period that are not on account; 0 when
// there are none.
Money ConsumptionTurnover(const QDateTime &start, const QDateTime &end);

// Guests counted from START's day to END's day in the section, as the sum
// reads as text; empty when nothing was counted.
QString CustomerCount(Section section, const QDate &start, const QDate &end);

// Removes the visit KEYID with its lines, their copies, the lines it handed
// to another bill by a merge, and the service records of every technician
// who served it. LINEID is the line the cashier chose. One transaction: all
// of it goes or nothing.
void DeleteVisit(qint64 lineId, qint64 keyid);

// The sum of the visit's lines; nothing when it has none left.
std::optional<Money> BillTotal(qint64 keyid);
