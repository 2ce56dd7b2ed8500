/*
 * Gives the fuzz targets three shared checks. shown() escapes a text for failure reports.
 * databaseBreach() runs a fixed sequence of SQL checks (totals, duplicate open visits, plates,
 * service amounts, line copies) and returns a message for the first one broken. snapshot() folds
 * the counts and sums of every writable table into one string, so a refused entry can be checked
 * by comparing the string before and after it.
 */
#pragma once
// The rules the stored data keeps whatever is typed, shared by the fuzz
// tests under tests/fuzz and the libFuzzer targets here: open-visit totals
// against their lines, plates of 0 to 200, technician amounts of whole yuan
// up to 99,999, each line with its copy.

#include <QString>
#include <QStringList>

#include "data/money.h"
#include "data/query.h"
#include "frontdesk/entry_ops.h"

namespace fuzz {

// A text as ASCII that shows every character: "12.\u0000\u4e2d".
inline QString shown(const QString &s)
{
    QString out;
    out.reserve(s.size() + 16);
    for (const QChar c : s) {
        const uint u = c.unicode();
        if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u >= 0x20 && u < 0x7f)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar(u'0'));
    }
    // The count is in UTF-16 units, the same units the escapes use.
    return QStringLiteral("\"%1\" (%2 characters)").arg(out).arg(s.size());
}

// Open-visit totals, plates, technician amounts and line copies as the
// program keeps them; an empty text when all hold, else the first breach.
inline QString databaseBreach()
{
    {
        // A visit's lines are its flag-0 detail lines plus the merged lines whose hztail is its
        // key; coalesce makes a visit with no lines sum to 0. A total of 15.50 with a 3.00 line
        // and a 12.50 merged line passes.
        Query q(QStringLiteral(
            "select l.ID, l.cardno, l.libmoney, "
            "(select coalesce(sum(domoney),0) from tbl_detail d where d.keyid=l.ID and d.flag=0) "
            "+ (select coalesce(sum(domoney),0) from tbl_detail_hz h where h.hztail=l.ID) as lines "
            "from tbl_lib l where l.libflag=0"));
        while (q.next())
            if (q.money(QStringLiteral("libmoney")) != q.money(QStringLiteral("lines")))
                return QStringLiteral("open visit %1 (plate %2) totals %3 but its lines sum to %4")
                    .arg(q.integer(QStringLiteral("ID")))
                    .arg(q.text(QStringLiteral("cardno")), q.money(QStringLiteral("libmoney")).plain(),
                         q.money(QStringLiteral("lines")).plain());
    }
    {
        // Grouping by plate and section allows the same plate to be open once in each section.
        Query q(QStringLiteral("select cardno, sex from tbl_lib where libflag=0 group by cardno, sex "
                               "having count(*) > 1"));
        if (q.first())
            return QStringLiteral("plate %1 has two open visits").arg(q.text(QStringLiteral("cardno")));
    }
    for (const char *table : {"tbl_lib", "tbl_detail", "tbl_detail_back", "tbl_lib_js", "tbl_detail_hz"}) {
        Query q(QStringLiteral("select distinct cardno from %1").arg(QLatin1String(table)));
        while (q.next()) {
            const QVariant v = q.value(QStringLiteral("cardno"));
            const QString plate = v.toString();
            // A null cardno converts to an empty string, so it is caught separately; any other
            // plate must read back unchanged through ParsePlate.
            if (v.isNull() || ParsePlate(plate) != plate)
                return QStringLiteral("%1 holds plate %2").arg(QLatin1String(table), shown(plate));
        }
    }
    {
        // Service amounts must be non-null whole numbers from 0 to 99999; 30.5 fails on the round
        // test.
        Query q(QStringLiteral("select domoney from tbl_lib_js where domoney is null or domoney < 0 "
                               "or domoney > 99999 or domoney <> round(domoney)"));
        if (q.first())
            return QStringLiteral("a service is recorded at %1").arg(q.value(QStringLiteral("domoney")).toString());
    }
    {
        // coalesce turns a null technician into '' so that rows without one compare equal on both
        // sides of except.
        const QString cols = QStringLiteral("keyid, cardno, coalesce(jsno,''), dotail, domoney, dotime");
        // Both tests are needed, because except compares distinct rows: an extra duplicate row
        // shows only in diff, and a changed value shows only in odd.
        Query q(QStringLiteral("select (select count(*) from tbl_detail) - (select count(*) from tbl_detail_back) "
                               "as diff, (select count(*) from (select %1 from tbl_detail except select %1 "
                               "from tbl_detail_back) as a) + (select count(*) from (select %1 from tbl_detail_back "
                               "except select %1 from tbl_detail) as b) as odd")
                    .arg(cols));
        q.first();
        if (q.integer(QStringLiteral("diff")) != 0 || q.integer(QStringLiteral("odd")) != 0)
            return QStringLiteral("tbl_detail and tbl_detail_back differ (%1 rows, %2 lines)")
                .arg(q.integer(QStringLiteral("diff")))
                .arg(q.integer(QStringLiteral("odd")));
    }
    return QString();
}

// Everything an entry or a merge can write, as one comparable text.
inline QString snapshot()
{
    QStringList out;
    // Sums are included because a change of flag or amount, such as a libflag moving from 0 to 8,
    // leaves the row count unchanged.
    for (const char *sql : {"select count(*)||'/'||coalesce(sum(libmoney),0)||'/'||coalesce(sum(libflag),0) from tbl_lib",
                            "select count(*)||'/'||coalesce(sum(flag),0) from tbl_detail",
                            "select count(*) from tbl_detail_back",
                            "select count(*)||'/'||coalesce(sum(hztail),0) from tbl_detail_hz",
                            "select count(*)||'/'||coalesce(sum(flag),0) from tbl_lib_js",
                            "select coalesce(sum(mycount),0) from tbl_mycount",
                            "select count(*) from tbl_output",
                            "select coalesce(sum(inikc),0) from tbl_param"})
        {
        Query q(QString::fromUtf8(sql));
        // A query that returns no row adds an empty part, so the positions of the parts stay
        // aligned.
        out << (q.first() ? q.at(0).toString() : QString());
    }
    // Cards are listed one by one in ID order, so a change to any single card's balance, state or
    // name shows.
    Query cards(QStringLiteral("select cardno||'/'||cardmoney||'/'||cardstate||'/'||coalesce(havename,'')||'/'||"
                               "coalesce(havemobile,'') as card from tbl_card order by ID"));
    QStringList all;
    while (cards.next())
        all << cards.text(QStringLiteral("card"));
    out << all.join(u';');
    return out.join(u'|');
}

}  // namespace fuzz
