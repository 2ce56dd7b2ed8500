/*
 * Builds a printable receipt from the database. ReceiptOfVisit reads the settled tbl_lib row, then
 * the visit's own and merged lines, then any card payment. receiptText turns the result into text
 * lines in which a tab separates the left text from the amount; the printer uses that split to set
 * the amount flush right.
 */
#include "billing/receipt_ops.h"

#include "data/format.h"
#include "data/query.h"

std::optional<Receipt> ReceiptOfVisit(qint64 visit)
{
    Query lib(QStringLiteral("select * from tbl_lib where ID=:p1 and libflag=1 and gotime is not null"));
    lib.bind(QStringLiteral(":p1"), visit);
    if (!lib.first())
        return std::nullopt;
    Receipt r;
    r.visit = visit;
    // A stored section code that sectionOfCode does not know yields no receipt rather than a
    // guessed section.
    const std::optional<Section> section = sectionOfCode(lib.integer(QStringLiteral("sex")));
    if (!section)
        return std::nullopt;
    r.section = *section;
    r.plate = lib.text(QStringLiteral("cardno"));
    r.total = lib.money(QStringLiteral("libmoney"));
    // gotime is parsed in this exact format; any other stored format gives an invalid QDateTime,
    // which prints as an empty time.
    r.settled = QDateTime::fromString(lib.text(QStringLiteral("gotime")), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    // Own lines, then the lines merged into the visit.
    for (const bool merged : {false, true}) {
        // The table and key column come only from these fixed literals: own lines hang on keyid in
        // tbl_detail, merged lines on hztail in tbl_detail_hz.
        Query q(QStringLiteral("select a.dotail, a.domoney, b.jsname from %1 a left join tbl_js b "
                               "on a.jsno=b.jsno where a.%2=:p1 order by a.ID")
                    .arg(merged ? QStringLiteral("tbl_detail_hz") : QStringLiteral("tbl_detail"),
                         merged ? QStringLiteral("hztail") : QStringLiteral("keyid")));
        q.bind(QStringLiteral(":p1"), visit);
        while (q.next())
            r.lines.append({q.text(QStringLiteral("dotail")), q.text(QStringLiteral("jsname")),
                            q.money(QStringLiteral("domoney")), merged});
    }

    // A card payment writes one record per own line of the visit, with the
    // line's plate, text and time.
    Query card(QStringLiteral("select c.card from tbl_cardlib c join tbl_detail d on d.keyid=:p1 "
                              "and c.cardno=d.cardno and c.dotail=d.dotail and c.dotime=d.dotime limit 1"));
    // limit 1 takes the card of the first matching record. When nothing matches, the card stays
    // empty, which receiptText prints as cash.
    card.bind(QStringLiteral(":p1"), visit);
    if (card.first())
        r.card = card.text(QStringLiteral("card"));
    return r;
}

QString maskedCardNo(const QString &card)
{
    if (card.size() <= 4)
        return card;
    // For example "12345678" becomes "****5678": size minus four stars, then the last four
    // characters.
    return QString(card.size() - 4, u'*') + card.right(4);
}

QStringList receiptText(const Receipt &r, const QString &house)
{
    QStringList out;
    if (!house.trimmed().isEmpty())
        out << house.trimmed();
    out << QStringLiteral("%1  号码牌：%2").arg(sectionName(r.section), r.plate);
    out << QString();
    for (const ReceiptLine &l : r.lines) {
        QString text = (l.merged ? QStringLiteral("[合帐] ") : QString()) + l.item;
        if (!l.technician.isEmpty())
            text += QStringLiteral("（技师：%1）").arg(l.technician);
        out << text + u'\t' + fmt::money(l.amount);
    }
    out << QString();
    out << QStringLiteral("合计：\t￥%1").arg(fmt::money(r.total));
    if (r.card.isEmpty()) {
        out << QStringLiteral("付款：\t现金");
    } else {
        out << QStringLiteral("付款：\t会员卡 %1").arg(maskedCardNo(r.card));
        if (r.balanceAfter)
            out << QStringLiteral("卡余额：\t￥%1").arg(fmt::money(*r.balanceAfter));
    }
    out << QStringLiteral("结账时间：%1").arg(r.settled.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return out;
}
