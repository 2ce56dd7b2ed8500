/*
 * Reads and closes open visits at the till. closeVisit serves both CloseVisit (cash) and
 * PayByCard. It locks the visit, checks that it is still the one the cashier saw, and closes the
 * visit row, its service records and its lines with a closing time. PayByCard works in one
 * transaction in this order: lock the visit, total the open bill, debit the card conditionally,
 * copy the lines into payment records, close the visit, then write the card ledger.
 */
#include "billing/settlement_ops.h"

#include "cards/card_ops.h"
#include "cards/cardlog_ops.h"
#include "data/clock.h"
#include "data/desklog.h"
#include "data/format.h"
#include "data/query.h"
#include "frontdesk/lookup_ops.h"

namespace {

// Plates are compared by their number where they are one.
QVariant plateValue(const QString &plate)
{
    // For example " 12 " binds as the integer 12 while "A3" stays text, so cardno is compared
    // numerically where the plate is a number.
    bool ok = false;
    const qint64 n = plate.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(plate);
}

// Why the debit of CARD changed no row.
CardPayment refusalOf(const QString &card)
{
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p"));
    q.bind(QStringLiteral(":p"), card);
    if (!q.first())
        return CardPayment::UnknownCard;
    // This is reached only after the conditional debit changed no row: an existing card with a
    // nonzero state is reported lost, otherwise its balance was short.
    if (q.integer(QStringLiteral("cardstate")) != 0)
        return CardPayment::LostCard;
    return CardPayment::ShortBalance;
}

}  // namespace

QList<VisitLine> LoadVisitLines(const QString &plate, qint64 visitId)
{
    QList<VisitLine> lines;
    Query own(QStringLiteral("Select a.*,b.jsname as jsname from tbl_detail a left join tbl_js b on a.jsno=b.jsno "
                             "where a.cardno=:p1 and a.keyid=:p2 and a.flag=0 order by a.ID"));
    own.bind(QStringLiteral(":p1"), plateValue(plate)).bind(QStringLiteral(":p2"), visitId);
    while (own.next()) {
        lines.append({own.integer(QStringLiteral("ID")), own.text(QStringLiteral("cardno")),
                      own.text(QStringLiteral("dotail")), own.money(QStringLiteral("domoney")),
                      own.text(QStringLiteral("jsname")), own.text(QStringLiteral("dotime")), false});
    }
    // With no visit id there is no key to find merged lines by, so only own lines are returned.
    if (visitId == 0)
        return lines;
    Query merged(QStringLiteral("Select a.*,b.jsname as jsname from tbl_detail_hz a left join tbl_js b on a.jsno=b.jsno "
                                "where a.hztail=:p1 order by a.ID"));
    merged.bind(QStringLiteral(":p1"), visitId);
    while (merged.next()) {
        lines.append({merged.integer(QStringLiteral("ID")), merged.text(QStringLiteral("cardno")),
                      merged.text(QStringLiteral("dotail")), merged.money(QStringLiteral("domoney")),
                      merged.text(QStringLiteral("jsname")), merged.text(QStringLiteral("dotime")), true});
    }
    return lines;
}

namespace {

// Settles the visit the cashier was shown, paid as KIND says (desklog::Cash
// or desklog::Card), and logs it for the desk's shift.
bool closeVisit(const VisitRef &visit, const QString &kind)
{
    const QString &plate = visit.plate;
    const qint64 visitId = visit.id;
    Transaction tx;
    // Only the visit the cashier settles: another desk may have settled it
    // (and the plate may be open again as a new visit) since it was shown.
    const std::optional<OpenVisit> open = LockOpenVisit(visit.section, plate);
    // A missing lock or a different id means the shown visit was settled, merged or moved since;
    // nothing is changed, and VisitNotOpenText is the message for that case.
    if (!open || open->id != visitId)
        return false;
    // Only this update sets gotime, which is how a settled visit differs from one closed by a
    // merge.
    Query lib(QStringLiteral("Update tbl_lib set libflag=1,gotime=:p3 where cardno=:p1 and sex=:p2  and libflag=0"));
    lib.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), visit.section)
        .bind(QStringLiteral(":p3"), fmt::stamp(Clock::now()))
        .exec();
    Query js(QStringLiteral("Update tbl_lib_js set flag=1 where cardno=:p1  and keyid=:p3"));
    js.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p3"), visitId).exec();
    Query detail(QStringLiteral("Update tbl_detail set flag=1 where cardno=:p1  and keyid=:p3"));
    detail.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p3"), visitId).exec();
    // The logged amount is the total read under the lock, not a value the cashier was shown.
    desklog::record(kind, visit.section, plate, open->id, open->total);
    tx.commit();
    return true;
}

}  // namespace

