#pragma once
// The desks' log, tbl_desklog: one row for every visit a desk opens,
// settles, puts on account or merges away, with the desk's StationName, so
// that each desk's shift (交班) adds up its own work. Each row is written in
// the transaction of the change it records.

#include <QString>

#include "data/money.h"
#include "data/section.h"

namespace desklog {

inline const QString CheckIn = QStringLiteral("开单");        // domoney: the visit's opening total
inline const QString Cash = QStringLiteral("现金结账");       // domoney: the bill settled in cash
inline const QString Card = QStringLiteral("刷卡结账");       // domoney: the bill debited from a card
inline const QString OnAccount = QStringLiteral("挂账");      // domoney: the bill put on account
inline const QString Merge = QStringLiteral("合帐");          // domoney: the total merged into another visit

// Writes one row at the clock's time with this station's StationName.
void record(const QString &kind, Section section, const QString &plate, qint64 visit, Money amount);

}  // namespace desklog
