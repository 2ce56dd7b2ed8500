// Consumption statistics (数 据 统 计).
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "data/clock.h"
#include "data/dberror.h"
#include "data/settings.h"
#include "reports/consumption_ops.h"
#include "reports/consumptionmodel.h"
#include "reports/frmsearchlib.h"
#include "reports/platechange.h"
#include "reports/techstats_ops.h"
#include "tests/reports/fixture.h"
#include "ui/msgbox.h"

namespace {

// The period is the whole of 10 May, with both ends included to the second, as
// periodBoundsHoldAtTheSecond checks.
const QDateTime kStart(QDate(2024, 5, 10), QTime(0, 0, 0));
const QDateTime kEnd(QDate(2024, 5, 10), QTime(23, 59, 59));

// Keys that fill returns: the four visits and two lines of the man's visit, so tests can pick a
// row by its line or its visit.
struct House {
    qint64 man = 0, woman = 0, manHung = 0, womanHung = 0;
    qint64 manBath = 0, manService = 0;
};

// Four visits of 10 May, one per colour: a man, a woman, and one of each
// put on account.
House fill()
{
    // Five lines in all. The day's turnover is 5 + 60 + 5 = 70, because the 15 and 8 of the hung
    // visits are left out, and the man's bill totals 5 + 60 = 65.
    House h;
    fx::technician("07", "小李");
    h.man = fx::visit("5", 0, "2024-05-10 09:00:00", 0, 65);
    h.manBath = fx::line(h.man, "5", "浴资", 5, "2024-05-10 09:00:00");
    h.manService = fx::line(h.man, "5", "服务费", 60, "2024-05-10 10:00:00", 0, "07");
    fx::service(h.man, "5", "07", 60, "2024-05-10 10:00:00");
    h.woman = fx::visit("2", 1, "2024-05-10 09:30:00", 0, 5);
    fx::line(h.woman, "2", "浴资", 5, "2024-05-10 09:30:00");
    h.manHung = fx::visit("7", 0, "2024-05-10 11:00:00", 0, 15);
    fx::line(h.manHung, "7", "啤酒", 15, "2024-05-10 11:00:00");
    fx::hang(h.manHung);
    h.womanHung = fx::visit("3", 1, "2024-05-10 12:00:00", 0, 8);
    fx::line(h.womanHung, "3", "茶", 8, "2024-05-10 12:00:00");
    fx::hang(h.womanHung);
    return h;
}

// 150 visits of 10 May on plates 1 to 100 with four lines of 5 yuan each.
// The first 50 are settled, so the last 50 are the only open visits of
// their plates: a plate is open at most once per section.
void sixHundredLines()
{
    // One transaction around all 600 inserts, committed at the end.
    Transaction tx;
    for (int v = 0; v < 150; ++v) {
        // Visits 0 to 99 take plates 1 to 100, and visits 100 to 149 take plates 1 to 50 again. v
        // and v + 100 have the same parity and so the same section, and settling v < 50 leaves
        // each of those plates open once.
        const QString plate = QString::number(v % 100 + 1);
        const qint64 id = fx::visit(plate, v % 2, "2024-05-10 08:00:00");
        // Hours 8 to 11, zero-padded to two digits, e.g. "2024-05-10 08:00:00"; 600 lines of 5
        // make the 3000 yuan the window shows.
        for (int i = 0; i < 4; ++i)
            fx::line(id, plate, "浴资", 5, QStringLiteral("2024-05-10 %1:00:00").arg(8 + i, 2, 10, QLatin1Char('0')));
        if (v < 50)
            fx::settle(id, "2024-05-10 12:00:00");
    }
    tx.commit();
}

int rowOfLine(const ConsumptionModel &m, qint64 id)
{
    // Searches only the rows loaded so far and returns -1 when the line is not among them.
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.row(r).id == id)
            return r;
    return -1;
}

}  // namespace

