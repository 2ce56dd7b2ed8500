#pragma once
// The shift handover (交班): what one desk took in since its last handover,
// added up from its rows of the desks' log (tbl_desklog), the card ledger
// (tbl_cardlog) and the deletion trail (tbl_deletelog); the handover that
// records those figures in tbl_shift; and the handovers recorded before.
//
// A shift holds the rows its station wrote after the previous shift's last
// rows, whatever their time: a row written in the second of a handover
// belongs to one shift exactly. Every function throws DbError when the
// database refuses a statement.

#include <QList>
#include <QString>
#include <optional>

#include "data/money.h"
#include "data/section.h"

namespace shift {

// One row of the deletion trail, as the shift lists it.
struct Deletion {
    QString time;  // "yyyy-mm-dd hh:mm:ss"
    QString what;  // 明细, 技师记录, 整单, 初始化
    std::optional<Section> section;
    QString plate;
    QString item;
    Money amount;
    QString technician;
};

struct Figures {
    qint64 id = 0;  // the handover's key; 0 for the shift still open
    QString station;
    QString start;  // "yyyy-mm-dd hh:mm:ss"; the previous handover's end
    QString end;    // the handover's moment; empty while the shift is open

    int menIn = 0;  // visits opened (开单) in the men's section
    int womenIn = 0;
    int cashCount = 0;  // bills settled in cash
    Money cashSum;
    int cardCount = 0;  // bills debited from cards
    Money cardSum;
    int accountCount = 0;  // bills put on account (挂账)
    Money accountSum;
    int mergeCount = 0;  // visits merged into others, with the totals they took along
    Money mergeSum;
    int deleteCount = 0;  // lines, service records and visits deleted (the initialisation is listed only)
    Money deleteSum;
    int topUpCount = 0;  // card top-ups
    Money topUpSum;       // the amounts typed, taken in cash
    Money topUpIncrease;  // what they added to the balances
    Money cashExpected;   // cash settlements and top-ups typed: what the drawer should hold
    int openCount = 0;    // visits of every desk still open at that moment
    Money openSum;

    // The last row of each log the shift holds (0: none yet).
    qint64 deskLogId = 0;
    qint64 cardLogId = 0;
    qint64 deleteLogId = 0;

    QList<Deletion> deletions;  // oldest first
};

// The open shift of STATION as it stands now.
Figures current(const QString &station);

// Closes the open shift of STATION: records its figures as they are at this
// moment in tbl_shift, in one transaction, and returns what was recorded.
// The next shift starts empty at its end.
Figures handOver(const QString &station);

// A recorded handover with the deletions it listed; nothing when there is
// no handover ID.
std::optional<Figures> recorded(qint64 id);

// The recorded handovers of every station, newest first, at most LIMIT.
struct Handover {
    qint64 id = 0;
    QString station;
    QString start;
    QString end;
    Money cashExpected;
};
QList<Handover> handovers(int limit = 500);

}  // namespace shift
