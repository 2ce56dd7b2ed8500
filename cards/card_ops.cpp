/*
 * Reads and changes membership cards in tbl_card, and lists them with their payment records from
 * tbl_Cardlib. topUp and reportLost check their input first. They then open a transaction, take
 * the card with holdCard to learn its state before the change, update it, and write the ledger row
 * through cardlog::record before committing. ListReader walks the cards in key order and follows
 * each card with its payments, given either by a per-card statement or from the map that readAhead
 * fills from the whole payment table. packStamp and stampText keep payment times as numbers until
 * cellText turns an entry into the texts of a row.
 */
#include "cards/card_ops.h"

#include "cards/cardlog_ops.h"
#include "data/dialect.h"
#include "data/query.h"
#include "data/settings.h"

namespace cards {

bool isValid(const QString &cardNo)
{
    // Any row with the number and cardstate 0 counts, so among several cards of one number a
    // single valid one is enough.
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p and cardstate=0"));
    q.bind(QStringLiteral(":p"), cardNo);
    return q.first();
}

std::optional<Card> find(const QString &cardNo)
{
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p"));
    q.bind(QStringLiteral(":p"), cardNo);
    // Only the first row returned is read, and no order is asked for, so among several cards of
    // one number the database decides which one comes back.
    if (!q.first())
        return std::nullopt;
    Card c;
    c.cardno = q.text(QStringLiteral("cardno"));
    c.name = q.text(QStringLiteral("havename"));
    c.mobile = q.text(QStringLiteral("havemobile"));
    // A NULL balance leaves money empty rather than zero.
    if (!q.isNull(QStringLiteral("Cardmoney")))
        c.money = q.money(QStringLiteral("Cardmoney"));
    c.state = int(q.integer(QStringLiteral("cardstate")));
    return c;
}

bool isCardNo(const QString &no)
{
    const QString t = no.trimmed();
    // Blanks around the number are dropped, but a sign, a blank inside or any other character
    // fails either the length or the digit check.
    if (t.size() != station().CardNoLength)
        return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool isTopUpAmount(Money amount)
{
    // Whole yuan means a fen count divisible by 100: 12.50 yuan is 1250 fen, and 1250 % 100 is 50,
    // so it is refused; 0 passes, so a top-up can set a balance to zero.
    return amount.fen() % 100 == 0 && amount >= Money() && amount <= Money::yuan(MaxTopUpYuan);
}

namespace {

// The card CARDNO as it stands, taken for the transaction (the first of
// several of that number): its balance (nothing when NULL) and state.
struct Held {
    std::optional<Money> balance;
    int state = 0;
};
std::optional<Held> holdCard(const QString &cardNo)
{
    // dialect::forUpdate() adds the database's clause for holding the selected rows for the
    // transaction, so the balance read here is the one the following update replaces; order by ID
    // makes the first row the one with the lowest key.
    Query q(QStringLiteral("select cardmoney,cardstate from tbl_card where cardno=:p order by ID") +
            dialect::forUpdate());
    q.bind(QStringLiteral(":p"), cardNo);
    if (!q.first())
        return std::nullopt;
    Held h;
    if (!q.isNull(QStringLiteral("cardmoney")))
        h.balance = q.money(QStringLiteral("cardmoney"));
    h.state = int(q.integer(QStringLiteral("cardstate")));
    return h;
}

}  // namespace

Outcome topUp(const QString &cardNo, Money amount, const QString &name, const QString &mobile)
{
    if (!isCardNo(cardNo))
        return Outcome::BadCardNo;
    if (!isTopUpAmount(amount))
        return Outcome::BadAmount;
    const QString no = cardNo.trimmed();
    const bool haveName = !name.trimmed().isEmpty();
    const bool haveMobile = !mobile.trimmed().isEmpty();
    QString sql;
    // Four statements cover the combinations of a given name and mobile, so an empty field keeps
    // its stored value; all three values are bound whichever statement was chosen.
    if (haveName && haveMobile)
        sql = QStringLiteral("update tbl_card set cardmoney=:p1 ,havename=:p2,havemobile=:p3 where cardno=:p");
    else if (haveName)
        sql = QStringLiteral("update tbl_card set cardmoney=:p1 ,havename=:p2 where cardno=:p");
    else if (haveMobile)
        sql = QStringLiteral("update tbl_card set cardmoney=:p1 ,havemobile=:p3 where cardno=:p");
    else
        sql = QStringLiteral("update tbl_card set cardmoney=:p1  where cardno=:p");
    Transaction tx;
    // The balance the top-up replaces goes into the ledger with it.
    const std::optional<Held> card = holdCard(no);
    // Returning here leaves tx uncommitted, as every early return after it does.
    if (!card)
        return Outcome::NoSuchCard;
    Query q(sql);
    q.bind(QStringLiteral(":p1"), amount)
        .bind(QStringLiteral(":p2"), name.trimmed())
        .bind(QStringLiteral(":p3"), mobile.trimmed())
        .bind(QStringLiteral(":p"), no)
        .exec();
    // The update covers every card of that number; zero rows means none matched when it ran.
    if (q.rowsAffected() == 0)
        return Outcome::NoSuchCard;
    // The typed amount is both the ledger amount and the balance after, since the update replaced
    // the balance with it; before is the first card's old balance, empty when it was NULL.
    cardlog::record(no, cardlog::TopUp, amount, card->balance, amount);
    tx.commit();
    return Outcome::Done;
}

Outcome reportLost(const QString &cardNo)
{
    if (!isCardNo(cardNo))
        return Outcome::BadCardNo;
    const QString no = cardNo.trimmed();
    Transaction tx;
    const std::optional<Held> card = holdCard(no);
    if (!card)
        return Outcome::NoSuchCard;
    // The update runs even for a card already lost and writes the same state again; only the
    // ledger row depends on the earlier state.
    Query q(QStringLiteral("update tbl_card set cardstate=1 where cardno=:p"));
    q.bind(QStringLiteral(":p"), no).exec();
    if (q.rowsAffected() == 0)
        return Outcome::NoSuchCard;
    // A card reported lost again is not changed by it.
    if (card->state != 1)
        cardlog::record(no, cardlog::Loss, Money(), card->balance, card->balance);
    tx.commit();
    return Outcome::Done;
}

int count()
{
    Query q(QStringLiteral("select count(*) as mynum from tbl_card where havemobile<>:p1"));
    q.bind(QStringLiteral(":p1"), ReservedMobileNo);
    return q.first() ? int(q.integer(QStringLiteral("mynum"))) : 0;
}

qint64 packStamp(QByteArrayView t)
{
    // Each 'd' position must hold a digit and every other position the same character; sizeof
    // counts the closing NUL, so the expected length is 19.
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
    if (t.size() != qsizetype(sizeof kShape) - 1)
        return -1;
    qint64 v = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t.at(i);
        if (kShape[i] != 'd') {
            if (c != kShape[i])
                return -1;
        } else if (c >= '0' && c <= '9') {
            // The 14 digits are appended in order, so the result is at most 99999999999999, well
            // inside qint64; they are not checked as a calendar time, so a month 13 still packs.
            v = v * 10 + (c - '0');
        } else {
            return -1;
        }
    }
    return v;
}

QString stampText(qint64 packed)
{
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
    QString out(qsizetype(sizeof kShape) - 1, u'0');
    // Filling from the last position takes the lowest decimal digit of packed for each 'd', so
    // stampText(packStamp(t)) gives back t for any text packStamp accepts.
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (kShape[i] != 'd') {
            out[i] = QLatin1Char(kShape[i]);
        } else {
            out[i] = QLatin1Char(char('0' + packed % 10));
            packed /= 10;
        }
    }
    return out;
}

