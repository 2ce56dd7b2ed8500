#pragma once
// Consumption statistics: every line charged in a period with its visit's
// section and its technician, the period's turnover, the guests counted
// per section, and the removal of a whole visit.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "data/money.h"
#include "data/query.h"
#include "data/section.h"
#include "reports/statementmodel.h"

struct ConsumptionLine {
    qint64 id = 0;      // tbl_detail.ID
    QString plate;      // cardno; a null text when NULL
    Money amount;       // domoney
    QString item;       // dotail
    QString time;       // dotime
    bool onAccount = false;  // flag 8
    QString name;       // jsname, empty when the line names no known technician
    QString jsno;
    qint64 keyid = 0;   // the visit
    std::optional<Section> section;  // the visit's section
};

// The columns of the line list, in the order of ConsumptionModel::Column:
// "编号", "号码牌", "金额", "项目", "时间", "是否挂账", "技师姓名", "技师编号",
// "流水账号".
QStringList ConsumptionCaptions();

// A range of visit keys, FIRST to LAST; empty when FIRST > LAST.
struct VisitKeys {
    qint64 first = 1;
    qint64 last = 0;
    bool isEmpty() const { return first > last; }
    bool operator==(const VisitKeys &) const = default;
};

// The line list of a period is ordered by visit key, plate and line key.
// Visits are numbered in the order they open and a line is charged while
// its visit is open, so the lines of a period lie in a short range of
// visit keys: from the first visit still open when the period starts to
// the last one opened before it ends. The list walks the visit-key index
// over that range instead of sorting every line of the period.

// The range as the visits show it: from the earliest of the first visit
// opened in the period, the visits still open now and the visits of the
// day before that have a line in it, to the last visit opened before END.
// Quick (a few index probes) and right for every house whose clock runs
// forward; FindConsumptionStrays finds whatever lies outside it.
VisitKeys ConsumptionVisitRange(const QDateTime &start, const QDateTime &end);

// Whether lines of the period whose visit exists lie below or above KEYS
// (a visit open for more than a day, a clock set back). Reads every line
// of the period.
struct ConsumptionStrays {
    bool below = false;
    bool above = false;
};
ConsumptionStrays FindConsumptionStrays(const QDateTime &start, const QDateTime &end, const VisitKeys &keys);

// Which lines of the period a statement of the line list reads.
enum class ConsumptionPart {
    Below,   // visits before the range (ordered by a sort of their few lines)
    Range,   // the visits of the range, in the order of the visit-key index
    Above,   // visits after the range
};

// The statement of one part of the line list: lines charged from START to
// END whose visit exists; read each row with ReadConsumptionLine (TEXTS
// shares the texts that repeat). The parts Below, Range and Above in turn
// give every line of the period ordered by visit; Below and Above order the
// lines of a visit by plate and line key, Range (read from the visit-key
// index without a sort) by line key only: a visit's lines carry one plate,
// and a reader that meets a visit with lines under several plates puts
// them in plate order itself (SortVisitByPlate).
std::unique_ptr<RowStatement> ConsumptionLinesQuery(const QDateTime &start, const QDateTime &end,
                                                    const VisitKeys &keys,
                                                    ConsumptionPart part = ConsumptionPart::Range);
ConsumptionLine ReadConsumptionLine(const RowStatement &q, TextCache &texts);

// The line list of a period in the order the consumption window shows it,
// read a line at a time: the lines of the visits of ConsumptionVisitRange
// first, each visit's lines in plate order; addStrays() then brings in the
// lines of the period outside that range. Statements stay open until the
// last line is read or the reader is destroyed.
class ConsumptionReader {
public:
    ConsumptionReader(const QDateTime &start, const QDateTime &end);
    ConsumptionReader(const ConsumptionReader &) = delete;
    ConsumptionReader &operator=(const ConsumptionReader &) = delete;

    // Looks for lines of the period outside the range (FindConsumptionStrays)
    // and reads them in their places. Lines below the range come first, so
    // the list starts again: then it returns true and the next line is the
    // first of the list.
    bool addStrays();
    // The next line into *OUT; false after the last one.
    bool next(ConsumptionLine *out);
    bool hasPending() const { return m_parts.hasPending() || !m_visit.isEmpty() || m_next; }
    // How far the reading has come, 0 to 1, by the visit of the last line
    // given within the range.
    double done() const;

private:
    bool nextOfPart(ConsumptionLine *out);

    QDateTime m_start, m_end;
    VisitKeys m_keys;
    StatementQueue<RowStatement> m_parts;
    TextCache m_texts;
    QList<ConsumptionLine> m_visit;         // the rest of the visit being given
    std::optional<ConsumptionLine> m_next;  // the first line of the visit after it
    qint64 m_lastKey = 0;                   // the visit of the line given last
};

// Puts the lines of one visit, read in the order of their keys, in the
// order of their plates (as the database orders texts: no plate first, then
// by the bytes of the text) and keys.
void SortVisitByPlate(QList<ConsumptionLine> &lines);

// Sum of all lines charged in the period that are not on account; 0 when
// there are none.
Money ConsumptionTurnover(const QDateTime &start, const QDateTime &end);

// Guests counted from START's day to END's day in the section, as the sum
// reads as text; empty when nothing was counted.
QString CustomerCount(Section section, const QDate &start, const QDate &end);

// Removes the visit KEYID with its lines, their copies, the lines it handed
// to another bill by a merge, and the service records of every technician
// who served it. LINEID is the line the cashier chose. The deletion trail
// gets one row 整单: the visit's plate, how many lines and their sum. One
// transaction: all of it goes or nothing.
void DeleteVisit(qint64 lineId, qint64 keyid);

// The sum of the visit's lines; nothing when it has none left.
std::optional<Money> BillTotal(qint64 keyid);