class TestConsumption : public QObject {
    Q_OBJECT

private slots:
    // The window's pickers are expected to start at the bounds of this pinned day, kStart and
    // kEnd.
    void init() { Clock::pin(QDateTime(QDate(2024, 5, 10), QTime(18, 0, 0))); }
    void cleanup()
    {
        Clock::unpin();
        // A dialog left open by a failed test is closed so it does not stay modal over the next
        // one.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }

    void colours_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("onAccount");
        QTest::addColumn<QColor>("colour");
        // Each row names one visit of fill; the colour follows its section and whether it is on
        // account.
        QTest::newRow("man") << "5" << "否" << QColor(0, 255, 0);
        QTest::newRow("woman") << "2" << "否" << QColor(255, 0, 0);
        QTest::newRow("man on account") << "7" << "是" << QColor(0, 255, 255);
        QTest::newRow("woman on account") << "3" << "是" << QColor(255, 255, 0);
    }
    void colours()
    {
        QFETCH(QString, plate);
        QFETCH(QString, onAccount);
        QFETCH(QColor, colour);
        TestDb t;
        fill();
        ConsumptionModel m;
        m.load(kStart, kEnd);
        // Five rows: the man's two lines and one line of each other visit.
        QCOMPARE(m.rowCount(), 5);
        bool seen = false;
        for (int r = 0; r < m.rowCount(); ++r) {
            if (m.row(r).plate != plate)
                continue;
            seen = true;
            QCOMPARE(m.data(m.index(r, ConsumptionModel::ColOnAccount), Qt::DisplayRole).toString(), onAccount);
            // Every column of the row, not only the first, must carry the same foreground colour.
            for (int c = 0; c < m.columnCount(); ++c)
                QCOMPARE(m.data(m.index(r, c), Qt::ForegroundRole).value<QColor>(), colour);
        }
        QVERIFY(seen);
    }

    void rowsCarryTheLineAndItsVisit()
    {
        TestDb t;
        const House h = fill();
        ConsumptionModel m;
        m.load(kStart, kEnd);
        const int r = rowOfLine(m, h.manService);
        QVERIFY(r >= 0);
        auto text = [&](int c) { return m.data(m.index(r, c), Qt::DisplayRole).toString(); };
        QCOMPARE(text(ConsumptionModel::ColId), QString::number(h.manService));
        QCOMPARE(text(ConsumptionModel::ColPlate), QStringLiteral("5"));
        // Amounts show with the currency sign and two decimals.
        QCOMPARE(text(ConsumptionModel::ColAmount), QStringLiteral("￥60.00"));
        QCOMPARE(text(ConsumptionModel::ColItem), QStringLiteral("服务费"));
        QCOMPARE(text(ConsumptionModel::ColTime), QStringLiteral("2024-05-10 10:00:00"));
        QCOMPARE(text(ConsumptionModel::ColName), QStringLiteral("小李"));
        QCOMPARE(text(ConsumptionModel::ColJsno), QStringLiteral("07"));
        QCOMPARE(text(ConsumptionModel::ColKeyid), QString::number(h.man));
        // SexRole gives the section code as text, "0" for the man's visit.
        QCOMPARE(m.data(m.index(r, 0), ConsumptionModel::SexRole).toString(), QStringLiteral("0"));
    }

    void linesOfAVisitStandTogether()
    {
        TestDb t;
        const qint64 a = fx::visit("1", 0, "2024-05-10 08:00:00");
        const qint64 b = fx::visit("2", 1, "2024-05-10 08:05:00");
        fx::line(a, "1", "浴资", 5, "2024-05-10 08:00:00");
        fx::line(b, "2", "浴资", 5, "2024-05-10 08:05:00");
        fx::line(a, "1", "茶", 8, "2024-05-10 09:00:00");
        fx::line(b, "2", "茶", 8, "2024-05-10 09:05:00");
        // a line whose visit is gone is not listed
        fx::line(999, "9", "啤酒", 10, "2024-05-10 09:30:00");
        ConsumptionModel m;
        m.load(kStart, kEnd);
        QList<qint64> keys;
        for (int r = 0; r < m.rowCount(); ++r)
            keys << m.row(r).keyid;
        // Lines written a, b, a, b by time come out grouped a, a, b, b, in the order of their
        // visits.
        QCOMPARE(keys, (QList<qint64>{a, a, b, b}));
    }

