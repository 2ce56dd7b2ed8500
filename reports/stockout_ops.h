#pragma once
// Stock-out report: the issues of one stock-kept item in a period with the
// item's stock figures, and the totals issued and received.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "data/query.h"

// Codes of the stock-kept items, in the order stored.
QStringList LoadStockItems();

// Name of the stock-kept item CODE; empty when there is none.
QString StockItemName(const QString &code);

// Key of the item CODE (stock-kept or not); 0 when there is none.
qint64 StockItemId(const QString &code);

// The columns of the issue list: "编号", "商品代码", "商品名称", "当前库存",
// "出库数量", "出库时间", "盘点库存".
QStringList StockIssueCaptions();

// One issue, every field as stored.
struct StockIssue {
    QString id;
    QString code;    // paramno
    QString name;    // paramname
    QString stock;   // inikc, current stock
    QString issued;  // Outputs
    QString time;    // OutputsTime
    QString counted; // pandiankc, count at the last stocktaking
};

// The statement of the issues of the stock-kept item CODE from START to
// END, in the order stored; read each row with ReadStockIssue.
std::unique_ptr<Query> StockIssuesQuery(const QString &code, const QDateTime &start, const QDateTime &end);
StockIssue ReadStockIssue(const Query &q);

// Quantity of item ITEMID issued / received from START to END as the sum
// reads as text; "0" when nothing was.
QString IssuedTotal(qint64 itemId, const QDateTime &start, const QDateTime &end);
QString ReceivedTotal(qint64 itemId, const QDateTime &start, const QDateTime &end);
