#pragma once
// Today's settled bills: the visits opened today and closed by settlement,
// and the lines of one of them.

#include <QList>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "billing/settlement_ops.h"

struct SettledVisit {
    qint64 id = 0;
    QString plate;
    Money amount;  // libmoney
    QString opened;     // libtime, "yyyy-mm-dd hh:mm:ss"
    Section section = Section::Men;
};

// The columns of the list of settled visits: "编号", "号 牌", "消费金额",
// "消费时间" (when the visit opened), "部 室".
QStringList SettledVisitCaptions();

// Visits opened from START to END and settled, newest settlement first;
// visits merged into another one are left out, whether they had lines or
// not.
QList<SettledVisit> LoadSettledVisits(const QDateTime &start, const QDateTime &end);
// Those opened today, 00:00:00 up to this second.
QList<SettledVisit> LoadSettledVisits();
// The period of LoadSettledVisits(): today from 00:00:00 up to this second.
QDateTime SettledTodayStart();

// Whether the visit was merged into another visit's bill: closed without a
// closing time (only settlement sets one), or its lines copied into
// another bill.
bool IsMergedAway(qint64 visitId);

// The closed own lines of the visit charged today, newest first, then the
// lines merged into it today (found by the visit's own key, so they show
// even when none of its own lines fall in today's period), newest first.
QList<VisitLine> LoadSettledLines(const QString &plate, qint64 visitId);