QString cellText(const ListEntry &e, int column)
{
    switch (column) {
    // A payment row reuses the card columns: the id column shows " -", the card number column the
    // plate, the name column the item, the mobile column the amount, and the balance column the
    // time, which stays as text when it did not pack.
    case ColId: return e.payment ? QStringLiteral(" -") : QString::number(e.id);
    case ColCardNo: return e.payment ? QStringLiteral("   号牌 ") + e.no : e.no;
    case ColName: return e.name;
    case ColMobile: return e.payment ? QStringLiteral("￥") + e.money.toString() : e.text;
    case ColMoney:
        if (!e.payment)
            return QStringLiteral("￥") + e.money.toString();
        return e.stamp >= 0 ? stampText(e.stamp) : e.text;
    case ColMarker: return e.payment ? QStringLiteral("1") : QStringLiteral("0");
    default: return QString();
    }
}

namespace {
enum CardColumn { CId, CNo, CName, CMobile, CMoney };
enum PaymentColumn { PPlate, PItem, PAmount, PTime, PCard };

// A stored amount of the list to the nearest fen; NULL stops the load like
// a failed statement.
Money amountAt(const RowStatement &q, int column)
{
    // The throw makes a NULL balance end ListReader::next, and so listRows, in the same way as a
    // refused statement.
    if (q.isNull(column))
        throw DbError(QStringLiteral("'' 不是有效的金额"));
    return Money::fromStored(q.real(column));
}
}  // namespace

// The statements name the columns they read, in the order of the enums above.
// Cards and payments come in the order of their keys: SQLite's own order,
// which it reads without a sort (the table, or the index on card, is in key
// order); PostgreSQL stores a changed row anew and returns rows in no order
// unless asked.
ListReader::ListReader(bool allCards, const QString &cardNo, bool withPayments)
    : m_cards(allCards ? QStringLiteral("Select ID,Cardno,HaveName,HaveMobile,CardMoney from tbl_card where havemobile<>:p1 order by ID")
                       : QStringLiteral("Select ID,Cardno,HaveName,HaveMobile,CardMoney from tbl_card where cardno=:p1 order by ID"))
    , m_withPayments(withPayments)
{
    // allCards binds the reserved mobile so the house cards are left out, otherwise :p1 is the
    // card number; without payments m_ahead.done is set at once, so readAhead returns false from
    // the start and next() never touches a payment statement.
    m_cards.bind(":p1", allCards ? ReservedMobileNo : cardNo);
    // One prepared statement for the payments, run again for every card.
    if (withPayments)
        m_payments = std::make_unique<RowStatement>(
            QStringLiteral("Select Cardno,dotail,domoney,dotime from tbl_Cardlib where card=:p order by ID"));
    else
        m_ahead.done = true;
}

