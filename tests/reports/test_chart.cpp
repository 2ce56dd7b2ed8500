// The turnover chart: its figures equal the sums the database gives for each
// day or month, the window draws exactly those figures, and the picture is
// saved. Opened from the consumption window for that window's period.

#include <QBarSet>
#include <QChartView>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "data/clock.h"
#include "reports/chart_ops.h"
#include "reports/frmchart.h"
#include "reports/frmsearchlib.h"
#include "tests/reports/fixture.h"
#include "tests/support/testdb.h"

namespace {

// Adds one row of guest counts for a date and section (0 for men, 1 for women, as in the visits
// below), which the chart reads as its guest figures.
void guests(const QString &day, int sex, int n)
{
    TestDb::exec(QStringLiteral("insert into tbl_mycount(mydate,sex,mycount) values(:p1,:p2,:p3)"),
                 {{":p1", day}, {":p2", sex}, {":p3", n}});
}

// The fen a direct sum of the database gives for the lines of a day (or a
// month: "2024-05") in SEX, on account left out. Times and days are
// compared as their stored texts (PostgreSQL keeps them as timestamp and
// date, whose text is the same "yyyy-mm-dd hh:mm:ss").
qint64 sumOf(const QString &period, int sex)
{
    // Rounding before the cast turns a float sum such as 12.8 into exactly 1280 fen instead of
    // truncating a value just under it; coalesce makes a day without lines give 0.
    return TestDb::scalar(QStringLiteral("select cast(round(coalesce(sum(d.domoney),0)*100) as integer) "
                                         "from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                                         "where cast(d.dotime as text) like :p1 and l.sex=:p2 and d.flag<>8"),
                          {{":p1", period + QStringLiteral("%")}, {":p2", sex}})
        .toLongLong();
}

qint64 guestsOf(const QString &period)
{
    // A date or month without counts gives 0 through coalesce, e.g. "2024-05-02" in the three-day
    // case.
    return TestDb::scalar(QStringLiteral("select coalesce(sum(mycount),0) from tbl_mycount where cast(mydate as text) like :p1"),
                          {{":p1", period + QStringLiteral("%")}})
        .toLongLong();
}

}  // namespace

class TestChart : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void figuresAreTheDatabaseSums_data();
    void figuresAreTheDatabaseSums();
    void windowDrawsTheFigures();
    void consumptionWindowOpensItsPeriod();

private:
    TestDb *m_db = nullptr;
};

void TestChart::init()
{
    // The database is held from init to cleanup, and each test function fills it again through the
    // rows below.
    m_db = new TestDb;
    // Clock stays pinned to this moment until cleanup unpins it.
    Clock::pin(QDateTime(QDate(2024, 5, 31), QTime(20, 0, 0)));
    // Men's plate 12 over midnight from April 30th, women's 20 on May 1st,
    // a men's visit of May 3rd with a line on account, and a line in June.
    const qint64 v12 = fx::visit("12", 0, "2024-04-30 22:00:00", 1);
    fx::line(v12, "12", "浴资", 5, "2024-04-30 22:00:00");
    fx::line(v12, "12", "可乐", 12.8, "2024-05-01 00:10:00");
    const qint64 w20 = fx::visit("20", 1, "2024-05-01 09:00:00", 1);
    fx::line(w20, "20", "浴资", 5, "2024-05-01 09:00:00");
    fx::line(w20, "20", "服务费", 0.1, "2024-05-01 10:00:00");
    fx::line(w20, "20", "服务费", 0.2, "2024-05-01 10:00:01");
    const qint64 v30 = fx::visit("30", 0, "2024-05-03 12:00:00", 8);
    fx::line(v30, "30", "浴资", 5, "2024-05-03 12:00:00");
    // The 20 carries flag 8, which sumOf leaves out, so the men's figure of May 3rd is the bath of
    // 5 alone.
    fx::line(v30, "30", "搓澡", 20, "2024-05-03 12:30:00", 8);
    // The June line is outside the three-day period but inside the 62- and 63-day ones; with April
    // 30th's bath of 5 it makes their 33.10, which is 10 more than 23.10.
    const qint64 v40 = fx::visit("40", 0, "2024-06-02 12:00:00");
    fx::line(v40, "40", "浴资", 5, "2024-06-02 12:00:00");
    guests("2024-04-30", 0, 1);
    guests("2024-05-01", 1, 3);
    guests("2024-05-01", 0, 2);
    guests("2024-05-03", 0, 1);
    guests("2024-06-02", 0, 1);
}

void TestChart::cleanup()
{
    Clock::unpin();
    delete m_db;
}

