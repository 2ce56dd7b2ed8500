#pragma once
// The turnover chart's figures: what the house took in each day (or month)
// of a period, per section, and how many guests it counted.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "data/money.h"

struct TurnoverBucket {
    QDate first;    // the day, or the first day of the month
    QString label;  // "05-01", or "2024-05" when grouped by month
    Money men;
    Money women;
    qint64 guests = 0;
};

struct TurnoverChart {
    QList<TurnoverBucket> buckets;  // every day (month) of the period, in order, empty ones too
    bool byMonth = false;
    Money turnover;      // the period's turnover, as the consumption window shows it
    qint64 guests = 0;   // all guests counted in the period
};

// Periods longer than this many days are grouped by month.
inline constexpr int kChartDaysByDay = 62;

// Lines charged from START to END that are not on account, summed per day
// and per section of their visit; guests counted per day of the period.
TurnoverChart TurnoverByDay(const QDateTime &start, const QDateTime &end);
