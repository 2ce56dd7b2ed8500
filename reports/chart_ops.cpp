/*
 * Builds the turnover chart for a period. It first lays out one empty bucket per day or month,
 * indexed by the bucket's start date. It then adds each day's money per section from the detail
 * lines, and each day's guest counts. Last, it takes the period's total from ConsumptionTurnover.
 * Money rows whose day matches no bucket, or whose section code is unknown, are dropped.
 */
#include "reports/chart_ops.h"

#include <QHash>

#include "data/query.h"
#include "data/section.h"
#include "reports/consumption_ops.h"

namespace {

// A monthly bucket is keyed by the first of its month, so any date finds it: 2024-05-17 maps to
// 2024-05-01.
QDate bucketStart(const QDate &d, bool byMonth) { return byMonth ? QDate(d.year(), d.month(), 1) : d; }

}  // namespace

TurnoverChart TurnoverByDay(const QDateTime &start, const QDateTime &end)
{
    TurnoverChart chart;
    if (end < start)
        return chart;
    // The day count is inclusive: 1 May to 2 July is 63 days, more than 62, so the chart goes by
    // month, while 1 May to 1 July (62 days) stays daily.
    chart.byMonth = start.date().daysTo(end.date()) + 1 > kChartDaysByDay;
    QHash<QDate, int> index;
    // Starting from bucketStart keeps the monthly loop on the first of each month, so addMonths
    // always lands on the next bucket's key.
    for (QDate d = bucketStart(start.date(), chart.byMonth); d <= end.date();
         d = chart.byMonth ? d.addMonths(1) : d.addDays(1)) {
        index.insert(d, int(chart.buckets.size()));
        chart.buckets.append({d,
                              d.toString(chart.byMonth ? QStringLiteral("yyyy-MM") : QStringLiteral("MM-dd")),
                              Money(), Money(), 0});
    }
    auto bucketOf = [&](const QString &day) -> TurnoverBucket * {
        // Only the first ten characters are parsed; a day text in another form gives an invalid
        // date that matches no bucket.
        const QDate d = QDate::fromString(day.left(10), QStringLiteral("yyyy-MM-dd"));
        const auto it = index.constFind(bucketStart(d, chart.byMonth));
        return it == index.cend() ? nullptr : &chart.buckets[*it];
    };

    Query money(QStringLiteral("select date(d.dotime) as day, l.sex as sex, sum(d.domoney) as summoney "
                               "from tbl_detail d join tbl_lib l on l.ID=d.keyid "
                               "where d.dotime between :p1 and :p2 and d.flag<>8 group by 1, 2"));
    money.bind(QStringLiteral(":p1"), start).bind(QStringLiteral(":p2"), end);
    while (money.next()) {
        TurnoverBucket *b = bucketOf(money.text(QStringLiteral("day")));
        const std::optional<Section> s = sectionOfCode(money.integer(QStringLiteral("sex")));
        if (!b || !s)
            continue;
        (*s == Section::Men ? b->men : b->women) += money.money(QStringLiteral("summoney"));
    }

    Query guests(QStringLiteral("select mydate, sum(mycount) as n from tbl_mycount "
                                "where mydate between :p1 and :p2 group by mydate"));
    guests.bind(QStringLiteral(":p1"), start.date().toString(QStringLiteral("yyyy-MM-dd")))
        .bind(QStringLiteral(":p2"), end.date().toString(QStringLiteral("yyyy-MM-dd")));
    while (guests.next()) {
        const qint64 n = guests.integer(QStringLiteral("n"));
        // The chart's total counts every guest row, even one that finds no bucket.
        chart.guests += n;
        if (TurnoverBucket *b = bucketOf(guests.text(QStringLiteral("mydate"))))
            b->guests += n;
    }
    // The total comes from a query without the join to tbl_lib, so it can include lines whose
    // section the buckets dropped.
    chart.turnover = ConsumptionTurnover(start, end);
    return chart;
}
