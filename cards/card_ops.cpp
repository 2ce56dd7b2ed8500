#include "cards/card_ops.h"

#include <QSqlRecord>

#include "data/database.h"
#include "data/query.h"
#include "data/settings.h"

namespace cards {

namespace {

// A stored amount for the "0.00" display, taken to the nearest fen; one
// that is not a number (NULL) stops the load like a failed statement.
Money amountOf(const QVariant &v)
{
    bool ok = false;
    const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' 不是有效的金额").arg(v.toString()));
    return Money::fromStored(d);
}

// Positions of the fields that "Select * from TABLE" returns, looked up
// once per load rather than by name on each of thousands of rows.
class Columns {
public:
    explicit Columns(const QString &table) : m_table(table), m_record(db::connection().record(table)) {}
    int operator[](const QString &field) const
    {
        const int i = m_record.indexOf(field);  // case-insensitive
        if (i < 0)
            throw DbError(QStringLiteral("no field %1 in %2").arg(field, m_table));
        return i;
    }

private:
    QString m_table;
    QSqlRecord m_record;
};

}  // namespace

bool isValid(const QString &cardNo)
{
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p and cardstate=0"));
    q.bind(QStringLiteral(":p"), cardNo);
    return q.first();
}

std::optional<Card> find(const QString &cardNo)
{
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p"));
    q.bind(QStringLiteral(":p"), cardNo);
    if (!q.first())
        return std::nullopt;
    Card c;
    c.cardno = q.text(QStringLiteral("cardno"));
    c.name = q.text(QStringLiteral("havename"));
    c.mobile = q.text(QStringLiteral("havemobile"));
    if (!q.isNull(QStringLiteral("Cardmoney")))
        c.money = q.money(QStringLiteral("Cardmoney"));
    c.state = int(q.integer(QStringLiteral("cardstate")));
    return c;
}

bool isCardNo(const QString &no)
{
    const QString t = no.trimmed();
    if (t.size() != station().CardNoLength)
        return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isTopUpAmount(Money amount)
{
    return amount.fen() % 100 == 0 && amount >= Money() && amount <= Money::yuan(MaxTopUpYuan);
}

Outcome topUp(const QString &cardNo, Money amount, const QString &name, const QString &mobile)
{
    if (!isCardNo(cardNo))
        return Outcome::BadCardNo;
    if (!isTopUpAmount(amount))
        return Outcome::BadAmount;
    const bool haveName = !name.trimmed().isEmpty();
    const bool haveMobile = !mobile.trimmed().isEmpty();
    QString sql;
    if (haveName && haveMobile)
        sql = QStringLiteral("update tbl_card set cardmoney=:p1 ,havename=:p2,havemobile=:p3 where cardno=:p");
    else if (haveName)
        sql = QStringLiteral("update tbl_card set cardmoney=:p1 ,havename=:p2 where cardno=:p");
    else if (haveMobile)
        sql = QStringLiteral("update tbl_card set cardmoney=:p1 ,havemobile=:p3 where cardno=:p");
    else
        sql = QStringLiteral("update tbl_card set cardmoney=:p1  where cardno=:p");
    Query q(sql);
    q.bind(QStringLiteral(":p1"), amount)
        .bind(QStringLiteral(":p2"), name.trimmed())
        .bind(QStringLiteral(":p3"), mobile.trimmed())
        .bind(QStringLiteral(":p"), cardNo.trimmed())
        .exec();
    return q.rowsAffected() > 0 ? Outcome::Done : Outcome::NoSuchCard;
}

Outcome reportLost(const QString &cardNo)
{
    if (!isCardNo(cardNo))
        return Outcome::BadCardNo;
    Query q(QStringLiteral("update tbl_card set cardstate=1 where cardno=:p"));
    q.bind(QStringLiteral(":p"), cardNo.trimmed()).exec();
    return q.rowsAffected() > 0 ? Outcome::Done : Outcome::NoSuchCard;
}

int count()
{
    Query q(QStringLiteral("select count(*) as mynum from tbl_card where havemobile<>:p1"));
    q.bind(QStringLiteral(":p1"), ReservedMobileNo);
    return q.first() ? int(q.integer(QStringLiteral("mynum"))) : 0;
}

QString cellText(const ListEntry &e, int column)
{
    switch (column) {
    case ColId: return e.payment ? QStringLiteral(" -") : QString::number(e.id);
    case ColCardNo: return e.payment ? QStringLiteral("   号牌 ") + e.no : e.no;
    case ColName: return e.name;
    case ColMobile: return e.payment ? QStringLiteral("￥") + e.money.toString() : e.text;
    case ColMoney: return e.payment ? e.text : QStringLiteral("￥") + e.money.toString();
    case ColMarker: return e.payment ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();
    }
}

ListReader::ListReader(bool allCards, const QString &cardNo, bool withPayments)
    : m_cards(allCards ? QStringLiteral("Select * from tbl_card where havemobile<>:p1")
                       : QStringLiteral("Select * from tbl_card where cardno=:p1"))
{
    m_cards.bind(QStringLiteral(":p1"), allCards ? ReservedMobileNo : cardNo);
    const Columns card(QStringLiteral("tbl_card"));
    m_cId = card[QStringLiteral("ID")];
    m_cNo = card[QStringLiteral("Cardno")];
    m_cName = card[QStringLiteral("HaveName")];
    m_cMobile = card[QStringLiteral("HaveMobile")];
    m_cMoney = card[QStringLiteral("CardMoney")];
    // One prepared statement for the payments, run again for every card;
    // it reads the four columns the list shows, in this order.
    if (withPayments)
        m_payments = std::make_unique<Query>(
            QStringLiteral("Select Cardno,dotail,domoney,dotime from tbl_Cardlib where card=:p"));
}

ListReader::~ListReader() = default;

bool ListReader::next(ListEntry *out)
{
    if (m_inPayments) {
        if (m_payments->next()) {
            out->payment = true;
            out->id = 0;
            out->no = m_payments->at(0).toString();
            out->name = m_payments->at(1).toString();
            out->money = amountOf(m_payments->at(2));
            out->text = m_payments->at(3).toString();
            return true;
        }
        m_inPayments = false;
    }
    if (!m_cards.next())
        return false;
    out->payment = false;
    out->id = m_cards.at(m_cId).toLongLong();
    out->no = m_cards.at(m_cNo).toString();
    out->name = m_cards.at(m_cName).toString();
    out->text = m_cards.at(m_cMobile).toString();
    out->money = amountOf(m_cards.at(m_cMoney));
    if (m_payments) {
        m_payments->bind(QStringLiteral(":p"), out->no).exec();
        m_inPayments = true;
    }
    return true;
}

QList<ListRow> listRows(bool allCards, const QString &cardNo, bool withPayments)
{
    ListReader reader(allCards, cardNo, withPayments);
    QList<ListRow> rows;
    ListEntry e;
    while (reader.next(&e)) {
        ListRow r;
        for (int c = 0; c < int(r.size()); ++c)
            r[c] = cellText(e, c);
        rows.append(r);
    }
    return rows;
}

}  // namespace cards
