/*
 * Each builder inserts one row through TestDb::exec with named parameters. Where it returns an id,
 * it reads that id back as max(ID) of the same table, so it relies on no other insert landing
 * between the two statements. Visits go to tbl_lib, own lines to tbl_detail, service records to
 * tbl_lib_js, and lines merged from another visit to tbl_detail_hz. The technician and card
 * builders return nothing. field reads one column back by ID, failOn installs a refusal through
 * TestDb::refuse, and closeModals shuts any modal a test left open.
 */
#pragma once
// Small builders of open visits, lines, service records, technicians and
// cards for the bill tests, written straight into the test database.

#include <QApplication>
#include <QDialog>
#include <QString>

#include "data/dberror.h"
#include "tests/support/testdb.h"

namespace fx {

// sex picks the section: the tests pass 1 for the women's section and 0 for the men's. money is
// stored as the visit total in libmoney and is not derived from any lines.
inline qint64 visit(const QString &plate, int sex, double money, int libflag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,sex,libflag,libmoney) values(:p1,:p2,:p3,:p4)"),
                 {{":p1", plate}, {":p2", sex}, {":p3", libflag}, {":p4", money}});
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_lib")).toLongLong();
}

// visitId goes into keyid and ties the line to its visit. A non-empty jsno makes it a technician's
// line. flag 0 is what the totals test counts as an open line.
inline qint64 line(qint64 visitId, const QString &plate, const QString &item, double amount,
                   const QString &jsno = QString(), const QString &time = QStringLiteral("2024-05-01 10:00:00"),
                   int flag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_detail(keyid,cardno,jsno,dotail,domoney,dotime,flag) "
                                "values(:p1,:p2,:p3,:p4,:p5,:p6,:p7)"),
                 {{":p1", visitId}, {":p2", plate}, {":p3", jsno}, {":p4", item}, {":p5", amount}, {":p6", time},
                  {":p7", flag}});
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_detail")).toLongLong();
}

// The time and the day stamp are fixed, so two records of one visit differ only by technician,
// amount and flag.
inline qint64 service(qint64 visitId, const QString &plate, const QString &jsno, double amount, int flag = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime,flagdata,flag) "
                                "values(:p1,:p2,:p3,:p4,'2024-05-01 10:05:00','20240501',:p5)"),
                 {{":p1", visitId}, {":p2", plate}, {":p3", jsno}, {":p4", amount}, {":p5", flag}});
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_lib_js")).toLongLong();
}

inline void technician(const QString &jsno, const QString &name)
{
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname) values(:p1,:p2)"), {{":p1", jsno}, {":p2", name}});
}

inline void card(const QString &no, double money, int state = 0)
{
    TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values(:p1,:p2,:p3)"),
                 {{":p1", no}, {":p2", money}, {":p3", state}});
}

// A line merged into ABSORBING from the visit SOURCE of SOURCEPLATE.
inline qint64 merged(qint64 absorbing, qint64 source, const QString &sourcePlate, const QString &item, double amount,
                     const QString &jsno = QString(), const QString &time = QStringLiteral("2024-05-01 09:00:00"))
{
    // keyid keeps the source visit, while hztail names the absorbing visit whose bill now lists
    // the line; flag is written as 1 for every merged line.
    TestDb::exec(QStringLiteral("insert into tbl_detail_hz(keyid,cardno,jsno,dotail,domoney,dotime,flag,hztail) "
                                "values(:p1,:p2,:p3,:p4,:p5,:p6,1,:p7)"),
                 {{":p1", source}, {":p2", sourcePlate}, {":p3", jsno}, {":p4", item}, {":p5", amount},
                  {":p6", time}, {":p7", absorbing}});
    return TestDb::scalar(QStringLiteral("select max(ID) from tbl_detail_hz")).toLongLong();
}

inline QVariant field(const QString &table, const QString &col, qint64 id)
{
    // col and table are pasted into the SQL text by arg; only the id is bound as a parameter.
    return TestDb::scalar(QStringLiteral("select %1 from %2 where ID=:p1").arg(col, table), {{":p1", id}});
}

// Makes a statement on TABLE fail from here on (the disk "fills up"), or
// only a row change for which WHEN holds.
inline void failOn(const QString &table, const QString &event, const QString &when = QString())
{
    // The refusal is named from table and event, e.g. fail_tbl_detail_delete for
    // failOn("tbl_detail", "delete"), and it reports a disk I/O error.
    TestDb::refuse(QStringLiteral("fail_%1_%2").arg(table, event), table, event, QStringLiteral("disk I/O error"),
                   when);
}

inline void closeModals()
{
    // Closing one modal can expose another, so the loop runs until none is active.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

}  // namespace fx
