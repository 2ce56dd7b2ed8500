#include "reports/consumption_ops.h"

#include <QColor>

#include "data/format.h"

ConsumptionModel::ConsumptionModel(QObject *parent)
    : StatementModel<ConsumptionLine>({QStringLiteral("编号"), QStringLiteral("号码牌"), QStringLiteral("金额"),
                                       QStringLiteral("项目"), QStringLiteral("时间"), QStringLiteral("是否挂账"),
                                       QStringLiteral("技师姓名"), QStringLiteral("技师编号"),
                                       QStringLiteral("流水账号")},
                                      parent)
{
}

void ConsumptionModel::load(const QDateTime &start, const QDateTime &end)
{
    auto q = std::make_unique<Query>(QStringLiteral(
        "Select tbl_detail.*,tbl_js.jsname,tbl_lib.sex from  (tbl_detail  left join tbl_js  on "
        "tbl_detail.jsno=tbl_js.jsno)   inner join tbl_lib  on tbl_detail.keyid=tbl_lib.id  where "
        "tbl_detail.dotime between :p3 and :p4 order by tbl_lib.id,tbl_lib.sex ,tbl_detail.cardno,"
        "tbl_detail.keyid desc "));
    q->bind(QStringLiteral(":p3"), fmt::stamp(start)).bind(QStringLiteral(":p4"), fmt::stamp(end));
    run(std::move(q));
}

QColor ConsumptionModel::colourOf(const QString &sex, bool onAccount)
{
    if (sex == QLatin1String("1"))
        return onAccount ? QColor(255, 255, 0) : QColor(255, 0, 0);
    if (sex == QLatin1String("0"))
        return onAccount ? QColor(0, 255, 255) : QColor(0, 255, 0);
    return QColor();
}

ConsumptionLine ConsumptionModel::read(const Query &q) const
{
    ConsumptionLine r;
    r.id = q.integer(QStringLiteral("ID"));
    r.plate = q.text(QStringLiteral("cardno"));
    r.amount = q.money(QStringLiteral("domoney"));
    r.item = q.text(QStringLiteral("dotail"));
    r.time = q.text(QStringLiteral("dotime"));
    r.onAccount = q.integer(QStringLiteral("flag")) == 8;
    r.name = q.text(QStringLiteral("jsname"));
    r.jsno = q.text(QStringLiteral("jsno"));
    r.keyid = q.integer(QStringLiteral("keyid"));
    r.sex = q.text(QStringLiteral("sex"));
    return r;
}

QVariant ConsumptionModel::cell(const ConsumptionLine &r, int column, int role) const
{
    if (role == Qt::ForegroundRole) {
        const QColor c = colourOf(r.sex, r.onAccount);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    if (role == SexRole)
        return r.sex;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case ColId: return QString::number(r.id);
    case ColPlate: return r.plate;
    case ColAmount: return QStringLiteral("￥") + r.amount.toString();
    case ColItem: return r.item;
    case ColTime: return r.time;
    case ColOnAccount: return r.onAccount ? QStringLiteral("是") : QStringLiteral("否");
    case ColName: return r.name;
    case ColJsno: return r.jsno;
    case ColKeyid: return QString::number(r.keyid);
    default: return QVariant();
    }
}

Money ConsumptionTurnover(const QDateTime &start, const QDateTime &end)
{
    Query q(QStringLiteral("Select sum(domoney) as summoney from tbl_detail where  dotime between :p2 and :p3 and flag<>8"));
    q.bind(QStringLiteral(":p2"), fmt::stamp(start)).bind(QStringLiteral(":p3"), fmt::stamp(end));
    return q.first() ? q.money(QStringLiteral("summoney")) : Money();
}

QString CustomerCount(int sex, const QDate &start, const QDate &end)
{
    Query q(sex == 1
                ? QStringLiteral("Select sum(mycount) as mycount from tbl_mycount where sex=1 and mydate between :p1 and :p2")
                : QStringLiteral("Select sum(mycount) as mycount from tbl_mycount where sex=0 and mydate between :p1 and :p2"));
    q.bind(QStringLiteral(":p1"), fmt::day(start)).bind(QStringLiteral(":p2"), fmt::day(end));
    return q.first() ? q.text(QStringLiteral("mycount")) : QString();
}

void DeleteVisit(qint64 lineId, qint64 keyid, const QString &jsno)
{
    Transaction tx;
    Query q1(QStringLiteral("Delete from tbl_detail where id=:p1"));
    q1.bind(QStringLiteral(":p1"), lineId).exec();
    Query q2(QStringLiteral("Delete from tbl_lib where id=:p1"));
    q2.bind(QStringLiteral(":p1"), keyid).exec();
    Query q3(QStringLiteral("Delete from tbl_detail where keyid=:p1"));
    q3.bind(QStringLiteral(":p1"), keyid).exec();
    Query q4(QStringLiteral("Delete from tbl_detail_back where keyid=:p1"));
    q4.bind(QStringLiteral(":p1"), keyid).exec();
    if (!jsno.isEmpty()) {
        Query q5(QStringLiteral("Delete from tbl_lib_js where KEYID=:p1 and jsno=:p2"));
        q5.bind(QStringLiteral(":p1"), keyid).bind(QStringLiteral(":p2"), jsno).exec();
    } else {
        Query q5(QStringLiteral("Delete from tbl_lib_js where KEYID=:p1 "));
        q5.bind(QStringLiteral(":p1"), keyid).exec();
    }
    Query q6(QStringLiteral("Delete from tbl_detail_hz where KEYID=:p1"));
    q6.bind(QStringLiteral(":p1"), keyid).exec();
    tx.commit();
}

std::optional<Money> BillTotal(qint64 keyid)
{
    Query q(QStringLiteral("Select sum(domoney) as billmoney from tbl_detail where keyid=:p1"));
    q.bind(QStringLiteral(":p1"), keyid);
    if (!q.first() || q.isNull(QStringLiteral("billmoney")))
        return std::nullopt;
    return q.money(QStringLiteral("billmoney"));
}
