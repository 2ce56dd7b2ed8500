#pragma once
// Technician pay statistics: one technician's service records of a period,
// the turnover that is not on account, and the turnover day by day.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/money.h"
#include "data/query.h"
#include "reports/statementmodel.h"

struct TechRecord {
    QString id;        // tbl_lib_js.ID
    QString plate;     // cardno
    Money amount;      // domoney
    QString time;      // dotime
    bool onAccount = false;  // flag 8
    QString name;      // jsname
    QString jsno;
    QString keyid;     // the visit
};

// The columns of the record list, in the order of TechRecordModel::Column:
// "编号", "号码牌", "金额", "时间", "是否挂账", "技师姓名", "技师编号", "keyid".
QStringList TechRecordCaptions();

// The statement of the record list: records of technician JSNO charged
// from START to END, by plate; read each row with ReadTechRecord.
std::unique_ptr<RowStatement> TechRecordsQuery(const QString &jsno, const QDateTime &start, const QDateTime &end);
TechRecord ReadTechRecord(const RowStatement &q);

// Sum of the technician's records in the period without those on account;
// 0 when there are none.
Money TechnicianTurnover(const QString &jsno, const QDateTime &start, const QDateTime &end);

// The pay: TURNOVER x PERCENTAGE / 100, to the nearest fen (half a fen away
// from zero).
Money TechnicianPay(Money turnover, int percentage);

// Deletes the service record ID of visit KEYID through the database's
// procedure "sp_qrtepa_deletelibJS;1", with the line it wrote; the visit's
// total, lowered when it is still open, stays on the fen. One transaction.
void DeleteTechRecord(qint64 id, qint64 keyid);

struct DayTotal {
    QDate day;
    Money amount;        // records on account included
    bool empty = true;   // nothing recorded that day
};

// One entry per day from START's date to END's date (none when END lies
// before START), each the sum of that day's records.
QList<DayTotal> TechnicianDays(const QString &jsno, const QDateTime &start, const QDateTime &end);
