/*
 * Test helpers that write rows directly with bound parameters, bypassing the card operations, and
 * read single columns back, so a test can set up any table state, including malformed card
 * numbers, and check results without going through the code under test.
 */
#pragma once
// Cards for the card tests, written straight into tbl_card / tbl_cardlib.

#include <QVariant>

#include "tests/support/testdb.h"

namespace cardfixture {

// State defaults to 0; QVariant arguments let a test store NULL for balance, name or mobile.
inline void addCard(const QString &no, const QVariant &money, const QVariant &name, const QVariant &mobile,
                    int state = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                                "values(:p1,:p2,:p3,:p4,:p5)"),
                 {{QStringLiteral(":p1"), no}, {QStringLiteral(":p2"), money}, {QStringLiteral(":p3"), state},
                  {QStringLiteral(":p4"), name}, {QStringLiteral(":p5"), mobile}});
}

inline void addPayment(const QString &card, const QString &plate, const QString &item, double money,
                       const QString &time)
{
    // The plate goes into the cardno column and the card number into card; jsno is empty and flag
    // 0 on every row.
    TestDb::exec(QStringLiteral("insert into tbl_cardlib(cardno,card,dotail,domoney,dotime,jsno,flag) "
                                "values(:p1,:p2,:p3,:p4,:p5,'',0)"),
                 {{QStringLiteral(":p1"), plate}, {QStringLiteral(":p2"), card}, {QStringLiteral(":p3"), item},
                  {QStringLiteral(":p4"), money}, {QStringLiteral(":p5"), time}});
}

inline QVariant field(const QString &no, const QString &column)
{
    return TestDb::scalar(QStringLiteral("select ") + column + QStringLiteral(" from tbl_card where cardno=:p1"),
                          {{QStringLiteral(":p1"), no}});
}

// Makes every change of tbl_card fail, as a locked or damaged table would.
inline void refuseCardUpdates()
{
    TestDb::refuse(QStringLiteral("refuse_card"), QStringLiteral("tbl_card"), QStringLiteral("update"),
                   QStringLiteral("tbl_card is locked"));
}

}  // namespace cardfixture