void TestChart::figuresAreTheDatabaseSums_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("turnover");
    // Traced: May 1st has 12.80 for men (after midnight) and 5 + 0.10 + 0.20 for women, and May
    // 3rd has the men's 5, with the 20 on account left out: 12.80 + 5.30 + 5 = 23.10.
    QTest::newRow("three days")
        << QDateTime(QDate(2024, 5, 1), QTime(0, 0)) << QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59))
        << QStringList{"05-01", "05-02", "05-03"} << "23.10";
    // April 30th through June 30th is 1 + 31 + 30 = 62 days, which still gives one bucket per day;
    // the labels are left empty, so only their count is checked.
    QTest::newRow("62 days stay days")
        << QDateTime(QDate(2024, 4, 30), QTime(0, 0)) << QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59))
        << QStringList() << "33.10";
    // One more day, to July 1st, makes 63 days and the chart goes by month; April holds nothing
    // before the 30th and July holds nothing, so whole-month sums still match.
    QTest::newRow("63 days go by month")
        << QDateTime(QDate(2024, 4, 30), QTime(0, 0)) << QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59))
        << QStringList{"2024-04", "2024-05", "2024-06", "2024-07"} << "33.10";
    // From 09:30 only the lines of 0.10 and 0.20 fall inside; the bath at 09:00 and the line at
    // 00:10 stay out.
    QTest::newRow("an afternoon")
        << QDateTime(QDate(2024, 5, 1), QTime(9, 30)) << QDateTime(QDate(2024, 5, 1), QTime(23, 0))
        << QStringList{"05-01"} << "0.30";
}

void TestChart::figuresAreTheDatabaseSums()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, labels);
    QFETCH(QString, turnover);
    const TurnoverChart c = TurnoverByDay(start, end);
    QStringList got;
    for (const TurnoverBucket &b : c.buckets)
        got << b.label;
    // An empty label list marks the 62-day row, where only the number of buckets is checked.
    if (labels.isEmpty())
        QCOMPARE(got.size(), 62);
    else
        QCOMPARE(got, labels);
    QCOMPARE(c.turnover.toString(), turnover);
    qint64 allGuests = 0;
    for (const TurnoverBucket &b : c.buckets) {
        // The bucket's first moment, as a month or as a date, becomes the LIKE prefix for sumOf
        // and guestsOf.
        const QString period = b.first.toString(c.byMonth ? QStringLiteral("yyyy-MM") : QStringLiteral("yyyy-MM-dd"));
        // Whole days and months: the direct sums; a period cut within a day
        // has only its own hours.
        if (start.time() == QTime(0, 0) && end.time() == QTime(23, 59, 59)) {
            QCOMPARE(b.men.fen(), sumOf(period, 0));
            QCOMPARE(b.women.fen(), sumOf(period, 1));
        }
        // Guest counts are kept per date, so even the afternoon row expects the whole day's 5
        // guests on 05-01.
        QCOMPARE(b.guests, guestsOf(period));
        allGuests += b.guests;
    }
    // The chart's guests must equal the sum over its buckets: 5 + 0 + 1 = 6 for the three days.
    QCOMPARE(c.guests, allGuests);
}

void TestChart::windowDrawsTheFigures()
{
    TFrmChart w;
    w.showPeriod(QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59)));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.caption(), QStringLiteral("营业图表"));
    // The title carries the period, turnover and guests of the three days traced in
    // figuresAreTheDatabaseSums_data.
    QCOMPARE(w.ChartView1->chart()->title(), QStringLiteral("2024-05-01 至 2024-05-03    营业额：￥23.10    客人：6 人"));
    const QList<QBarSet *> sets = w.bars()->barSets();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(0)->label(), QStringLiteral("男部"));
    QCOMPARE(sets.at(1)->label(), QStringLiteral("女部"));
    // Per day 05-01, 05-02, 05-03: men 12.8, 0, 5; women 5 + 0.1 + 0.2 = 5.3, 0, 0; guests 3 + 2 =
    // 5, 0, 1.
    const QList<qreal> men{12.8, 0, 5}, women{5.3, 0, 0}, people{5, 0, 1};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sets.at(0)->at(i), men.at(i));
        QCOMPARE(sets.at(1)->at(i), women.at(i));
        QCOMPARE(w.guestLine()->at(i).y(), people.at(i));
    }

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("营业图表.png"));
    QVERIFY(w.savePicture(png));
    const QImage saved(png);
    QVERIFY(!saved.isNull());
    // The saved picture has the view's size in device pixels, so at a ratio of 2 it is twice the
    // widget's size.
    QCOMPARE(saved.size(), w.ChartView1->size() * w.ChartView1->devicePixelRatioF());
    // A path into a folder that does not exist makes savePicture return false.
    QVERIFY(!w.savePicture(dir.filePath(QStringLiteral("no/such/folder/x.png"))));
}

void TestChart::consumptionWindowOpensItsPeriod()
{
    TFrmSearchLib w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.DateTimePicker1->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    w.DateTimePicker2->setDateTime(QDateTime(QDate(2024, 5, 3), QTime(23, 59, 59)));
    QString title;
    // The single shot is queued before the click. It reads the title only if, once events run, a
    // chart is the active modal widget, and it closes that chart. If no chart is modal, title
    // stays empty and the comparison below fails.
    QTimer::singleShot(0, this, [&] {
        if (auto *chart = qobject_cast<TFrmChart *>(QApplication::activeModalWidget())) {
            title = chart->ChartView1->chart()->title();
            chart->close();
        }
    });
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("2024-05-01 至 2024-05-03    营业额：￥23.10    客人：6 人"));
}

QTEST_MAIN(TestChart)
#include "test_chart.moc"
