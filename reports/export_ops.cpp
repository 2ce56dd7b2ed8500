/*
 * Maps the command-line names to reports and builds each report's file name and header row.
 * write() opens a CsvWriter, writes the captions and then runs the writer function for the report.
 * Each writer ends every row through Rows, which counts the rows and calls Progress every kStep
 * rows. If Progress returns false, the writer returns false and write() cancels the file. Progress
 * is also called with 0 before the rows, with a negative share during the cards read-ahead, and
 * with 1 before the commit.
 */
#include "reports/export_ops.h"

#include "billing/history_ops.h"
#include "cards/card_ops.h"
#include "data/clock.h"
#include "data/format.h"
#include "reports/consumption_ops.h"
#include "reports/csv_ops.h"
#include "reports/stockout_ops.h"
#include "reports/techstats_ops.h"

namespace exports {

namespace {

// Progress is told every this many rows.
constexpr qint64 kStep = 4096;
// Payments of all cards read ahead at a time (see cards::ListReader).
constexpr int kAheadSlice = 20000;

// Pairs one command-line name with its report; reportNames() lists the names in the order of
// kNames.
struct Named {
    const char *name;
    Report report;
};
constexpr Named kNames[] = {
    {"history", Report::History},     {"technician", Report::Technician}, {"consumption", Report::Consumption},
    {"stockout", Report::StockOut},   {"cards", Report::Cards},
};

// The columns the windows show, by their columns in the models and lists.
enum ConsumptionColumn { CPlate = 1, CAmount, CItem, CTime, COnAccount, CName, CJsno, CKeyid };
// CPlate is 1, so this list holds column indexes 1 to 6 and 8; column 0 and CJsno (7) are not
// exported.
const QList<int> kConsumptionShown{CPlate, CAmount, CItem, CTime, COnAccount, CName, CKeyid};
const QList<int> kTechnicianShown{1, 2, 3, 4, 5};  // plate, amount, time, on account, name
const QList<int> kHistoryShown{1, 2, 3, 4};        // plate, amount, opened, section

// Each index must be below all.size(); the captions come out in the order of COLUMNS.
QStringList pick(const QStringList &all, const QList<int> &columns)
{
    QStringList out;
    for (int c : columns)
        out << all.at(c);
    return out;
}

QString onAccountText(bool onAccount) { return onAccount ? QStringLiteral("是") : QStringLiteral("否"); }

// Rows as they are written, and the progress told.
class Rows {
public:
    Rows(CsvWriter &csv, const Progress &progress) : m_csv(csv), m_progress(progress) {}
    CsvWriter &csv() { return m_csv; }
    // Ends a list row; false when the export is to stop.
    bool done(double share = -1)
    {
        m_csv.endRow();
        ++m_rows;
        // Progress is called only when the count reaches a multiple of kStep (4096, 8192, …);
        // every other row returns true at once. A share of -1 means the share is unknown.
        return m_rows % kStep != 0 || tell(share);
    }
    // With no callback the export never stops.
    bool tell(double share) { return !m_progress || m_progress(m_rows, share); }
    qint64 count() const { return m_rows; }

private:
    CsvWriter &m_csv;
    // Only a reference is kept, so the Progress must outlive this object, as the parameter of
    // write() does.
    const Progress &m_progress;
    qint64 m_rows = 0;
};

bool writeHistory(const Request &r, Rows &rows)
{
    // All visits are loaded first so the share is known: with 4 visits the shares after each row
    // are 0.25, 0.5, 0.75 and 1.
    const QList<SettledVisit> visits = LoadSettledVisits(r.start, r.end);
    for (qsizetype i = 0; i < visits.size(); ++i) {
        const SettledVisit &v = visits.at(i);
        rows.csv().field(v.plate).field(CsvWriter::amount(v.amount)).field(CsvWriter::time(v.opened))
            .field(sectionName(v.section));
        if (!rows.done(double(i + 1) / double(visits.size())))
            return false;
    }
    return true;
}

bool writeTechnician(const Request &r, Rows &rows)
{
    const auto q = TechRecordsQuery(r.technician, r.start, r.end);
    // The query gives no total, so each row reports an unknown share.
    while (q->next()) {
        const TechRecord t = ReadTechRecord(*q);
        rows.csv().field(t.plate).field(CsvWriter::amount(t.amount)).field(CsvWriter::time(t.time))
            .field(onAccountText(t.onAccount)).field(t.name);
        if (!rows.done())
            return false;
    }
    return true;
}

bool writeConsumption(const Request &r, Rows &rows)
{
    ConsumptionReader reader(r.start, r.end);
    // Lines outside the range are always included here, whatever addStrays() returns.
    reader.addStrays();
    ConsumptionLine l;
    QString keyid;
    while (reader.next(&l)) {
        // The same string is reused for each row's keyid.
        keyid.setNum(l.keyid);
        rows.csv().field(l.plate).field(CsvWriter::amount(l.amount)).field(l.item).field(CsvWriter::time(l.time))
            .field(onAccountText(l.onAccount)).field(l.name).field(keyid);
        if (!rows.done(reader.done()))
            return false;
    }
    return true;
}

bool writeStockOut(const Request &r, Rows &rows)
{
    const auto q = StockIssuesQuery(r.item, r.start, r.end);
    bool first = true;
    while (q->next()) {
        const StockIssue s = ReadStockIssue(*q);
        // The item's stock and its last count stand on the first row only,
        // as in the window (which marks the rows below with a ditto).
        rows.csv().field(s.id).field(s.code).field(s.name).field(first ? s.stock : QString()).field(s.issued)
            .field(CsvWriter::time(s.time)).field(first ? s.counted : QString());
        first = false;
        if (!rows.done())
            return false;
    }
    return true;
}

bool writeCards(const Request &r, Rows &rows)
{
    cards::ListReader reader(r.allCards, r.cardNo, r.withPayments);
    // All cards' payments lie all over the payment table: read it in its
    // own order first, as the window does while it is idle.
    if (r.allCards && r.withPayments)
        while (reader.readAhead(kAheadSlice))
            if (!rows.tell(-1))
                return false;
    cards::ListEntry e;
    while (reader.next(&e)) {
        // Payment rows and card rows fill the same four columns with different fields.
        if (e.payment)
            rows.csv().field(cards::cellText(e, cards::ColCardNo).trimmed()).field(e.name)
                .field(CsvWriter::amount(e.money)).field(CsvWriter::time(cards::cellText(e, cards::ColMoney)));
        else
            rows.csv().field(e.no).field(e.name).field(e.text).field(CsvWriter::amount(e.money));
        if (!rows.done())
            return false;
    }
    return true;
}

// A text that may stand in a file name on Windows and elsewhere.
QString fileNamePart(const QString &text)
{
    // The text is trimmed first, then each reserved or control character becomes "_": " a/b:c "
    // gives "a_b_c".
    QString out = text.trimmed();
    for (QChar &c : out)
        if (QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 32)
            c = u'_';
    return out;
}

}  // namespace

std::optional<Report> reportNamed(const QString &name)
{
    // The match is exact and case-sensitive; an unknown name gives nullopt.
    for (const Named &n : kNames)
        if (name == QLatin1String(n.name))
            return n.report;
    return std::nullopt;
}

QStringList reportNames()
{
    QStringList out;
    for (const Named &n : kNames)
        out << QLatin1String(n.name);
    return out;
}

QString title(Report report)
{
    switch (report) {
    case Report::History: return QStringLiteral("已结帐目查询");
    case Report::Technician: return QStringLiteral("技师薪酬统计");
    case Report::Consumption: return QStringLiteral("数据统计");
    case Report::StockOut: return QStringLiteral("商品出库查询");
    case Report::Cards: return QStringLiteral("卡清单查询");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString fileName(const Request &request)
{
    QStringList parts{title(request.report)};
    switch (request.report) {
    case Report::Technician: parts << fileNamePart(request.technician); break;
    case Report::StockOut: parts << fileNamePart(request.item); break;
    // The cards name has no period; it returns here with today's day, before removeAll() runs.
    case Report::Cards:
        if (!request.allCards)
            parts << fileNamePart(request.cardNo);
        if (request.withPayments)
            parts << QStringLiteral("明细");
        parts << fmt::day(Clock::today());
        return parts.join(u'-') + QStringLiteral(".csv");
    default: break;
    }
    parts << fmt::day(request.start.date()) << fmt::day(request.end.date());
    // An empty technician or item part is dropped so that no double dash appears, e.g.
    // "技师薪酬统计-<start>-<end>.csv".
    parts.removeAll(QString());
    return parts.join(u'-') + QStringLiteral(".csv");
}

QStringList captions(Report report)
{
    switch (report) {
    case Report::History: return pick(SettledVisitCaptions(), kHistoryShown);
    case Report::Technician: return pick(TechRecordCaptions(), kTechnicianShown);
    case Report::Consumption: return pick(ConsumptionCaptions(), kConsumptionShown);
    case Report::StockOut: return StockIssueCaptions();
    case Report::Cards:
        return {QStringLiteral("贵宾卡号"), QStringLiteral("贵宾姓名"), QStringLiteral("贵宾手机号码"),
                QStringLiteral("余额")};
    }
    return {};
}

Result write(const Request &request, const QString &path, const Progress &progress)
{
    Result result;
    CsvWriter csv(path);
    if (!csv.open()) {
        result.error = csv.error();
        return result;
    }
    // The header row counts in csv.rows() but not in result.rows, which comes from Rows.
    csv.row(captions(request.report));
    Rows rows(csv, progress);
    // If this first call returns false, the export is cancelled before any list row is read.
    bool whole = rows.tell(0);
    if (whole) {
        switch (request.report) {
        case Report::History: whole = writeHistory(request, rows); break;
        case Report::Technician: whole = writeTechnician(request, rows); break;
        case Report::Consumption: whole = writeConsumption(request, rows); break;
        case Report::StockOut: whole = writeStockOut(request, rows); break;
        case Report::Cards: whole = writeCards(request, rows); break;
        }
    }
    // The row count is returned for a cancelled export too.
    result.rows = rows.count();
    // The final call with 1 can still cancel after every row is written, before the file takes its
    // name.
    if (!whole || !rows.tell(1)) {
        csv.cancel();
        result.status = Result::Cancelled;
        return result;
    }
    // The status stays Failed, its default, and carries the writer's error.
    if (!csv.commit()) {
        result.error = csv.error();
        return result;
    }
    result.status = Result::Written;
    return result;
}

}  // namespace exports