bool CloseVisit(const VisitRef &visit) { return closeVisit(visit, desklog::Cash); }

QString VisitNotOpenText(const VisitRef &visit)
{
    return QStringLiteral("%1 号的这张单已经不在未结账中（可能已在其他收银台结账、合帐或换牌），本次没有结账！")
        .arg(visit.plate);
}

int CardState(const QString &card)
{
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p"));
    q.bind(QStringLiteral(":p"), card);
    // An unknown card reads as state 0, the same value the debit accepts as usable.
    return q.first() ? int(q.integer(QStringLiteral("cardstate"))) : 0;
}

std::optional<Money> CardBalance(const QString &card)
{
    Query q(QStringLiteral("Select * from tbl_card where cardno=:p"));
    q.bind(QStringLiteral(":p"), card);
    if (!q.first())
        return std::nullopt;
    return q.money(QStringLiteral("cardmoney"));
}

std::optional<Money> OpenBillAmount(Section section, const QString &plate)
{
    Query q(QStringLiteral("Select Sum(libmoney) as mymoney from tbl_lib where cardno=:p1 and sex=:p2  and libflag=0"));
    q.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), section);
    // Sum over no rows is NULL, so a plate with no open visit yields nothing rather than zero.
    if (!q.first() || q.isNull(QStringLiteral("mymoney")))
        return std::nullopt;
    return q.money(QStringLiteral("mymoney"));
}

void RecordCardPayment(const VisitRef &visit, const QString &card)
{
    Transaction tx;
    // Only lines still open (flag 0) are copied, so this must run before closeVisit sets them to
    // 1; PayByCard keeps that order.
    Query lines(QStringLiteral("Select * from tbl_detail where keyid=:p3 and  cardno=:p1  and flag=0"));
    lines.bind(QStringLiteral(":p1"), visit.plate).bind(QStringLiteral(":p3"), visit.id);
    while (lines.next()) {
        Query ins(QStringLiteral("insert into tbl_cardlib(cardno,dotail,domoney,flag,dotime,jsno,card)"
                                 "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7)"));
        ins.bind(QStringLiteral(":p1"), lines.value(QStringLiteral("Cardno")))
            .bind(QStringLiteral(":p2"), lines.value(QStringLiteral("dotail")))
            .bind(QStringLiteral(":p3"), lines.money(QStringLiteral("domoney")))
            .bind(QStringLiteral(":p4"), lines.value(QStringLiteral("flag")))
            .bind(QStringLiteral(":p5"), lines.value(QStringLiteral("dotime")))
            .bind(QStringLiteral(":p6"), lines.value(QStringLiteral("jsno")))
            .bind(QStringLiteral(":p7"), card)
            .exec();
    }
    tx.commit();
}

CardPayment PayByCard(const VisitRef &visit, const QString &card)
{
    if (!cards::isCardNo(card))
        return CardPayment::UnknownCard;
    Transaction tx;
    // The visit first, then the card: a desk that settles the same visit at
    // the same moment waits here and then finds it closed.
    const std::optional<OpenVisit> open = LockOpenVisit(visit.section, visit.plate);
    // A visit id of 0 accepts whatever visit is open on the plate. With no open visit at all, the
    // amount check below finds nothing to pay.
    if (open && visit.id != 0 && open->id != visit.id)
        return CardPayment::NotOpen;
    const std::optional<Money> amount = OpenBillAmount(visit.section, visit.plate);
    if (!amount || *amount <= Money())
        return CardPayment::NothingToPay;
    // The debit takes the card only when it is valid and its balance covers
    // the bill; an equal balance is enough.
    Query debit(QStringLiteral("Update tbl_card set cardmoney=round(cardmoney-:p1, 2) "
                               "where cardno=:p2 and cardstate=0 and round(cardmoney, 2) >= :p1"));
    // Both sides are rounded to two places, so a 50.00 balance pays a 50.00 bill and leaves 0.00.
    debit.bind(QStringLiteral(":p1"), *amount).bind(QStringLiteral(":p2"), card).exec();
    if (debit.rowsAffected() == 0)
        return refusalOf(card);
    RecordCardPayment(visit, card);
    // This returns before tx.commit(), together with the debit and payment records made above.
    if (!closeVisit(visit, desklog::Card))
        return CardPayment::NotOpen;
    // The card's ledger: the balance the debit left, and before it.
    const std::optional<Money> after = CardBalance(card);
    // The balance before is rebuilt as the balance after plus the debit; for example, 20.00 left
    // after a 30.00 bill is logged as 50.00 before.
    cardlog::record(card, cardlog::Debit, *amount, after ? std::optional<Money>(*after + *amount) : std::nullopt,
                    after, open ? open->id : visit.id);
    tx.commit();
    return CardPayment::Done;
}
