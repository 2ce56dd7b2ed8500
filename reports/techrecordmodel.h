#pragma once
// The record list of the technician statistics, read from the database as
// the view scrolls.

#include "reports/statementmodel.h"
#include "reports/techstats_ops.h"

// The record list: columns "编号" (hidden), "号码牌", "金额", "时间",
// "是否挂账", "技师姓名", "技师编号" (hidden), "keyid" (hidden); rows on
// account are red.
class TechRecordModel : public StatementModel<TechRecord, RowStatement> {
public:
    enum Column { ColId, ColPlate, ColAmount, ColTime, ColOnAccount, ColName, ColJsno, ColKeyid };
    explicit TechRecordModel(QObject *parent = nullptr);
    // Records of technician JSNO charged from START to END, by plate.
    void load(const QString &jsno, const QDateTime &start, const QDateTime &end);

protected:
    TechRecord read(const RowStatement &q) const override;
    QVariant cell(const TechRecord &r, int column, int role) const override;
};
