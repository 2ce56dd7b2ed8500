// Stock-out report (商品出库查询).
#include <QtTest>

#include "data/clock.h"
#include "data/settings.h"
#include "reports/frmoutput.h"
#include "reports/stockout_ops.h"
#include "tests/reports/fixture.h"

namespace {

// Selects the item whose code is shown in the combo box and then calls the change handler
// directly, as a user's choice would. A code that is not offered gives findText -1, which leaves
// the combo box with no selection.
void choose(TFrmOutput &w, const QString &code)
{
    w.ComboBox1->setCurrentIndex(w.ComboBox1->findText(code));
    w.ComboBox1Change();
}

}  // namespace

class TestStockOut : public QObject {
    Q_OBJECT

private slots:
    // The clock is pinned to 10 May 18:00, so the default period runs from 9 May 00:00:00 to 10
    // May 23:59:59.
    void init() { Clock::pin(QDateTime(QDate(2024, 5, 10), QTime(18, 0, 0))); }
    // Closes any modal box a test left open, so the next test is not blocked by it.
    void cleanup()
    {
        Clock::unpin();
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }

    void defaultPeriodIsYesterdayAndToday()
    {
        TestDb t;
        fx::item("3", "啤酒", 40, 50);
        // Item 4 is created with the extra 0 argument; it is the item left out of the combo box
        // below.
        fx::item("4", "茶", 10, 10, 0);
        TFrmOutput w;
        QCOMPARE(w.caption(), QStringLiteral("商品出库查询"));
        w.show();
        QCOMPARE(w.dtpbegin->date(), QDate(2024, 5, 9));
        QCOMPARE(w.dtpend->date(), QDate(2024, 5, 10));
        QCOMPARE(w.periodStart(), QDateTime(QDate(2024, 5, 9), QTime(0, 0, 0)));
        QCOMPARE(w.periodEnd(), QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59)));
        QCOMPARE(w.ComboBox1->currentIndex(), -1);
        QVERIFY(!w.ComboBox1->isEditable());
        QVERIFY(w.Edit1->text().isEmpty());
        QVERIFY(w.Label6->text().isEmpty());
        QVERIFY(w.Label7->text().isEmpty());
        QCOMPARE(w.Label4->text(), QStringLiteral("注：红色数据表示商品库存不足"));
        // only stock-kept items are offered
        QCOMPARE(w.ComboBox1->count(), 1);
        QCOMPARE(w.ComboBox1->itemText(0), QStringLiteral("3"));
        choose(w, "3");
        QCOMPARE(w.Edit1->text(), QStringLiteral("啤酒"));
    }

    // The stock-kept items are offered in the order they were created, also
    // after sales lowered their stock (PostgreSQL stores a changed row anew).
    void itemsOfferedInTheirOrder()
    {
        TestDb t;
        fx::item("8", "红牛", 40, 50);
        fx::item("3", "啤酒", 40, 50);
        fx::item("4", "茶", 10, 10, 0);
        fx::item("6", "可乐", 40, 50);
        // Lowers the stock of items 8 and 3 so that their rows are rewritten. The combo box must
        // still list 8, 3 and 6 in the order they were created, with 4 left out.
        TestDb::exec(QStringLiteral("update tbl_param set inikc=inikc-1 where ParamNO in ('8','3')"));
        TFrmOutput w;
        w.show();
        QStringList offered;
        for (int i = 0; i < w.ComboBox1->count(); ++i)
            offered << w.ComboBox1->itemText(i);
        QCOMPARE(offered, (QStringList{"8", "3", "6"}));
    }

    void issuesWithStockOnTheFirstRowAndDittoBelow()
    {
        TestDb t;
        const qint64 beer = fx::item("3", "啤酒", 40, 50);
        const qint64 other = fx::item("6", "可乐", 40, 50);
        // At 8 May 23:59:59 this issue is one second before the period and must not be listed.
        // Issues a, b and c fall inside it, and c sits on the last second.
        const qint64 early = fx::issue(beer, 1, "2024-05-08 23:59:59");
        const qint64 a = fx::issue(beer, 2, "2024-05-09 00:00:00");
        const qint64 b = fx::issue(beer, 1, "2024-05-09 12:00:00");
        const qint64 c = fx::issue(beer, 3, "2024-05-10 23:59:59");
        // Another item's issue is inside the period but must not be listed.
        fx::issue(other, 7, "2024-05-10 10:00:00");
        fx::receipt(beer, 24, "2024-05-09 08:00:00");
        fx::receipt(beer, 12, "2024-05-10 08:00:00");
        // Receipts inside the period add up to 24 + 12 = 36 for Label7. The 100 on 11 May falls
        // after the period.
        fx::receipt(beer, 100, "2024-05-11 08:00:00");
        Q_UNUSED(early);

        TFrmOutput w;
        w.show();
        choose(w, "3");
        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QCOMPARE(w.ListView1->topLevelItemCount(), 3);
        // The first row carries the key, code, name, the stock 40, the quantity, the time and the
        // 50 given to fx::item. Label6 totals the quantities: 2 + 1 + 3 = 6.
        const QStringList first{QString::number(a), "3", "啤酒", "40", "2", "2024-05-09 00:00:00", "50"};
        for (int col = 0; col < first.size(); ++col)
            QCOMPARE(w.ListView1->topLevelItem(0)->text(col), first.at(col));
        for (int row : {1, 2}) {
            QCOMPARE(w.ListView1->topLevelItem(row)->text(3), QStringLiteral("\""));
            QCOMPARE(w.ListView1->topLevelItem(row)->text(6), QStringLiteral("\""));
        }
        QCOMPARE(w.ListView1->topLevelItem(1)->text(0), QString::number(b));
        QCOMPARE(w.ListView1->topLevelItem(2)->text(0), QString::number(c));
        QCOMPARE(w.ListView1->topLevelItem(2)->text(4), QStringLiteral("3"));
        QCOMPARE(w.Label6->text(), QStringLiteral("6"));
        QCOMPARE(w.Label7->text(), QStringLiteral("入库数量：36"));
    }

    // Issues stand in the order of their times, of one time in the order
    // they were written, also when they were written out of that order (a
    // clock set back, here every time) and the database knows its tables
    // (ANALYZE, as a server runs it by itself): PostgreSQL then reads the
    // issues as they lie in the table.
    void issuesInTheOrderOfTheirTimes()
    {
        TestDb t;
        QList<qint64> items;
        // Twenty items, so items.at(2) is item "3" and n % 20 == 2 picks its issues.
        for (int i = 1; i <= 20; ++i)
            items << fx::item(QString::number(i), QStringLiteral("商品%1").arg(i), 40, 50);
        QList<QPair<QString, qint64>> beer;  // time, key of item 3's issues
        {
            Transaction tx;
            for (int n = 0; n < 1200; ++n) {
                // Each run of 40 issues shares one minute, going back from 23:00 to 22:31. Later n
                // gets earlier times, so the issues are written newest first. Item 3 gets two
                // issues per minute.
                const QString at = QDateTime(QDate(2024, 5, 10), QTime(23, 0)).addSecs(-60 * (n / 40)).toString(
                    QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                const qint64 id = fx::issue(items.at(n % 20), 1, at);
                if (n % 20 == 2)
                    beer << qMakePair(at, id);
            }
            tx.commit();
        }
        TestDb::exec(QStringLiteral("analyze"));
        // Sorting the pairs orders them by time and, within one time, by key, which gives the
        // order in which they were written.
        std::sort(beer.begin(), beer.end());
        TFrmOutput w;
        w.show();
        choose(w, "3");
        w.BitBtn1Click();
        // Loads the rest of the issues so that the whole list can be compared, not only the first
        // screen.
        w.fetchAllIssues();
        QStringList ids, want;
        for (int row = 0; row < w.ListView1->topLevelItemCount(); ++row)
            ids << w.ListView1->topLevelItem(row)->text(0);
        for (const auto &issue : beer)
            want << QString::number(issue.second);
        QCOMPARE(ids, want);
    }

    void stockAtTheWarningLevelIsRed_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("red");
        // The first row is red when the stock is at or below UpWarn: 10 and 0 are red, while 11 is
        // not.
        QTest::newRow("at the level") << 10 << true;
        QTest::newRow("below") << 0 << true;
        QTest::newRow("one more") << 11 << false;
    }
    void stockAtTheWarningLevelIsRed()
    {
        QFETCH(int, stock);
        QFETCH(bool, red);
        TestDb t;
        StationSettings s;
        s.UpWarn = 10;
        setStation(s);
        const qint64 beer = fx::item("3", "啤酒", stock, 50);
        fx::issue(beer, 1, "2024-05-10 09:00:00");
        fx::issue(beer, 1, "2024-05-10 10:00:00");
        TFrmOutput w;
        w.show();
        choose(w, "3");
        w.BitBtn1Click();
        QCOMPARE(w.ListView1->topLevelItemCount(), 2);
        for (int col = 0; col < 7; ++col) {
            const QBrush first = w.ListView1->topLevelItem(0)->foreground(col);
            // Every column of the first row must be red or have no colour at all. Rows below never
            // get a colour.
            QCOMPARE(first.style() != Qt::NoBrush && first.color() == QColor(255, 0, 0), red);
            QCOMPARE(w.ListView1->topLevelItem(1)->foreground(col).style(), Qt::NoBrush);
        }
    }

    void emptyPeriodShowsZeroTotals()
    {
        TestDb t;
        const qint64 beer = fx::item("3", "啤酒", 40, 50);
        // This issue on 1 May lies outside the default period of 9–10 May, so both totals show 0.
        fx::issue(beer, 1, "2024-05-01 09:00:00");
        TFrmOutput w;
        w.show();
        choose(w, "3");
        w.BitBtn1Click();
        QCOMPARE(w.ListView1->topLevelItemCount(), 0);
        QCOMPARE(w.Label6->text(), QStringLiteral("0"));
        QCOMPARE(w.Label7->text(), QStringLiteral("入库数量：0"));
    }

    void noItemChosenListsNothing()
    {
        TestDb t;
        const qint64 beer = fx::item("3", "啤酒", 40, 50);
        fx::issue(beer, 1, "2024-05-10 09:00:00");
        TFrmOutput w;
        w.show();
        w.BitBtn1Click();
        QCOMPARE(w.ListView1->topLevelItemCount(), 0);
        QCOMPARE(w.Label6->text(), QStringLiteral("0"));
        // An empty code gives key 0.
        QCOMPARE(StockItemId(QString()), 0);
    }

    // A long report lists a screen of issues at once and the rest as the list
    // is scrolled to its end; the totals are the period's from the start.
    void longReportsListAScreenAtATime()
    {
        TestDb t;
        const qint64 beer = fx::item("3", "啤酒", 5, 50);
        {
            Transaction tx;
            for (int i = 0; i < 300; ++i)
                fx::issue(beer, 1 + i % 3, QStringLiteral("2024-05-10 %1:%2:00").arg(8 + i / 60, 2, 10, QChar(u'0'))
                                               .arg(i % 60, 2, 10, QChar(u'0')));
            tx.commit();
        }
        TFrmOutput w;
        // A fixed window size gives the list a known viewport for the checks on how many rows are
        // loaded.
        w.resize(1024, 768);
        w.show();
        choose(w, "3");
        w.BitBtn1Click();
        QCOMPARE(w.ListView1->topLevelItemCount(), TFrmOutput::kFirstIssues);
        QVERIFY(w.hasPendingIssues());
        QCOMPARE(w.Label6->text(), QStringLiteral("600"));
        // Repainting and processing events alone must not load more rows; only scrolling to the
        // end does.
        w.ListView1->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(w.ListView1->topLevelItemCount(), TFrmOutput::kFirstIssues);
        w.ListView1->scrollToBottom();
        // Rows are loaded through events, so the count is polled until it reaches 300.
        QTRY_COMPARE(w.ListView1->topLevelItemCount(), 300);
        QVERIFY(!w.hasPendingIssues());
        // the stock on the first row only, red at this level
        QCOMPARE(w.ListView1->topLevelItem(0)->text(3), QStringLiteral("5"));
        QCOMPARE(w.ListView1->topLevelItem(0)->foreground(3).color(), QColor(255, 0, 0));
        // These rows come both from the first screen and from rows loaded later, and each shows
        // the ditto mark without colour.
        for (int row : {1, 255, 256, 299}) {
            QCOMPARE(w.ListView1->topLevelItem(row)->text(3), QStringLiteral("\""));
            QCOMPARE(w.ListView1->topLevelItem(row)->foreground(3).style(), Qt::NoBrush);
        }

        // a new query starts again; closing the window lets go of the rest
        w.BitBtn1Click();
        QCOMPARE(w.ListView1->topLevelItemCount(), TFrmOutput::kFirstIssues);
        QCOMPARE(w.ListView1->topLevelItem(0)->text(3), QStringLiteral("5"));
        // Closing the window drops the rows not yet loaded. The rows already listed stay.
        w.Button1Click();
        QVERIFY(!w.hasPendingIssues());
        QCOMPARE(w.ListView1->topLevelItemCount(), TFrmOutput::kFirstIssues);
    }

    void itemKeyLooksAtEveryItem()
    {
        TestDb t;
        const qint64 tea = fx::item("4", "茶", 10, 10, 0);
        // The key is found for any item, also one that is not stock-kept, while its name is not.
        // An unknown code gives 0.
        QCOMPARE(StockItemId("4"), tea);
        QVERIFY(StockItemName("4").isEmpty());  // not stock-kept
        QCOMPARE(StockItemId("nope"), 0);
    }
};

// The class is declared in this .cpp file with Q_OBJECT, so its moc output is included below.
QTEST_MAIN(TestStockOut)
#include "test_stockout.moc"