    // The range of visits the list walks starts at the first visit that was
    // in the house when the period began and had something in it: a guest
    // of the evening before, a visit still open from long ago; an old open
    // visit with nothing in the period does not widen it. A guest of
    // several days who has left is outside the range and still listed, in
    // his place.
    void rangeOfVisitsAndWhatLiesOutside_data()
    {
        QTest::addColumn<bool>("oldOpenCharged");
        QTest::newRow("old open visit charged in the period") << true;
        QTest::newRow("old open visit not charged") << false;
    }
    void rangeOfVisitsAndWhatLiesOutside()
    {
        QFETCH(bool, oldOpenCharged);
        TestDb t;
        // Open since March with nothing in May, this visit never widens the range, and no line of
        // it falls in the period.
        const qint64 idle = fx::visit("40", 0, "2024-03-01 10:00:00");
        fx::line(idle, "40", "浴资", 5, "2024-03-01 10:00:00");
        const qint64 old = fx::visit("41", 1, "2024-04-01 10:00:00");
        fx::line(old, "41", "浴资", 5, "2024-04-01 10:00:00");
        if (oldOpenCharged)
            fx::line(old, "41", "茶", 8, "2024-05-10 15:00:00");
        // The guest of several days: opened on 7 May, before the evening guest, and gone at 11:00
        // on 10 May, with a line at 10:30.
        const qint64 stay = fx::visit("42", 0, "2024-05-07 10:00:00", 1, 0, "2024-05-10 11:00:00");
        fx::line(stay, "42", "浴资", 5, "2024-05-07 10:00:00", 1);
        fx::line(stay, "42", "茶", 8, "2024-05-10 10:30:00", 1);
        const qint64 night = fx::visit("43", 0, "2024-05-09 22:00:00", 1, 0, "2024-05-10 02:00:00");
        fx::line(night, "43", "浴资", 5, "2024-05-09 22:00:00", 1);
        fx::line(night, "43", "啤酒", 15, "2024-05-10 01:00:00", 1);
        const qint64 day = fx::visit("44", 1, "2024-05-10 09:00:00");
        fx::line(day, "44", "浴资", 5, "2024-05-10 09:00:00");
        fx::visit("45", 1, "2024-05-11 09:00:00");

        // With the 15:00 line, the old open visit is the first charged visit in the house at the
        // start, so the range starts there; without it, the range starts at the evening guest.
        // Either way it ends at the day visit.
        const VisitKeys keys = ConsumptionVisitRange(kStart, kEnd);
        QCOMPARE(keys.first, oldOpenCharged ? old : night);
        QCOMPARE(keys.last, day);
        const ConsumptionStrays strays = FindConsumptionStrays(kStart, kEnd, keys);
        // Without the charged old visit, the guest of several days has a key before the evening
        // guest's, so his 10:30 line lies below the range.
        QCOMPARE(strays.below, !oldOpenCharged);  // the guest of several days
        QVERIFY(!strays.above);

        ConsumptionModel m;
        int shown = -1;
        // The callback records the row count of the first screen: one line each of old, stay,
        // night and day gives 4; night and day alone give 2, and the stray line is added
        // afterwards in its place.
        m.load(kStart, kEnd, [&] { shown = m.rowCount(); });
        QList<qint64> keysListed;
        for (int r = 0; r < m.rowCount(); ++r)
            keysListed << m.row(r).keyid;
        // Either way, the guest of several days is listed in key order, before the evening guest.
        QCOMPARE(keysListed, oldOpenCharged ? (QList<qint64>{old, stay, night, day}) : (QList<qint64>{stay, night, day}));
        // the first screen came from the range alone
        QCOMPARE(shown, oldOpenCharged ? 4 : 2);
    }

