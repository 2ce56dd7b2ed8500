#pragma once
#include <QDateTime>
#include <QString>

#include "data/money.h"

// Texts of money and time as the windows show and store them.
namespace fmt {
// "0.00": 12.5 -> "12.50".
inline QString money(Money v) { return v.toString(); }
// The shortest plain form of an amount: 25 -> "25", 12.5 -> "12.5".
inline QString general(Money v) { return v.plain(); }
// "yyyy-mm-dd hh:mm:ss" of the local clock, the one stored form.
inline QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }
inline QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace fmt
