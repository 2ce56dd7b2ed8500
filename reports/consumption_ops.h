#pragma once
// Consumption statistics: every line charged in a period with its visit's
// section and its technician, the period's turnover, the guests counted
// per section, and the removal of a whole visit.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

#include "data/money.h"
#include "reports/statementmodel.h"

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
    QString sex;        // the visit's section, "0" or "1"
};

// The line list: columns "编号" (hidden), "号码牌", "金额", "项目", "时间",
// "是否挂账", "技师姓名", "技师编号" (hidden), "流水账号" (the visit key).
// Text colour by section and on-account state: men green, men on account
// aqua, women red, women on account yellow.
class ConsumptionModel : public StatementModel<ConsumptionLine> {
public:
    enum Column { ColId, ColPlate, ColAmount, ColItem, ColTime, ColOnAccount, ColName, ColJsno, ColKeyid };
    // The visit's section of a row, "0" or "1" (it has no column).
    static constexpr int SexRole = Qt::UserRole + 1;
    explicit ConsumptionModel(QObject *parent = nullptr);
    // Lines charged from START to END whose visit exists, by visit.
    void load(const QDateTime &start, const QDateTime &end);

    static QColor colourOf(const QString &sex, bool onAccount);

protected:
    ConsumptionLine read(const Query &q) const override;
    QVariant cell(const ConsumptionLine &r, int column, int role) const override;
};

// Sum of all lines charged in the period that are not on account; 0 when
// there are none.
Money ConsumptionTurnover(const QDateTime &start, const QDateTime &end);

// Guests counted from START's day to END's day in section SEX, as the sum
// reads as text; empty when nothing was counted.
QString CustomerCount(int sex, const QDate &start, const QDate &end);

// Removes the visit KEYID with its lines, their copies and the lines it
// handed to another bill by a merge, and its service records: only those of
// technician JSNO when JSNO is not empty, else all of them. LINEID is the
// line the cashier chose. One transaction: all of it goes or nothing.
void DeleteVisit(qint64 lineId, qint64 keyid, const QString &jsno);

// The sum of the visit's lines; nothing when it has none left.
std::optional<Money> BillTotal(qint64 keyid);