    void turnoverLeavesOutLinesOnAccount()
    {
        TestDb t;
        fill();
        // Traced with fill: 5 + 60 + 5 = 70; the 15 and 8 of the visits on account are not
        // counted.
        QCOMPARE(ConsumptionTurnover(kStart, kEnd), Money::yuan(70));
        // An end before the start gives zero, not an error.
        QCOMPARE(ConsumptionTurnover(kEnd, kStart), Money());
    }

    void periodBoundsHoldAtTheSecond()
    {
        TestDb t;
        const qint64 v = fx::visit("1", 0, "2024-05-09 23:00:00");
        fx::line(v, "1", "早", 1, "2024-05-09 23:59:59");
        fx::line(v, "1", "始", 2, "2024-05-10 00:00:00");
        fx::line(v, "1", "末", 4, "2024-05-10 23:59:59");
        fx::line(v, "1", "晚", 8, "2024-05-11 00:00:00");
        ConsumptionModel m;
        m.load(kStart, kEnd);
        // Of four lines on both sides of the bounds, only those at 00:00:00 and 23:59:59 of 10 May
        // count: 2 rows and 2 + 4 = 6 yuan.
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(ConsumptionTurnover(kStart, kEnd), Money::yuan(6));
    }

    void largeListsAreReadAsTheViewScrolls()
    {
        TestDb t;
        sixHundredLines();
        ConsumptionModel m;
        m.load(kStart, kEnd);
        // Loading reads only the first chunk; the rest waits for fetchMore.
        QCOMPARE(m.rowCount(), ConsumptionModel::kChunk);
        QVERIFY(m.canFetchMore(QModelIndex()));
        m.fetchMore(QModelIndex());
        // 600 rows after one more fetch mean the remainder fits within a second chunk.
        QCOMPARE(m.rowCount(), 600);  // the rest fits in the next chunk
        m.fetchAll();
        QCOMPARE(m.rowCount(), 600);
        QVERIFY(!m.canFetchMore(QModelIndex()));
        QSet<qint64> ids;
        for (int r = 0; r < m.rowCount(); ++r)
            ids.insert(m.row(r).id);
        // 600 distinct ids: no line is read twice or skipped across the chunk boundary.
        QCOMPARE(ids.size(), 600);
    }

