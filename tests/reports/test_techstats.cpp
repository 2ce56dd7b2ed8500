// Technician pay statistics (技 师 薪 酬 统 计).
#include <QtTest>

#include "data/clock.h"
#include "data/settings.h"
#include "reports/frmsearchjs.h"
#include "reports/platechange.h"
#include "reports/techrecordmodel.h"
#include "reports/techstats_ops.h"
#include "tests/reports/fixture.h"
#include "ui/msgbox.h"

namespace {

// Keeps the keys that fill() creates, so that tests can compare rows against them.
struct Records {
    qint64 open = 0;      // open visit of plate 5, men
    qint64 closed = 0;    // settled visit of plate 2, women
    qint64 hung = 0;      // visit on account, plate 9
    // rec1 is 60 on 10 May and rec2 is 40 on 11 May 23:59:59. rec3 is 30 on 12 May, outside kEnd.
    // recHung is 20 on the hung visit, and other is technician 08's 50.
    qint64 rec1 = 0, rec2 = 0, rec3 = 0, recHung = 0, other = 0;
};

// Technician 07 works on three visits on 10 and 11 May; one of them is on
// account. Technician 08 has one record.
Records fill()
{
    Records r;
    fx::technician("07", "小李");
    fx::technician("08", "小王");
    // The last argument, 65, is the visit's total: the bath line of 5 plus the service line of 60.
    // After rec1 is deleted, 5 is left.
    r.open = fx::visit("5", 0, "2024-05-10 09:00:00", 0, 65);
    fx::line(r.open, "5", "浴资", 5, "2024-05-10 09:00:00");
    fx::line(r.open, "5", "服务费", 60, "2024-05-10 10:00:00", 0, "07");
    r.rec1 = fx::service(r.open, "5", "07", 60, "2024-05-10 10:00:00");
    r.closed = fx::visit("2", 1, "2024-05-10 09:30:00", 0, 45);
    fx::line(r.closed, "2", "浴资", 5, "2024-05-10 09:30:00");
    fx::line(r.closed, "2", "服务费", 40, "2024-05-11 23:59:59", 0, "07");
    r.rec2 = fx::service(r.closed, "2", "07", 40, "2024-05-11 23:59:59");
    // The visit is settled after rec2, just past midnight.
    fx::settle(r.closed, "2024-05-12 00:10:00");
    r.rec3 = fx::service(r.open, "5", "07", 30, "2024-05-12 00:00:00");  // the day after
    r.hung = fx::visit("9", 0, "2024-05-10 11:00:00", 0, 25);
    r.recHung = fx::service(r.hung, "9", "07", 20, "2024-05-10 12:00:00");
    // The visit is hung after recHung, so that record counts as on account.
    fx::hang(r.hung);
    r.other = fx::service(r.open, "5", "08", 50, "2024-05-10 13:00:00");
    return r;
}

const QDateTime kStart(QDate(2024, 5, 10), QTime(0, 0, 0));
// The period covers 10 and 11 May. rec3, at 12 May 00:00:00, falls one second after it.
const QDateTime kEnd(QDate(2024, 5, 11), QTime(23, 59, 59));

// Only the dates are set. The pickers supply the times, and the end picker gives 23:59:59.
void setPeriod(TFrmSearchJS &w, const QDate &from, const QDate &to)
{
    w.DateTimePicker1->setDate(from);
    w.DateTimePicker2->setDate(to);
}

}  // namespace

class TestTechStats : public QObject {
    Q_OBJECT

private slots:
    // Pinned to 11 May, so the default period is 11 May 00:00:00 to 23:59:59.
    void init() { Clock::pin(QDateTime(QDate(2024, 5, 11), QTime(18, 0, 0))); }
    void cleanup()
    {
        Clock::unpin();
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }

    void recordsOfTheTechnicianAndPeriodByPlate()
    {
        TestDb t;
        const Records r = fill();
        TechRecordModel m;
        // Three records match: rec2 on plate 2, rec1 on plate 5 and recHung on plate 9. other
        // belongs to 08, and rec3 lies past kEnd.
        m.load("07", kStart, kEnd);
        // Reads all rows, not only the first chunk.
        m.fetchAll();
        QCOMPARE(m.rowCount(), 3);
        // by plate: 2, 5, 9
        QCOMPARE(m.row(0).id, QString::number(r.rec2));
        QCOMPARE(m.row(1).id, QString::number(r.rec1));
        QCOMPARE(m.row(2).id, QString::number(r.recHung));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColPlate), Qt::DisplayRole).toString(), QStringLiteral("2"));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColAmount), Qt::DisplayRole).toString(), QStringLiteral("￥40.00"));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColTime), Qt::DisplayRole).toString(),
                 QStringLiteral("2024-05-11 23:59:59"));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColName), Qt::DisplayRole).toString(), QStringLiteral("小李"));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColJsno), Qt::DisplayRole).toString(), QStringLiteral("07"));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColKeyid), Qt::DisplayRole).toString(), QString::number(r.closed));
    }

    // Records of one plate stand in the order of their times, and of one
    // time in the order they were written, also after their visits were
    // settled (PostgreSQL stores a changed row anew and would return the
    // records of a plate in any order).
    void recordsOfAPlateInTheirOrder()
    {
        TestDb t;
        fx::technician("07", "小李");
        const qint64 first = fx::visit("5", 0, "2024-05-10 09:00:00");
        const qint64 a = fx::service(first, "5", "07", 10, "2024-05-10 09:30:00");
        const qint64 b = fx::service(first, "5", "07", 20, "2024-05-10 11:00:00");
        const qint64 c = fx::service(first, "5", "07", 30, "2024-05-10 11:00:00");
        fx::settle(first, "2024-05-10 12:00:00");
        const qint64 second = fx::visit("5", 0, "2024-05-10 13:00:00");
        const qint64 d = fx::service(second, "5", "07", 40, "2024-05-10 13:10:00");
        // reported late, for the time it was done
        const qint64 e = fx::service(first, "5", "07", 50, "2024-05-10 10:00:00");
        fx::settle(second, "2024-05-10 14:00:00");
        const qint64 f = fx::service(fx::visit("12", 1, "2024-05-10 07:50:00"), "12", "07", 60, "2024-05-10 08:00:00");
        const qint64 g = fx::service(fx::visit("10", 0, "2024-05-10 07:55:00"), "10", "07", 70, "2024-05-10 08:00:00");
        TechRecordModel m;
        m.load("07", kStart, kEnd);
        m.fetchAll();
        QStringList ids;
        for (int i = 0; i < m.rowCount(); ++i)
            ids << m.row(i).id;
        // plates as texts: "10" before "12" before "5"
        const QList<qint64> expected{g, f, a, e, b, c, d};
        QStringList want;
        for (qint64 id : expected)
            want << QString::number(id);
        QCOMPARE(ids, want);
    }

    void onAccountRecordIsRedAndLeftOutOfThePayButInTheDays()
    {
        TestDb t;
        fill();
        TechRecordModel m;
        m.load("07", kStart, kEnd);
        // Row 2 is recHung on plate 9, and row 0 is rec2.
        QCOMPARE(m.data(m.index(2, TechRecordModel::ColOnAccount), Qt::DisplayRole).toString(), QStringLiteral("是"));
        QCOMPARE(m.data(m.index(0, TechRecordModel::ColOnAccount), Qt::DisplayRole).toString(), QStringLiteral("否"));
        for (int c = 0; c < m.columnCount(); ++c) {
            QCOMPARE(m.data(m.index(2, c), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
            QVERIFY(!m.data(m.index(0, c), Qt::ForegroundRole).isValid());
        }
        // Pay counts 60 + 40 = 100 and leaves out the 20 on account.
        QCOMPARE(TechnicianTurnover("07", kStart, kEnd), Money::yuan(100));

        const QList<DayTotal> days = TechnicianDays("07", kStart, kEnd);
        QCOMPARE(days.size(), 2);
        QCOMPARE(days.at(0).day, QDate(2024, 5, 10));
        QCOMPARE(days.at(0).amount, Money::yuan(80));  // 60 + 20 on account
        // On 11 May only rec2's 40 remains.
        QCOMPARE(days.at(1).amount, Money::yuan(40));
    }

    // A long record list reads a screen at once and more only when it is
    // scrolled to its end.
    void windowReadsAScreenAtATime()
    {
        TestDb t;
        fx::technician("07", "小李");
        {
            Transaction tx;
            const qint64 v = fx::visit("5", 0, "2024-05-10 09:00:00");
            // 600 records of 10 each make 6000, and at the default 60 % the pay is 3600.00. That
            // figure is already shown when only one chunk is loaded.
            for (int i = 0; i < 600; ++i)
                fx::service(v, "5", "07", 10, "2024-05-10 10:00:00");
            tx.commit();
        }
        TFrmSearchJS w;
        w.resize(1024, 768);
        w.show();
        w.Edit2->setText(QStringLiteral("07"));
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 10));
        w.BitBtn1Click();
        QCOMPARE(w.records()->rowCount(), TechRecordModel::kChunk);
        QCOMPARE(w.Label5->text(), QStringLiteral("3600.00 元"));
        w.ListView1->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(w.records()->rowCount(), TechRecordModel::kChunk);
        w.ListView1->scrollToBottom();
        QTRY_COMPARE(w.records()->rowCount(), 600);
    }

    void windowShowsPayAndDays()
    {
        TestDb t;
        fill();
        TFrmSearchJS w;
        QCOMPARE(w.caption(), QStringLiteral("技 师 薪 酬 统 计"));
        w.show();
        // The default percentage is 60. Before any query, Label5 shows the amount without the
        // unit.
        QCOMPARE(w.Edit1->text(), QStringLiteral("60"));
        QCOMPARE(w.Label5->text(), QStringLiteral("0.00"));
        QCOMPARE(w.DateTimePicker1->dateTime(), QDateTime(QDate(2024, 5, 11), QTime(0, 0, 0)));
        QCOMPARE(w.DateTimePicker2->dateTime(), QDateTime(QDate(2024, 5, 11), QTime(23, 59, 59)));
        for (int c : {0, 6, 7})
            QVERIFY(w.ListView1->isColumnHidden(c));

        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 12));
        // Setting the date alone moves the end to the last second of that day.
        QCOMPARE(w.DateTimePicker2->dateTime(), QDateTime(QDate(2024, 5, 12), QTime(23, 59, 59)));
        w.Edit2->setText("07");
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        // Over 10–12 May, rec3 joins rec1, rec2 and recHung.
        QCOMPARE(w.records()->rowCount(), 4);
        QCOMPARE(w.Label5->text(), QStringLiteral("78.00 元"));  // (60 + 40 + 30) x 60%
        QCOMPARE(w.ListView2->topLevelItemCount(), 3);
        QCOMPARE(w.ListView2->topLevelItem(0)->text(0), QStringLiteral("2024-05-10"));
        QCOMPARE(w.ListView2->topLevelItem(0)->text(1), QStringLiteral("￥80.00"));
        QCOMPARE(w.ListView2->topLevelItem(2)->text(1), QStringLiteral("￥30.00"));
        // The daily rows are 80, 40 and 30, and the total of the days includes the 20 on account.
        QCOMPARE(w.Label11->text(), QStringLiteral("150.00 元"));
    }

    void dailyRows_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<int>("records");
        QTest::newRow("one day") << QDate(2024, 5, 11) << QDate(2024, 5, 11) << QStringList{"￥40.00"} << 1;
        // 9 May has no records but still gets a row with ￥0.00. 10 May holds rec1 and recHung.
        QTest::newRow("day without records") << QDate(2024, 5, 9) << QDate(2024, 5, 10)
                                             << QStringList{"￥0.00", "￥80.00"} << 2;
        // When the end lies before the start, there are no days and no records.
        QTest::newRow("end before start") << QDate(2024, 5, 11) << QDate(2024, 5, 10) << QStringList{} << 0;
    }
    void dailyRows()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, days);
        QFETCH(int, records);
        TestDb t;
        fill();
        TFrmSearchJS w;
        w.show();
        setPeriod(w, from, to);
        w.Edit2->setText("07");
        w.BitBtn1Click();
        QStringList shown;
        for (int i = 0; i < w.ListView2->topLevelItemCount(); ++i)
            shown << w.ListView2->topLevelItem(i)->text(1);
        QCOMPARE(shown, days);
        QCOMPARE(w.records()->rowCount(), records);
    }

    void percentage_data()
    {
        QTest::addColumn<QString>("percentage");
        QTest::addColumn<QString>("pay");
        // The turnover over 10–11 May is 100 yuan, so the pay in yuan equals the percentage.
        QTest::newRow("0") << "0" << "0.00 元";
        QTest::newRow("100") << "100" << "100.00 元";
        QTest::newRow("60") << "60" << "60.00 元";
        QTest::newRow("33") << "33" << "33.00 元";
    }
    void percentage()
    {
        QFETCH(QString, percentage);
        QFETCH(QString, pay);
        TestDb t;
        fill();
        TFrmSearchJS w;
        w.show();
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 11));
        w.Edit2->setText("07");
        w.Edit1->setText(percentage);
        w.BitBtn1Click();
        QCOMPARE(w.Label5->text(), pay);
    }

    void percentageNotAWholeNumberWarnsAndKeepsTheLists_data()
    {
        QTest::addColumn<QString>("percentage");
        QTest::newRow("letters") << "abc";
        QTest::newRow("fraction") << "12.5";
        QTest::newRow("empty") << "";
    }
    void percentageNotAWholeNumberWarnsAndKeepsTheLists()
    {
        QFETCH(QString, percentage);
        TestDb t;
        fill();
        Msg::ScriptedAnswerer ans;
        TFrmSearchJS w;
        w.show();
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 11));
        w.Edit2->setText("07");
        w.BitBtn1Click();
        // This first query succeeds: three records, a pay of 60.00 and two days totalling 120.
        QCOMPARE(w.records()->rowCount(), 3);

        w.Edit2->setText("08");
        w.Edit1->setText(percentage);
        // A percentage that is not a whole number only brings up the warning. The records, pay and
        // days from the query for 07 stay, although the number field now holds 08.
        w.BitBtn1Click();
        QCOMPARE(ans.boxes().size(), 1);
        QCOMPARE(ans.boxes().first().text, QStringLiteral("比例【") + percentage + QStringLiteral("】不是有效的整数!"));
        QCOMPARE(ans.boxes().first().title, QStringLiteral("系统提示"));
        QCOMPARE(ans.boxes().first().flags, 48);
        QCOMPARE(w.records()->rowCount(), 3);
        QCOMPARE(w.Label5->text(), QStringLiteral("60.00 元"));
        QCOMPARE(w.ListView2->topLevelItemCount(), 2);
        QCOMPARE(w.Label11->text(), QStringLiteral("120.00 元"));
    }

    void enterInTheNumberFieldQueries()
    {
        TestDb t;
        fill();
        TFrmSearchJS w;
        w.show();
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 10));
        // Return in an empty number field runs no query.
        QTest::keyClick(w.Edit2, Qt::Key_Return);  // empty: nothing
        QCOMPARE(w.ListView2->topLevelItemCount(), 0);
        QTest::keyClicks(w.Edit2, "07");
        QTest::keyClick(w.Edit2, Qt::Key_Return);
        // 10 May alone holds rec1 and recHung, on one day.
        QCOMPARE(w.records()->rowCount(), 2);
        QCOMPARE(w.ListView2->topLevelItemCount(), 1);
    }

    void emptyNumberFromTheButtonGivesEmptyLists()
    {
        TestDb t;
        fill();
        TFrmSearchJS w;
        w.show();
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 11));
        w.BitBtn1Click();
        QCOMPARE(w.records()->rowCount(), 0);
        QCOMPARE(w.Label5->text(), QStringLiteral("0.00 元"));
        // With an empty number nothing matches, yet every day of the period still gets a row.
        QCOMPARE(w.ListView2->topLevelItemCount(), 2);
        QCOMPARE(w.ListView2->topLevelItem(1)->text(1), QStringLiteral("￥0.00"));
    }

    void popupOnlyWithManagement_data()
    {
        QTest::addColumn<int>("manage");
        QTest::addColumn<int>("policy");
        // The record list gets a custom context menu only when IfManage is set.
        QTest::newRow("off") << 0 << int(Qt::NoContextMenu);
        QTest::newRow("on") << 1 << int(Qt::CustomContextMenu);
    }
    void popupOnlyWithManagement()
    {
        QFETCH(int, manage);
        QFETCH(int, policy);
        TestDb t;
        StationSettings s;
        s.IfManage = manage;
        setStation(s);
        TFrmSearchJS w;
        w.show();
        QCOMPARE(int(w.ListView1->contextMenuPolicy()), policy);
        QCOMPARE(w.N1->text(), QStringLiteral("删除"));
        QCOMPARE(w.N2->text(), QStringLiteral("修改"));
    }

    void deleteRunsTheProcedureAndRefreshesOnlyTheRecords()
    {
        TestDb t;
        const Records r = fill();
        Msg::ScriptedAnswerer ans;
        TFrmSearchJS w;
        w.show();
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 11));
        w.Edit2->setText("07");
        w.BitBtn1Click();
        // Rows are ordered by plate 2, 5, 9, so row 1 is rec1.
        w.ListView1->setCurrentIndex(w.records()->index(1, 1));  // rec1 on the open visit 5
        QCOMPARE(w.records()->row(1).id, QString::number(r.rec1));

        // Answering No to the confirmation leaves the record in place.
        ans.answers = {Msg::No};
        w.N1Click();
        QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("ID=%1").arg(r.rec1)), 1);
        QCOMPARE(w.records()->rowCount(), 3);

        ans.clear();
        // With the scripted answers cleared, the delete goes through and shows a confirmation box
        // and a result box.
        w.N1Click();
        QCOMPARE(ans.boxes().size(), 2);
        QCOMPARE(ans.boxes().at(0).text, QStringLiteral("确定要删除编号为【%1】的记录吗,\n此操作会将所有关联数据一并删除？").arg(r.rec1));
        QCOMPARE(ans.boxes().at(0).flags, 36);
        QCOMPARE(ans.boxes().at(1).text, QStringLiteral("编号为【%1】成功删除？").arg(r.rec1));
        QCOMPARE(ans.boxes().at(1).title, QStringLiteral("系统提示"));
        QCOMPARE(ans.boxes().at(1).flags, 64);
        QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("ID=%1").arg(r.rec1)), 0);
        // the service line it wrote goes with it, the visit's total drops
        QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and jsno='07'").arg(r.open)), 0);
        // The visit's total drops from 65 by the deleted 60, leaving 5.
        QCOMPARE(TestDb::scalar("select libmoney from tbl_lib where id=:p1", {{":p1", r.open}}).toDouble(), 5.0);

        QCOMPARE(w.records()->rowCount(), 2);
        // What remains is rec2's 40 at 60 %, which is 24. recHung is on account and is not
        // counted.
        QCOMPARE(w.Label5->text(), QStringLiteral("24.00 元"));
        // the daily list keeps its figures until the next query
        QCOMPARE(w.ListView2->topLevelItem(0)->text(1), QStringLiteral("￥80.00"));
        QCOMPARE(w.Label11->text(), QStringLiteral("120.00 元"));
    }

    void deleteKeepsTheVisitTotalOnTheFen_data()
    {
        QTest::addColumn<QList<double>>("items");
        QTest::addColumn<double>("service");
        QTest::addColumn<qint64>("left");  // fen
        QTest::addColumn<QString>("caption");
        // 6.6 + 128 is charged; deleting the 128 leaves 6.6, which is 660 fen. 0.1 + 0.2 + 58.8
        // less 58.8 leaves 0.3, which is 30 fen.
        QTest::newRow("6.6 and 报账 128") << QList<double>{6.6} << 128.0 << qint64(660) << "￥6.6 元";
        QTest::newRow("0.1, 0.2 and 报账 58.8") << QList<double>{0.1, 0.2} << 58.8 << qint64(30) << "￥0.3 元";
    }
    void deleteKeepsTheVisitTotalOnTheFen()
    {
        QFETCH(QList<double>, items);
        QFETCH(double, service);
        QFETCH(qint64, left);
        QFETCH(QString, caption);
        TestDb t;
        fx::technician("07", "小李");
        // plate 12: the items charged, then the technician's service reported
        const qint64 v = fx::visit("12", 0, "2024-05-11 09:00:00");
        for (double item : items) {
            fx::line(v, "12", "茶", item, "2024-05-11 09:05:00");
            fx::charge(v, item);
        }
        fx::line(v, "12", "服务费", service, "2024-05-11 10:00:00", 0, "07");
        const qint64 rec = fx::service(v, "12", "07", service, "2024-05-11 10:00:00");
        fx::charge(v, service);

        Msg::ScriptedAnswerer ans;
        TFrmSearchJS w;
        w.show();
        w.Edit2->setText("07");
        w.BitBtn1Click();
        QCOMPARE(w.records()->rowCount(), 1);
        w.ListView1->setCurrentIndex(w.records()->index(0, 1));
        w.N1Click();
        QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("ID=%1").arg(rec)), 0);
        QCOMPARE(w.records()->rowCount(), 0);

        // exactly the double nearest to the amount left, not what the
        // difference of two doubles gives
        const double stored = TestDb::scalar("select libmoney from tbl_lib where id=:p1", {{":p1", v}}).toDouble();
        QCOMPARE(QString::number(stored, 'g', 17), QString::number(Money::fromFen(left).toStored(), 'g', 17));
        {
            Query q(QStringLiteral("select libmoney from tbl_lib where id=:p1"));
            q.bind(QStringLiteral(":p1"), v);
            QVERIFY(q.first());
            QCOMPARE(q.money(QStringLiteral("libmoney")), Money::fromFen(left));
            // The caption with "￥" and " 元" stripped, such as "6.6", must equal the plain form of
            // the amount.
            QCOMPARE(q.money(QStringLiteral("libmoney")).plain(), caption.mid(1).chopped(2));
        }
        // The dialog must show the same amount, read from the stored total.
        const auto dlg = PlateChangeFor(nullptr, v);
        QVERIFY(dlg);
        QCOMPARE(dlg->Label7->text(), caption);
    }

    void totalsOfTenthsShowOnTheFen()
    {
        TestDb t;
        fx::technician("07", "小李");
        const qint64 v = fx::visit("3", 1, "2024-05-11 09:00:00");
        fx::service(v, "3", "07", 0.1, "2024-05-11 10:00:00");
        fx::service(v, "3", "07", 0.2, "2024-05-11 11:00:00");
        // Two tenths add up to exactly 30 fen. At 100 % the pay and the daily figure are both
        // 0.30.
        QCOMPARE(TechnicianTurnover("07", kStart, kEnd), Money::fromFen(30));
        TFrmSearchJS w;
        w.show();
        w.Edit2->setText("07");
        w.Edit1->setText("100");
        w.BitBtn1Click();
        QCOMPARE(w.Label5->text(), QStringLiteral("0.30 元"));
        QCOMPARE(w.ListView2->topLevelItem(0)->text(1), QStringLiteral("￥0.30"));
        QCOMPARE(w.Label11->text(), QStringLiteral("0.30 元"));
    }

    void payIsRoundedToTheFen_data()
    {
        QTest::addColumn<qint64>("turnover");  // fen
        QTest::addColumn<int>("percentage");
        QTest::addColumn<qint64>("pay");
        QTest::newRow("exact") << qint64(13000) << 60 << qint64(7800);
        // 5 fen at 50 % is 2.5, which rounds up to 3. 1 fen at 33 % is 0.33, which rounds down to
        // 0.
        QTest::newRow("half a fen up") << qint64(5) << 50 << qint64(3);
        QTest::newRow("below half down") << qint64(1) << 33 << qint64(0);
        QTest::newRow("a third") << qint64(10000) << 33 << qint64(3300);
        // -5 fen at 50 % is -2.5, which rounds away from zero to -3.
        QTest::newRow("negative half away from zero") << qint64(-5) << 50 << qint64(-3);
    }
    void payIsRoundedToTheFen()
    {
        QFETCH(qint64, turnover);
        QFETCH(int, percentage);
        QFETCH(qint64, pay);
        QCOMPARE(TechnicianPay(Money::fromFen(turnover), percentage), Money::fromFen(pay));
    }

    void deleteWithoutSelectionDoesNothing()
    {
        TestDb t;
        fill();
        Msg::ScriptedAnswerer ans;
        TFrmSearchJS w;
        w.show();
        // With no query run and no row selected, neither menu action shows a box.
        w.N1Click();
        w.N2Click();
        QCOMPARE(ans.boxes().size(), 0);
    }

    void changeOffersTheOpenVisitOfTheRecord()
    {
        TestDb t;
        const Records r = fill();
        const auto dlg = PlateChangeFor(nullptr, r.open);
        QVERIFY(dlg);
        // Section 0 of the visit maps to Men. Label7 and Edit3 show its total of 65.
        QCOMPARE(dlg->visit, (VisitRef{Section::Men, QStringLiteral("5"), r.open}));
        QCOMPARE(dlg->Label6->text(), QStringLiteral("5"));
        QCOMPARE(dlg->Label7->text(), QStringLiteral("￥65 元"));
        QCOMPARE(dlg->Edit3->text(), QStringLiteral("￥65 元"));
        QVERIFY(dlg->Edit2->text().isEmpty());

        // as the dialog saves it
        dlg->Edit2->setText("15");
        Msg::ScriptedAnswerer ans;
        dlg->btnsaveClick();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Saving the new plate writes it into the visit's cardno.
        QCOMPARE(TestDb::scalar("select cardno from tbl_lib where id=:p1", {{":p1", r.open}}).toString(),
                 QStringLiteral("15"));
    }

    void changeOfAClosedVisitWarnsAndOpensNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("settled") << 0;
        // Row 0 is rec2 on the settled visit of plate 2, and row 2 is recHung on the visit of
        // plate 9, which is on account.
        QTest::newRow("on account") << 2;
    }
    void changeOfAClosedVisitWarnsAndOpensNothing()
    {
        QFETCH(int, row);
        TestDb t;
        fill();
        StationSettings s;
        s.IfManage = 1;
        setStation(s);
        Msg::ScriptedAnswerer ans;
        TFrmSearchJS w;
        w.show();
        setPeriod(w, QDate(2024, 5, 10), QDate(2024, 5, 11));
        w.Edit2->setText("07");
        w.BitBtn1Click();
        w.ListView1->setCurrentIndex(w.records()->index(row, 1));
        w.N2Click();  // returns at once: no dialog
        QCOMPARE(ans.boxes().size(), 1);
        QCOMPARE(ans.boxes().first().text, closedVisitWarning());
        QCOMPARE(ans.boxes().first().title, QStringLiteral("系统提示"));
        QCOMPARE(ans.boxes().first().flags, 48);
        // The warning leaves the record list as it was.
        QCOMPARE(w.records()->rowCount(), 3);
    }
};

QTEST_MAIN(TestTechStats)
#include "test_techstats.moc"