ListReader::~ListReader() = default;

bool ListReader::readAhead(int rows)
{
    // done covers both a list without payments and a payment table read to its end.
    if (m_ahead.done)
        return false;
    // The table-wide statement is prepared on the first call only and stays open between slices,
    // so each call continues where the last one stopped.
    if (!m_ahead.all)
        m_ahead.all = std::make_unique<RowStatement>(
            QStringLiteral("Select Cardno,dotail,domoney,dotime,card from tbl_Cardlib order by ID"));
    RowStatement &q = *m_ahead.all;
    for (int i = 0; i < rows; ++i) {
        // At the end both payment statements are released; from here next() takes every remaining
        // payment from byCard, including the rest of a card it was partway through.
        if (!q.next()) {
            m_ahead.done = true;
            m_ahead.all.reset();
            m_payments.reset();  // the rest comes from what was read
            return false;
        }
        const QByteArrayView card = q.utf8(PCard);
        const std::string_view key(card.data(), std::size_t(card.size()));
        // A visit's payments stand together in the table.
        if (!m_ahead.last || m_ahead.last->first != key) {
            auto it = m_ahead.byCard.find(key);
            if (it == m_ahead.byCard.end())
                it = m_ahead.byCard.emplace(std::string(key), std::vector<Payment>()).first;
            m_ahead.last = &*it;
        }
        m_ahead.last->second.push_back(payment(q));
    }
    return true;
}

ListReader::Payment ListReader::payment(const RowStatement &q)
{
    Payment p;
    p.plate = m_texts.text(q.utf8(PPlate));
    p.item = m_texts.text(q.utf8(PItem));
    // A NULL amount is only marked here, and give() throws when that payment is handed out, so
    // reading ahead does not stop on it.
    p.noAmount = q.isNull(PAmount);
    p.money = Money::fromStored(q.real(PAmount));
    // A time not in the fixed shape keeps its text in time, and stamp stays -1.
    p.stamp = packStamp(q.utf8(PTime));
    if (p.stamp < 0)
        p.time = q.text(PTime);
    return p;
}

void ListReader::give(const Payment &p, ListEntry *out)
{
    if (p.noAmount)
        throw DbError(QStringLiteral("'' 不是有效的金额"));
    out->payment = true;
    out->id = 0;
    out->no = p.plate;
    out->name = p.item;
    out->money = p.money;
    out->text = p.time;
    out->stamp = p.stamp;
}

bool ListReader::next(ListEntry *out)
{
    if (m_inPayments) {
        if (m_ahead.done) {
            const auto it = m_ahead.byCard.find(std::string_view(m_card.constData(), std::size_t(m_card.size())));
            // m_given counts what this card has given from either source, and both sources read in
            // ID order, so when readAhead finishes partway through a card the list goes on from
            // byCard at the next payment of that card, with no repeats or gaps.
            if (it != m_ahead.byCard.end() && m_given < it->second.size()) {
                give(it->second[m_given++], out);
                return true;
            }
        } else if (m_payments->next()) {
            // Counted here too, so that a switch to byCard partway through the card starts after
            // these payments.
            ++m_given;
            give(payment(*m_payments), out);
            return true;
        }
        // This card's payments are used up, so control falls through to the next card.
        m_inPayments = false;
    }
    if (!m_cards.next())
        return false;
    out->payment = false;
    out->stamp = -1;
    out->id = m_cards.integer(CId);
    out->no = m_cards.text(CNo);
    out->name = m_cards.text(CName);
    out->text = m_cards.text(CMobile);
    // amountAt throws on a NULL balance, which ends the list at this card.
    out->money = amountAt(m_cards, CMoney);
    if (m_withPayments) {
        // The number is kept as bytes, the key form byCard is searched with, while this card's
        // payments are given.
        m_card = m_cards.utf8(CNo).toByteArray();
        m_given = 0;
        m_inPayments = true;
        // Until readAhead is through, the per-card statement is run again for this card.
        if (!m_ahead.done)
            m_payments->exec().bind(":p", out->no);
    }
    return true;
}

QList<ListRow> listRows(bool allCards, const QString &cardNo, bool withPayments)
{
    ListReader reader(allCards, cardNo, withPayments);
    QList<ListRow> rows;
    ListEntry e;
    // listRows never calls readAhead, so every card's payments come from the per-card statement.
    while (reader.next(&e)) {
        ListRow r;
        for (int c = 0; c < int(r.size()); ++c)
            r[c] = cellText(e, c);
        rows.append(r);
    }
    return rows;
}

}  // namespace cards
