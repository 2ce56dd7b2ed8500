/*
 * A list model for the technician record list. It runs the statement from TechRecordsQuery through
 * the StatementModel base, turns each row into a TechRecord with ReadTechRecord, and formats
 * cells. Rows on account get red text, the amount gets a currency sign, and the on-account flag
 * shows as yes or no.
 */
#include "reports/techrecordmodel.h"

#include <QColor>

TechRecordModel::TechRecordModel(QObject *parent)
    : StatementModel<TechRecord, RowStatement>(TechRecordCaptions(), parent)
{
}

void TechRecordModel::load(const QString &jsno, const QDateTime &start, const QDateTime &end)
{
    run(TechRecordsQuery(jsno, start, end));
}

TechRecord TechRecordModel::read(const RowStatement &q) const { return ReadTechRecord(q); }

QVariant TechRecordModel::cell(const TechRecord &r, int column, int role) const
{
    // The colour applies to every column of an on-account row. Other rows return an empty variant,
    // so they keep the view's default colour.
    if (role == Qt::ForegroundRole)
        return r.onAccount ? QVariant(QColor(255, 0, 0)) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case ColId: return r.id;
    case ColPlate: return r.plate;
    case ColAmount: return QStringLiteral("￥") + r.amount.toString();
    case ColTime: return r.time;
    case ColOnAccount: return r.onAccount ? QStringLiteral("是") : QStringLiteral("否");
    case ColName: return r.name;
    case ColJsno: return r.jsno;
    case ColKeyid: return r.keyid;
    default: return QVariant();
    }
}
