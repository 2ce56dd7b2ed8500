/*
 * Reads the stock-kept items (tbl_param rows with ifkc=1) and their issues for the stock-out
 * report. A caller lists codes with LoadStockItems, turns a code into a name or a key, and steps
 * the statement from StockIssuesQuery, reading each row with ReadStockIssue. The issued and
 * received totals take the key from StockItemId and share one helper that binds the key and the
 * period. Each function opens its own Query, so nothing is kept between calls.
 */
#include "reports/stockout_ops.h"

#include "data/format.h"
#include "data/query.h"

// In the order the items were created: SQLite's table order, which
// PostgreSQL keeps only when asked (a sale rewrites an item's row there).
QStringList LoadStockItems()
{
    QStringList out;
    Query q(QStringLiteral("Select * from tbl_param where ifkc=1 order by ID"));
    while (q.next())
        out << q.text(QStringLiteral("ParamNo"));
    return out;
}

QString StockItemName(const QString &code)
{
    Query q(QStringLiteral("Select * from tbl_param where ifkc=1 and paramno=:p"));
    q.bind(QStringLiteral(":p"), code);
    // An item that exists but is not stock-kept also gives an empty name, because of the ifkc=1
    // filter.
    return q.first() ? q.text(QStringLiteral("paramname")) : QString();
}

qint64 StockItemId(const QString &code)
{
    // Without the ifkc filter, this finds the key of any item, so the totals can be asked for
    // items that are not stock-kept.
    Query q(QStringLiteral("Select * from tbl_param where  paramno=:p"));
    q.bind(QStringLiteral(":p"), code);
    // The 0 returned for an unknown code is what the totals then bind as ParamID.
    return q.first() ? q.integer(QStringLiteral("ID")) : 0;
}

QStringList StockIssueCaptions()
{
    return {QStringLiteral("编号"),     QStringLiteral("商品代码"), QStringLiteral("商品名称"),
            QStringLiteral("当前库存"), QStringLiteral("出库数量"), QStringLiteral("出库时间"),
            QStringLiteral("盘点库存")};
}

// The issues by time and key: the order of the indexes SQLite walks (item
// by code, its issues by time), without a sort; PostgreSQL has to be told.
std::unique_ptr<Query> StockIssuesQuery(const QString &code, const QDateTime &start, const QDateTime &end)
{
    // The inner join with ifkc=1 gives no rows for an item that is not stock-kept. Both ends of
    // the period are included by between.
    auto q = std::make_unique<Query>(QStringLiteral(
        "Select tbl_output.*,tbl_param.inikc,tbl_param.paramno,tbl_param.paramname,"
        "tbl_param.pandiankc from tbl_output inner join tbl_param  on "
        "tbl_output.paramid=tbl_param.id  where tbl_param.ifkc=1 and tbl_param.paramno=:p1 and "
        "tbl_output.OutputsTime between :p2 and :p3 order by tbl_param.ID,tbl_output.OutputsTime,tbl_output.ID"));
    q->bind(QStringLiteral(":p1"), code)
        .bind(QStringLiteral(":p2"), fmt::stamp(start))
        .bind(QStringLiteral(":p3"), fmt::stamp(end));
    return q;
}

StockIssue ReadStockIssue(const Query &q)
{
    StockIssue s;
    // Only tbl_output.* brings an ID column (tbl_param's id is not selected), so this is the
    // issue's key, not the item's.
    s.id = q.text(QStringLiteral("ID"));
    s.code = q.text(QStringLiteral("paramno"));
    s.name = q.text(QStringLiteral("paramname"));
    s.stock = q.text(QStringLiteral("inikc"));
    s.issued = q.text(QStringLiteral("Outputs"));
    s.time = q.text(QStringLiteral("Outputstime"));
    s.counted = q.text(QStringLiteral("pandiankc"));
    return s;
}

namespace {
// The statement must name its parameters :p1 to :p3 and its sum mycount.
QString sumText(Query &q, qint64 itemId, const QDateTime &start, const QDateTime &end)
{
    q.bind(QStringLiteral(":p1"), itemId)
        .bind(QStringLiteral(":p2"), fmt::stamp(start))
        .bind(QStringLiteral(":p3"), fmt::stamp(end));
    // A sum over no rows is NULL in SQL, so a period without issues or receipts reads as "0"
    // rather than as an empty text.
    if (!q.first() || q.isNull(QStringLiteral("mycount")))
        return QStringLiteral("0");
    return q.text(QStringLiteral("mycount"));
}
}  // namespace

QString IssuedTotal(qint64 itemId, const QDateTime &start, const QDateTime &end)
{
    Query q(QStringLiteral("Select sum(Outputs) as mycount from tbl_output where ParamID=:p1 and OutputsTime between :p2 and :p3"));
    return sumText(q, itemId, start, end);
}

QString ReceivedTotal(qint64 itemId, const QDateTime &start, const QDateTime &end)
{
    Query q(QStringLiteral("Select sum(inputs) as mycount from tbl_input where ParamID=:p1 and inputsTime between :p2 and :p3"));
    return sumText(q, itemId, start, end);
}
