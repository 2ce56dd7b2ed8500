// Today's settled bills (已结帐目查询) and the lines of the one selected.
#include <QtTest>

#include "billing/frmlook.h"
#include "billing/history_ops.h"
#include "data/clock.h"
#include "tests/reports/fixture.h"
#include "ui/msgbox.h"

// Each test builds its own database with TestDb and pins the clock to 15:00 on 2024-05-10. It then
// checks which visits LoadSettledVisits lists as settled today and in what order, the lines
// LoadSettledLines returns for one visit, and how TFrmLook shows both lists.
class TestSettledHistory : public QObject {
    Q_OBJECT

private slots:
    // Pinning the clock fixes "today" as 2024-05-10, so the midnight boundaries the tests probe
    // fall between the 9th and the 10th whatever day the tests run.
    void init() { Clock::pin(QDateTime(QDate(2024, 5, 10), QTime(15, 0, 0))); }
    void cleanup()
    {
        // Unpinning here keeps a failed test from leaving the fixed time to the next one.
        Clock::unpin();
        // A message box left open by a failing window test would otherwise block the tests after
        // it.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }

    void visitsOpenedBeforeMidnightAreNotListed()
    {
        TestDb t;
        // Visit 3 is opened at 23:50 on the 9th and settled at 00:20 on the 10th. The settlement
        // is today's, but the visit is still left out, so the list filters on the opening time.
        const qint64 late = fx::visit("3", 0, "2024-05-09 23:50:00", 0, 5);
        fx::line(late, "3", "浴资", 5, "2024-05-09 23:50:00");
        fx::settle(late, "2024-05-10 00:20:00");
        // Opened exactly at 00:00:00, this visit sits on the boundary and must be counted as
        // today's.
        const qint64 today = fx::visit("4", 0, "2024-05-10 00:00:00", 0, 5);
        fx::settle(today, "2024-05-10 01:00:00");

        const QList<SettledVisit> list = LoadSettledVisits();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, today);
    }