    void closingTheWindowFinishesTheStatement()
    {
        TestDb t;
        {
            Transaction tx;
            const qint64 id = fx::visit("1", 0, "2024-05-10 08:00:00");
            // Ten lines more than a chunk leave the statement with rows pending after the first
            // screen.
            for (int i = 0; i < ConsumptionModel::kChunk + 10; ++i)
                fx::line(id, "1", "茶", 1, "2024-05-10 09:00:00");
            tx.commit();
        }
        TFrmSearchLib w;
        w.show();
        w.BitBtn1Click();
        QVERIFY(w.lines()->hasPending());
        // Closing through the button must end the statement without reading further, so the rows
        // stay at one chunk.
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.lines()->hasPending());
        QCOMPARE(w.lines()->rowCount(), ConsumptionModel::kChunk);
    }

    // The window shows the first rows of a long list at once and reads more
    // only when the list is scrolled to its end (a tree view left to itself
    // reads them all as it lays out); the first rows are on screen before
    // the turnover is worked out.
    void windowReadsAScreenAtATime()
    {
        TestDb t;
        sixHundredLines();
        TFrmSearchLib w;
        w.resize(1024, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Records the row count and the turnover label at the viewport's first paint only (rows <
        // 0 guards it); returning false lets the paint go on.
        struct FirstPaint : QObject {
            TFrmSearchLib *w;
            QString turnover;
            int rows = -1;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && rows < 0) {
                    rows = w->lines()->rowCount();
                    turnover = w->Label5->text();
                }
                return false;
            }
        } paint;
        paint.w = &w;
        w.ListView1->viewport()->installEventFilter(&paint);
        // For the checks below to hold, the first paint must happen within this call, before the
        // turnover label is written.
        w.BitBtn1Click();
        QCOMPARE(paint.rows, ConsumptionModel::kChunk);
        // When the rows first show, the label still holds its initial "0.00" without the unit.
        QCOMPARE(paint.turnover, QStringLiteral("0.00"));
        QCOMPARE(w.Label5->text(), QStringLiteral("3000.00 元"));
        w.ListView1->viewport()->repaint();
        // A repaint and a pass of events alone must not read the next chunk.
        QCoreApplication::processEvents();
        QCOMPARE(w.lines()->rowCount(), ConsumptionModel::kChunk);
        w.ListView1->scrollToBottom();
        // Scrolling to the end asks for more rows; QTRY_COMPARE lets events run until all 600 are
        // read.
        QTRY_COMPARE(w.lines()->rowCount(), 600);
    }

    void windowShowsListTurnoverAndGuests()
    {
        TestDb t;
        fill();
        // The counts of 9 and 11 May lie outside the period: only men 12 and women 7 of 10 May
        // should show.
        fx::guests("2024-05-09", 0, 4);
        fx::guests("2024-05-10", 0, 12);
        fx::guests("2024-05-10", 1, 7);
        fx::guests("2024-05-11", 1, 100);
        TFrmSearchLib w;
        QCOMPARE(w.caption(), QStringLiteral("数 据 统 计"));
        w.show();
        // Before any query the counts read "0 " with a trailing space, and the turnover reads
        // "0.00" without a unit.
        QCOMPARE(w.lb_man->text(), QStringLiteral("0 "));
        QCOMPARE(w.lb_women->text(), QStringLiteral("0 "));
        QCOMPARE(w.Label5->text(), QStringLiteral("0.00"));
        QCOMPARE(w.DateTimePicker1->dateTime(), kStart);
        QCOMPARE(w.DateTimePicker2->dateTime(), kEnd);
        // The columns of the line id and the technician number are hidden from the list.
        QVERIFY(w.ListView1->isColumnHidden(ConsumptionModel::ColId));
        QVERIFY(w.ListView1->isColumnHidden(ConsumptionModel::ColJsno));

        QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
        QCOMPARE(w.lines()->rowCount(), 5);
        QCOMPARE(w.Label5->text(), QStringLiteral("70.00 元"));
        QCOMPARE(w.lb_man->text(), QStringLiteral("12"));
        QCOMPARE(w.lb_women->text(), QStringLiteral("7"));

        w.DateTimePicker1->setDate(QDate(2024, 5, 9));
        w.BitBtn1Click();
        // From 9 May the men's count is 4 + 12 = 16.
        QCOMPARE(w.lb_man->text(), QStringLiteral("16"));

        // a period without counts shows 0, not the last figures
        w.DateTimePicker1->setDate(QDate(2024, 6, 1));
        w.DateTimePicker2->setDate(QDate(2024, 6, 2));
        w.BitBtn1Click();
        // The counts fall back to "0 " with the trailing space instead of keeping the figures of
        // the query before.
        QCOMPARE(w.lb_man->text(), QStringLiteral("0 "));
        QCOMPARE(w.lb_women->text(), QStringLiteral("0 "));
    }

    void endBeforeStartGivesNothing()
    {
        TestDb t;
        fill();
        TFrmSearchLib w;
        w.show();
        // The start moves past the end of 10 May, so the period is empty.
        w.DateTimePicker1->setDate(QDate(2024, 5, 11));
        w.BitBtn1Click();
        QCOMPARE(w.lines()->rowCount(), 0);
        // After a query the turnover carries the unit even when it is zero.
        QCOMPARE(w.Label5->text(), QStringLiteral("0.00 元"));
    }

    void popupOnlyWithManagement_data()
    {
        QTest::addColumn<int>("manage");
        QTest::addColumn<int>("policy");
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
        // IfManage decides the context menu policy; the menu items exist with the same texts
        // either way.
        setStation(s);
        TFrmSearchLib w;
        w.show();
        QCOMPARE(int(w.ListView1->contextMenuPolicy()), policy);
        QCOMPARE(w.N1->text(), QStringLiteral("删除"));
        QCOMPARE(w.N2->text(), QStringLiteral("修改"));
        QCOMPARE(w.N3->text(), QStringLiteral("单金额统计"));
    }

    // The visit goes with its lines, their copies, the lines it handed to
    // another bill and every service record it has, whichever of its lines
    // is chosen: a record left behind would still be paid to its technician.
    void deleteRemovesTheWholeVisit_data()
    {
        QTest::addColumn<QString>("chosen");  // the line the cashier deletes through
        QTest::newRow("line of technician 07") << "07";
        QTest::newRow("line of technician 08") << "08";
        QTest::newRow("line without a technician") << "";
    }
    void deleteRemovesTheWholeVisit()
    {
        QFETCH(QString, chosen);
        TestDb t;
        fx::technician("07", "小李");
        fx::technician("08", "小王");
        // The visit has service lines of technicians 07 and 08, each with its service record
        // below.
        const qint64 v = fx::visit("5", 0, "2024-05-10 09:00:00", 0, 95);
        const qint64 bath = fx::line(v, "5", "浴资", 5, "2024-05-10 09:00:00");
        const qint64 svc7 = fx::line(v, "5", "服务费", 60, "2024-05-10 10:00:00", 0, "07");
        const qint64 svc8 = fx::line(v, "5", "服务费", 30, "2024-05-10 10:30:00", 0, "08");
        fx::service(v, "5", "07", 60, "2024-05-10 10:00:00");
        fx::service(v, "5", "08", 30, "2024-05-10 10:30:00");
        const qint64 other = fx::visit("6", 0, "2024-05-10 09:00:00", 0, 5);
        fx::line(other, "6", "浴资", 5, "2024-05-10 09:00:00");
        // The other visit has its own record of 07 for 40, which must survive the deletion.
        fx::service(other, "6", "07", 40, "2024-05-10 11:00:00");
        fx::merge(v, other);  // v's lines went to plate 6's bill

        // Whichever of v's lines is chosen, the whole of v must go.
        DeleteVisit(chosen == "07" ? svc7 : chosen == "08" ? svc8 : bath, v);

        const QString mine = QStringLiteral("keyid=%1").arg(v);
        QCOMPARE(TestDb::count("tbl_lib", QStringLiteral("ID=%1").arg(v)), 0);
        QCOMPARE(TestDb::count("tbl_detail", mine), 0);
        QCOMPARE(TestDb::count("tbl_detail_back", mine), 0);
        QCOMPARE(TestDb::count("tbl_detail_hz", mine), 0);
        QCOMPARE(TestDb::count("tbl_lib_js", mine), 0);
        // Neither technician is paid for the deleted visit any more.
        QCOMPARE(TechnicianTurnover(QStringLiteral("08"), kStart, kEnd), Money());
        // 07 keeps only the other visit's 40; v's 60 went with v, and 08 has nothing left.
        QCOMPARE(TechnicianTurnover(QStringLiteral("07"), kStart, kEnd), Money::yuan(40));
        // the other visit is untouched
        const QString theirs = QStringLiteral("keyid=%1").arg(other);
        QCOMPARE(TestDb::count("tbl_lib", QStringLiteral("ID=%1").arg(other)), 1);
        // The other visit keeps its line, its copy and its service record.
        QCOMPARE(TestDb::count("tbl_detail", theirs), 1);
        QCOMPARE(TestDb::count("tbl_detail_back", theirs), 1);
        QCOMPARE(TestDb::count("tbl_lib_js", theirs), 1);
    }

    void deleteIsAllOrNothing()
    {
        TestDb t;
        const House h = fill();
        // Merging the woman's visit into the man's gives her rows in tbl_detail_hz, so deleting
        // her visit has to delete there.
        fx::merge(h.woman, h.man);
        // The refusal makes any delete from tbl_detail_hz fail with this text, which forces
        // DeleteVisit to fail.
        TestDb::refuse("refuse_hz", "tbl_detail_hz", "delete", "merged lines are kept");
        const qint64 lib = TestDb::count("tbl_lib");
        const qint64 lines = TestDb::count("tbl_detail");
        const qint64 backs = TestDb::count("tbl_detail_back");
        const qint64 services = TestDb::count("tbl_lib_js");

        bool failed = false;
        try {
            const qint64 chosen = TestDb::scalar("select ID from tbl_detail where keyid=:p1", {{":p1", h.woman}}).toLongLong();
            DeleteVisit(chosen, h.woman);
        } catch (const DbError &e) {
            failed = true;
            QVERIFY(e.text().contains("merged lines are kept"));
        }
        QVERIFY(failed);
        // The counts of all four tables are unchanged: nothing of the visit is removed, though the
        // refusal is on one table only.
        QCOMPARE(TestDb::count("tbl_lib"), lib);
        QCOMPARE(TestDb::count("tbl_detail"), lines);
        QCOMPARE(TestDb::count("tbl_detail_back"), backs);
        QCOMPARE(TestDb::count("tbl_lib_js"), services);
    }

    void deleteFromTheWindow()
    {
        TestDb t;
        const House h = fill();
        StationSettings s;
        s.IfManage = 1;
        setStation(s);
        fx::guests("2024-05-10", 0, 12);
        Msg::ScriptedAnswerer ans;
        TFrmSearchLib w;
        w.show();
        w.BitBtn1Click();
        const int r = rowOfLine(*w.lines(), h.manService);
        w.ListView1->setCurrentIndex(w.lines()->index(r, 1));

        // Answering No to the confirmation leaves the visit in place.
        ans.answers = {Msg::No};
        w.N1Click();
        QCOMPARE(TestDb::count("tbl_lib", QStringLiteral("ID=%1").arg(h.man)), 1);

        ans.clear();
        // With the scripted answers cleared, the deletion goes through and a second box reports
        // it.
        w.N1Click();
        QCOMPARE(ans.boxes().size(), 2);
        QCOMPARE(ans.boxes().at(0).text,
                 QStringLiteral("确定要删除编号为【%1】的记录吗,\n此操作会将所有关联数据一并删除？").arg(h.manService));
        QCOMPARE(ans.boxes().at(0).title, QStringLiteral("系统提示"));
        QCOMPARE(ans.boxes().at(0).flags, 36);
        QCOMPARE(ans.boxes().at(1).text, QStringLiteral("编号为【%1】成功删除？").arg(h.manService));
        QCOMPARE(ans.boxes().at(1).title, QStringLiteral("Quorrin-系统提示"));
        QCOMPARE(ans.boxes().at(1).flags, 64);
        QCOMPARE(TestDb::count("tbl_lib", QStringLiteral("ID=%1").arg(h.man)), 0);
        // The man's two lines leave with his visit: 5 - 2 = 3 rows.
        QCOMPARE(w.lines()->rowCount(), 3);
        for (int i = 0; i < w.lines()->rowCount(); ++i)
            QVERIFY(w.lines()->row(i).keyid != h.man);
        // The turnover now holds only the woman's bath of 5; the hung lines were never counted.
        QCOMPARE(w.Label5->text(), QStringLiteral("5.00 元"));
        QCOMPARE(w.lb_man->text(), QStringLiteral("12"));  // counts wait for the next query
    }

    void billTotal()
    {
        TestDb t;
        const House h = fill();
        Msg::ScriptedAnswerer ans;
        TFrmSearchLib w;
        w.show();
        w.BitBtn1Click();
        w.ListView1->setCurrentIndex(w.lines()->index(rowOfLine(*w.lines(), h.manBath), 1));
        w.N3Click();
        QCOMPARE(ans.boxes().size(), 1);
        // The man's bill: 5 + 60 = 65, written without decimals.
        QCOMPARE(ans.boxes().first().text, QStringLiteral("此单合计金额为【65】元"));
        QCOMPARE(ans.boxes().first().title, QStringLiteral("系统提示"));
        QCOMPARE(ans.boxes().first().flags, 64);
        fx::line(h.man, "5", "茶", 12.5, "2024-05-10 13:00:00");
        // With a line of 12.5 added: 65 + 12.5 = 77.50, i.e. 7750 fen.
        QCOMPARE(BillTotal(h.man), std::optional<Money>(Money::fromFen(7750)));
        // A key with no visit gives no total rather than zero.
        QVERIFY(!BillTotal(4242));
    }

    void tenthsAddUpOnTheFen()
    {
        TestDb t;
        // 0.1 + 0.2 as a double is not exactly 0.3; summed in fen, the two lines give exactly 30.
        const qint64 v = fx::visit("6", 0, "2024-05-10 09:00:00", 0, 0.1 + 0.2);
        const qint64 first = fx::line(v, "6", "茶", 0.1, "2024-05-10 09:00:00");
        fx::line(v, "6", "糖", 0.2, "2024-05-10 09:10:00");
        QCOMPARE(ConsumptionTurnover(kStart, kEnd), Money::fromFen(30));
        Msg::ScriptedAnswerer ans;
        TFrmSearchLib w;
        w.show();
        w.BitBtn1Click();
        QCOMPARE(w.Label5->text(), QStringLiteral("0.30 元"));
        w.ListView1->setCurrentIndex(w.lines()->index(rowOfLine(*w.lines(), first), 1));
        w.N3Click();
        QCOMPARE(ans.boxes().size(), 1);
        // The bill total reads 0.3, without trailing zeros, like the 65 above.
        QCOMPARE(ans.boxes().first().text, QStringLiteral("此单合计金额为【0.3】元"));
        // and the plate change shows the visit's total as it reads
        const auto dlg = PlateChangeFor(nullptr, v);
        QVERIFY(dlg);
        QCOMPARE(dlg->Label7->text(), QStringLiteral("￥0.3 元"));
    }

    void changeOfAnOpenVisitFillsTheDialog()
    {
        TestDb t;
        const House h = fill();
        const auto dlg = PlateChangeFor(nullptr, h.woman);
        QVERIFY(dlg);
        // The open visit fills the dialog with its section, plate and key, and the amount field
        // shows the woman's 5.
        QCOMPARE(dlg->visit, (VisitRef{Section::Women, QStringLiteral("2"), h.woman}));
        QCOMPARE(dlg->Label6->text(), QStringLiteral("2"));
        QCOMPARE(dlg->Edit3->text(), QStringLiteral("￥5 元"));
    }

    void changeOfAVisitNoLongerOpenWarns()
    {
        TestDb t;
        const House h = fill();
        Msg::ScriptedAnswerer ans;
        TFrmSearchLib w;
        w.show();
        w.BitBtn1Click();
        int r = -1;
        // The hung man's visit has one line, so its row is the one selected.
        for (int i = 0; i < w.lines()->rowCount(); ++i)
            if (w.lines()->row(i).keyid == h.manHung)
                r = i;
        w.ListView1->setCurrentIndex(w.lines()->index(r, 1));
        w.N2Click();
        QCOMPARE(ans.boxes().size(), 1);
        QCOMPARE(ans.boxes().first().text, closedVisitWarning());
        QCOMPARE(ans.boxes().first().flags, 48);
        // The warning comes instead of the dialog: no edit dialog is created under the window.
        QVERIFY(w.findChildren<TFrmEditLibDate *>().isEmpty());
    }
};

QTEST_MAIN(TestConsumption)
#include "test_consumption.moc"