    void onAccountOpenAndLaterVisitsAreNotListed()
    {
        TestDb t;
        // Visit 1 is opened but never settled, so it is left out.
        const qint64 open = fx::visit("1", 0, "2024-05-10 09:00:00", 0, 5);
        const qint64 hung = fx::visit("2", 1, "2024-05-10 09:30:00", 0, 5);
        // fx::hang puts visit 2 on account, which is not a settlement this list shows.
        fx::hang(hung);
        const qint64 paid = fx::visit("5", 1, "2024-05-10 10:00:00", 0, 5);
        fx::settle(paid, "2024-05-10 11:00:00");
        Q_UNUSED(open);

        const QList<SettledVisit> list = LoadSettledVisits();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, paid);
        // Sex code 1 given to fx::visit comes back as Section::Women, and the plate is returned as
        // given.
        QCOMPARE(list.first().plate, QStringLiteral("5"));
        QCOMPARE(list.first().section, Section::Women);
    }

    void visitsNewestSettlementFirstLinesNewestFirst()
    {
        TestDb t;
        // a, b and c are opened in that order but settled as a 13:00, b 14:00, c 12:00. Sorting by
        // settlement time, newest first, gives b, a, c, which differs from the opening order.
        const qint64 a = fx::visit("1", 0, "2024-05-10 08:00:00", 0, 30);
        const qint64 b = fx::visit("2", 1, "2024-05-10 09:00:00", 0, 10);
        const qint64 c = fx::visit("3", 0, "2024-05-10 10:00:00", 0, 10);
        fx::line(a, "1", "浴资", 5, "2024-05-10 08:00:00");
        fx::line(a, "1", "啤酒", 15, "2024-05-10 12:30:00");
        fx::line(a, "1", "茶", 10, "2024-05-10 10:15:00");
        fx::settle(a, "2024-05-10 13:00:00");
        fx::settle(b, "2024-05-10 14:00:00");
        fx::settle(c, "2024-05-10 12:00:00");

        QList<qint64> order;
        for (const SettledVisit &v : LoadSettledVisits())
            order << v.id;
        QCOMPARE(order, (QList<qint64>{b, a, c}));

        // Visit a's lines are dated 08:00, 12:30 and 10:15. Newest first they come out as 啤酒, 茶,
        // 浴资, which is neither the order they were written nor the order of their ids.
        const QList<VisitLine> lines = LoadSettledLines("1", a);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0).item, QStringLiteral("啤酒"));
        QCOMPARE(lines.at(1).item, QStringLiteral("茶"));
        QCOMPARE(lines.at(2).item, QStringLiteral("浴资"));
        for (const VisitLine &l : lines)
            QVERIFY(!l.merged);
    }

    // Bills settled in one second stand in the order they were opened and
    // lines of one moment in the order they were written, also after rows
    // were rewritten (PostgreSQL stores a changed row anew, at the end).
    void tiesKeepTheirOrder()
    {
        TestDb t;
        // All three visits are settled in the same second, so only a tie-breaker can order them.
        const qint64 a = fx::visit("1", 0, "2024-05-10 08:00:00", 0, 30);
        const qint64 b = fx::visit("2", 1, "2024-05-10 09:00:00", 0, 10);
        const qint64 c = fx::visit("3", 0, "2024-05-10 10:00:00", 0, 10);
        const qint64 first = fx::line(a, "1", "浴资", 5, "2024-05-10 08:00:00");
        fx::line(a, "1", "啤酒", 15, "2024-05-10 08:00:00");
        fx::line(a, "1", "茶", 10, "2024-05-10 08:00:00");
        for (qint64 v : {a, b, c})
            fx::settle(v, "2024-05-10 13:00:00");
        // These no-op updates rewrite one visit row and one line row. The rewritten rows then sit
        // last on disk, so a query that relied on physical row order would fail the checks below.
        TestDb::exec("update tbl_lib set libmoney=libmoney where id=:a", {{":a", a}});
        TestDb::exec("update tbl_detail set domoney=domoney where id=:f", {{":f", first}});

        QList<qint64> order;
        for (const SettledVisit &v : LoadSettledVisits())
            order << v.id;
        // The visits are tied at 13:00 and come out by ascending id, the order they were opened.
        // This runs opposite to the newest-first rule used when settlement times differ.
        QCOMPARE(order, (QList<qint64>{a, b, c}));
        QStringList items;
        for (const VisitLine &l : LoadSettledLines("1", a))
            items << l.item;
        // The lines are tied at 08:00 and keep the order they were written, even though the first
        // one was rewritten.
        QCOMPARE(items, (QStringList{"浴资", "啤酒", "茶"}));
    }

    void mergedSourceIsLeftOutAndAbsorbingVisitShowsMergedLines()
    {
        TestDb t;
        fx::technician("07", "小李");
        // The source visit's amount of 25 covers its two lines, 5 and 20. The 20 carries
        // technician code 07.
        const qint64 source = fx::visit("8", 1, "2024-05-10 09:00:00", 0, 25);
        fx::line(source, "8", "浴资", 5, "2024-05-10 09:00:00");
        fx::line(source, "8", "服务费", 20, "2024-05-10 09:40:00", 0, "07");
        const qint64 target = fx::visit("12", 0, "2024-05-10 09:10:00", 0, 5);
        fx::line(target, "12", "浴资", 5, "2024-05-10 09:10:00");
        // The source is merged into the target before the target is settled. After that, only the
        // target counts as a visit of its own.
        fx::merge(source, target);
        fx::settle(target, "2024-05-10 11:00:00");

        QVERIFY(IsMergedAway(source));
        QVERIFY(!IsMergedAway(target));
        const QList<SettledVisit> list = LoadSettledVisits();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().id, target);
        // The target's amount is its own 5 plus the source's 25, which gives 30.
        QCOMPARE(list.first().amount, Money::yuan(30));

        const QList<VisitLine> lines = LoadSettledLines("12", target);
        QCOMPARE(lines.size(), 3);
        // The target's own 09:10 line comes first, even though the merged 09:40 line is newer. Own
        // lines therefore come before merged lines, and each group is sorted newest first.
        QVERIFY(!lines.at(0).merged);
        QVERIFY(lines.at(1).merged);
        QCOMPARE(lines.at(1).plate, QStringLiteral("8"));
        QCOMPARE(lines.at(1).item, QStringLiteral("服务费"));
        // Technician code 07 is shown as the name registered for it by fx::technician.
        QCOMPARE(lines.at(1).technician, QStringLiteral("小李"));
        QVERIFY(lines.at(2).merged);
        QCOMPARE(lines.at(2).item, QStringLiteral("浴资"));
    }

    // A visit whose own lines were all removed before settling still shows
    // what was merged into it.
    void mergedLinesShowWithoutOwnLines()
    {
        TestDb t;
        const qint64 source = fx::visit("8", 0, "2024-05-10 09:00:00", 0, 5);
        fx::line(source, "8", "浴资", 5, "2024-05-10 09:00:00");
        // The target has an amount of 0 and no lines of its own.
        const qint64 target = fx::visit("9", 0, "2024-05-10 09:10:00", 0, 0);
        fx::merge(source, target);
        fx::settle(target, "2024-05-10 10:00:00");

        const QList<VisitLine> lines = LoadSettledLines("9", target);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().merged);
        QCOMPARE(lines.first().plate, QStringLiteral("8"));
    }

    void linesBeforeMidnightAreNotListed()
    {
        TestDb t;
        // Opened a second after midnight; a line dated the evening before
        // (a clock put back) stays out of today's bill.
        const qint64 v = fx::visit("6", 0, "2024-05-10 00:00:01", 0, 10);
        // The line is dated one second before midnight and is left out, even though it belongs to
        // a visit opened today.
        fx::line(v, "6", "旧", 5, "2024-05-09 23:59:59");
        // This line is dated exactly at midnight, a second before its visit opened. It is still
        // listed, so lines are filtered by date and not by the visit's opening time.
        fx::line(v, "6", "新", 5, "2024-05-10 00:00:00");
        fx::settle(v, "2024-05-10 01:00:00");
        const QList<VisitLine> lines = LoadSettledLines("6", v);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().item, QStringLiteral("新"));
    }

    void windowListsVisitsAndLinesWithColours()
    {
        TestDb t;
        fx::technician("07", "小李");
        const qint64 women = fx::visit("8", 1, "2024-05-10 09:00:00", 0, 25);
        fx::line(women, "8", "浴资", 5, "2024-05-10 09:00:00");
        // The men's amount of 12.5 covers 5 + 7.5. The merge below adds the women's 25.
        const qint64 men = fx::visit("12", 0, "2024-05-10 09:10:00", 0, 12.5);
        fx::line(men, "12", "浴资", 5, "2024-05-10 09:10:00");
        fx::line(men, "12", "服务费", 7.5, "2024-05-10 09:20:00", 0, "07");
        fx::merge(women, men);
        const qint64 women2 = fx::visit("3", 1, "2024-05-10 10:00:00", 0, 5);
        // women2 is settled at 10:30, before men at 11:00, so it comes second in the newest-first
        // list.
        fx::settle(women2, "2024-05-10 10:30:00");
        fx::settle(men, "2024-05-10 11:00:00");

        TFrmLook w;
        QCOMPARE(w.caption(), QStringLiteral("已结帐目查询"));
        w.show();  // fills the upper list
        // Column 0 of both lists holds a key that stays hidden. In the upper list, that key is the
        // visit id.
        QVERIFY(w.ListView1->isColumnHidden(0));
        QVERIFY(w.ListView2->isColumnHidden(0));
        QCOMPARE(w.ListView1->topLevelItemCount(), 2);

        QTreeWidgetItem *first = w.ListView1->topLevelItem(0);
        QCOMPARE(first->text(0), QString::number(men));
        QCOMPARE(first->text(1), QStringLiteral("12"));
        // The amount is the men's 12.50 plus the merged 25.00, shown with the ￥ sign and two
        // decimals.
        QCOMPARE(first->text(2), QStringLiteral("￥37.50"));
        // Column 3 shows when the visit was opened, not when it was settled at 11:00.
        QCOMPARE(first->text(3), QStringLiteral("2024-05-10 09:10:00"));
        QCOMPARE(first->text(4), QStringLiteral("男部"));
        // Men's rows keep the default foreground. The women's row below is painted yellow.
        QCOMPARE(first->foreground(1).style(), Qt::NoBrush);
        QTreeWidgetItem *second = w.ListView1->topLevelItem(1);
        QCOMPARE(second->text(4), QStringLiteral("女部"));
        QCOMPARE(second->foreground(1).color(), QColor(255, 255, 0));

        w.ListView1->setCurrentItem(first);
        // Selecting a visit fills the lower list with its two own lines and one merged line.
        QCOMPARE(w.ListView2->topLevelItemCount(), 3);
        QTreeWidgetItem *own = w.ListView2->topLevelItem(0);
        QCOMPARE(own->text(1), QStringLiteral("12"));
        // 服务费 at 09:20 is the men's newest own line, so it heads the list.
        QCOMPARE(own->text(2), QStringLiteral("服务费"));
        QCOMPARE(own->text(3), QStringLiteral("￥7.50"));
        QCOMPARE(own->text(4), QStringLiteral("小李"));
        QCOMPARE(own->text(5), QStringLiteral("2024-05-10 09:20:00"));
        // The merged flag is kept as 否 or 是 in column 0's user data, not as visible text.
        QCOMPARE(own->data(0, Qt::UserRole).toString(), QStringLiteral("否"));
        QCOMPARE(own->foreground(2).style(), Qt::NoBrush);
        QTreeWidgetItem *merged = w.ListView2->topLevelItem(2);
        QCOMPARE(merged->text(1), QStringLiteral("8"));
        QCOMPARE(merged->data(0, Qt::UserRole).toString(), QStringLiteral("是"));
        // A merged line's item column is painted white, while own lines keep the default brush.
        QCOMPARE(merged->foreground(2).color(), QColor(255, 255, 255));

        // Another selection rebuilds the lower list.
        w.ListView1->setCurrentItem(second);
        // women2 has no lines, so this check also proves that the previous visit's rows are
        // cleared, not kept.
        QCOMPARE(w.ListView2->topLevelItemCount(), 0);

        // Button1 closes the window.
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestSettledHistory)
#include "test_settledhistory.moc"
