#include "frontdesk/entry_ops.h"

#include <algorithm>
#include <functional>

#include "data/clock.h"
#include "data/desklog.h"
#include "data/query.h"
#include "data/settings.h"
#include "frontdesk/lookup_ops.h"

namespace {

const QString P1 = QStringLiteral(":p1");
const QString P2 = QStringLiteral(":p2");
const QString P3 = QStringLiteral(":p3");
const QString P4 = QStringLiteral(":p4");
const QString P5 = QStringLiteral(":p5");
const QString P6 = QStringLiteral(":p6");
const QString P = QStringLiteral(":p");

// The most a technician's service can be reported at, in whole yuan.
constexpr qint64 MaxReportYuan = 99'999;

bool asciiDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Today's guest count of the section goes up by one, in one statement: a
// desk that counts the day's first guest at the same moment as another
// waits for the other's row and adds to it.
void countGuest(Section section)
{
    Query q(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,:p1,:p2) "
                           "on conflict(sex, mydate) do update set mycount=tbl_mycount.mycount+1"));
    q.bind(P1, Clock::today()).bind(P2, section).exec();
}

// Raises the total of the plate's open visit, which the operation has
// taken (LockOpenVisit), so exactly one row changes.
void raiseTotal(Section section, const QString &plate, Money amount)
{
    Query q(QStringLiteral("Update tbl_lib set libmoney=round(libmoney+:p1, 2) where cardno=:p2 and libflag=0 and sex=:p3"));
    q.bind(P1, amount).bind(P2, plate).bind(P3, section).exec();
    if (q.rowsAffected() != 1)
        throw DbError(QStringLiteral("the open visit of plate %1 changed during the entry").arg(plate));
}

// Inserts a new open visit by INSERT; false when the plate is open in the
// section already: another desk opened it after this operation looked
// (the unique index on open visits refuses the second).
bool insertVisit(const QString &insert, const std::function<void(Query &)> &bindValues)
{
    try {
        Query ins(insert);
        bindValues(ins);
        ins.exec();
        return true;
    } catch (const DbError &e) {
        if (e.isUniqueViolation())
            return false;
        throw;
    }
}

struct NamePrice {
    QString name;
    Money price;
};

NamePrice nameAndPrice(const QString &code)
{
    Query q(QStringLiteral("select ParamName ,ParamPrice from tbl_param where paramno=:p collate nocase"));
    q.bind(P, code);
    if (!q.first())
        return {};
    return {q.text(QStringLiteral("ParamName")), q.money(QStringLiteral("ParamPrice"))};
}

// An item line of the visit, in tbl_detail and in its copy.
void addItemLine(const QString &plate, const NamePrice &item, qint64 visitId)
{
    // The line and its copy carry the same moment.
    const QDateTime when = Clock::now();
    for (const char *sql : {"insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid) "
                            "values(:p1,:p2,:p3,:p4,:p5,:p6)",
                            "insert into tbl_detail_back(jsno,cardno,dotail,domoney,dotime,keyid) "
                            "values(:p1,:p2,:p3,:p4,:p5,:p6)"}) {
        Query q(QString::fromUtf8(sql));
        q.bind(P1, QStringLiteral("")).bind(P2, plate).bind(P3, item.name).bind(P4, item.price)
            .bind(P5, when).bind(P6, visitId).exec();
    }
}

bool hasLines(const QString &plate, qint64 visitId)
{
    Query q(QStringLiteral("Select * from tbl_detail where cardno =:p1 and keyid=:p2"));
    q.bind(P1, plate).bind(P2, visitId);
    return q.first();
}

bool technicianExists(const QString &jsno)
{
    Query q(QStringLiteral("Select * from tbl_js where jsno=:p1"));
    q.bind(P1, jsno);
    return q.first();
}

}  // namespace

QStringList SplitEntry(const QString &text)
{
    QStringList items;
    // The text ends at its first NUL character, as the field's text does.
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();
    const auto blank = [&](qsizetype i) { return i < end && text.at(i).unicode() <= 32; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < end) {
        QString item;
        if (text.at(i) == u'"') {
            ++i;
            while (i < end) {
                if (text.at(i) == u'"') {
                    if (i + 1 < end && text.at(i + 1) == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < end && text.at(i).unicode() > 32 && text.at(i) != u'.')
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        while (blank(i))
            ++i;
        if (i < end && text.at(i) == u'.') {
            if (i + 1 == end)
                items << QString();
            ++i;
            while (blank(i))
                ++i;
        }
    }
    return items;
}

std::optional<QString> ParsePlate(const QString &typed)
{
    if (!asciiDigits(typed))
        return std::nullopt;
    bool ok = false;
    const qlonglong v = typed.toLongLong(&ok);
    if (!ok || v > 200)
        return std::nullopt;
    return QString::number(v);
}

std::optional<Money> ItemPrice(const QString &code)
{
    Query q(QStringLiteral("Select * from tbl_param where paramno=:P1 collate nocase"));
    q.bind(QStringLiteral(":P1"), code);
    if (!q.first())
        return std::nullopt;
    return q.money(QStringLiteral("ParamPrice"));
}

bool IsStockTracked(const QString &code)
{
    Query q(QStringLiteral("Select * from tbl_param where paramno=:p collate nocase"));
    q.bind(P, code);
    return q.first() && q.integer(QStringLiteral("IfKc")) > 0;
}

qint64 ItemIdOfCode(const QString &code)
{
    Query q(QStringLiteral("Select * from tbl_param where paramno=:p collate nocase"));
    q.bind(P, code);
    return q.first() ? q.integer(QStringLiteral("ID")) : 0;
}

void AddTechnicianRecord(const QString &jsno, const QString &plate, Money amount, const QDateTime &when,
                         qint64 visitId)
{
    Query q(QStringLiteral("insert into tbl_lib_js(jsno,cardno,domoney,dotime,flagdata,KEYID)"
                           "values(:p1,:p2,:P3,:p4,:P5,:P6)"));
    q.bind(P1, jsno).bind(P2, plate).bind(P3, amount).bind(P4, when)
        .bind(P5, Clock::today().toString(QStringLiteral("yyyyMMdd"))).bind(P6, visitId).exec();
}

void AddServiceLine(LineTable table, const QString &jsno, const QString &plate, const QString &text,
                    Money amount, const QDateTime &when, qint64 visitId)
{
    Query q(table == LineTable::Detail
                ? QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid)"
                                 "values(:p1,:p2,:P3,:p4,:p5,:p6)")
                : QStringLiteral("insert into tbl_detail_back(jsno,cardno,dotail,domoney,dotime,keyid)"
                                 "values(:p1,:p2,:P3,:p4,:p5,:p6)"));
    q.bind(P1, jsno).bind(P2, plate).bind(P3, text).bind(P4, amount).bind(P5, when).bind(P6, visitId).exec();
}

namespace {

// An entry line cut into its plate, stored as the decimal text of its
// value, and the items after it.
struct PlateEntry {
    QString plate;
    QStringList items;
};

// Nothing when the line has no plate of 0 to 200 in digits first.
std::optional<PlateEntry> plateEntry(const QString &text)
{
    const QStringList items = SplitEntry(text);
    if (items.isEmpty())
        return std::nullopt;
    const std::optional<QString> plate = ParsePlate(items.first());
    if (!plate)
        return std::nullopt;
    return PlateEntry{*plate, items.mid(1)};
}

}  // namespace

EntryResult EnterItems(Section section, const QString &text)
{
    const std::optional<PlateEntry> entry = plateEntry(text);
    if (!entry)
        return EntryResult::BadEntry;
    const QString &plate = entry->plate;
    const QStringList &codes = entry->items;

    Money total;
    for (const QString &code : codes) {
        const std::optional<Money> price = ItemPrice(code);
        if (!price)
            return EntryResult::MissingItem;
        total += *price;
    }

    Transaction tx;
    const std::optional<OpenVisit> open = LockOpenVisit(section, plate);
    const bool opening = !open;
    // A visit opened by a plate alone starts at IniPrice.
    const Money openingTotal = !total.isZero() ? total : Money::yuan(station().IniPrice);
    if (opening) {
        const bool opened = insertVisit(
            QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex)values(:p1,:p2,:p3,:p4)"), [&](Query &ins) {
                ins.bind(P1, plate).bind(P2, openingTotal).bind(P3, 0).bind(P4, section);
            });
        if (!opened)
            return EntryResult::PlateInUse;
        countGuest(section);
    } else {
        raiseTotal(section, plate, total);
    }
    const qint64 visitId = opening ? OpenVisitId(section, plate) : open->id;
    if (opening)
        desklog::record(desklog::CheckIn, section, plate, visitId, openingTotal);

    if (codes.isEmpty()) {
        // The admission line, once per visit.
        const NamePrice admission = nameAndPrice(station().RootParam);
        if (!hasLines(plate, visitId)) {
            addItemLine(plate, admission, visitId);
            // A visit that is already open pays for the line it gets back;
            // a new one started at IniPrice.
            if (!opening)
                raiseTotal(section, plate, admission.price);
        }
    }
    QList<qint64> stocked;
    for (const QString &code : codes) {
        addItemLine(plate, nameAndPrice(code), visitId);
        if (IsStockTracked(code))
            stocked << ItemIdOfCode(code);
    }
    // The stock rows are taken in the order of their keys, so that two
    // desks selling the same items at once never wait for each other.
    std::stable_sort(stocked.begin(), stocked.end());
    for (const qint64 item : stocked) {
        // The stock keeping must never stop a sale. The issue and the
        // lower stock go together or not at all, so that the stock
        // always equals receipts minus issues.
        ignoringFailure([&] {
            Query out(QStringLiteral("insert into tbl_output(paramid,outputs,outputstime) "
                                     "values(:p1,:p2,:p3)"));
            out.bind(P1, item).bind(P2, 1).bind(P3, Clock::now()).exec();
            Query dec(QStringLiteral("update tbl_param set inikc=inikc-1 where id=:p"));
            dec.bind(P, item).exec();
        });
    }
    tx.commit();
    return EntryResult::Done;
}

QString PlateInUseText(const QString &text)
{
    const std::optional<PlateEntry> entry = plateEntry(text);
    return QStringLiteral("号码牌【%1】刚被其他收银台开单，本次录入没有保存，请查看后重新录入！")
        .arg(entry ? entry->plate : QString());
}

QString ReportedTechnician(const QString &text) { return SplitEntry(text).value(2); }

EntryResult ReportService(Section section, const QString &text)
{
    const std::optional<PlateEntry> entry = plateEntry(text);
    if (!entry)
        return EntryResult::BadEntry;
    const QString &plate = entry->plate;
    const QStringList &items = entry->items;
    // The women's desk answers a plate and an amount alone for an open visit
    // with its own message, as it does a refused service record.
    if (items.size() == 1 && section == Section::Women && OpenVisitId(section, plate) != 0)
        return EntryResult::IllegalReport;
    // A whole amount in digits and a technician the statistics know.
    if (items.size() < 2 || !asciiDigits(items.at(0)))
        return EntryResult::BadReport;
    bool ok = false;
    const qint64 whole = items.at(0).toLongLong(&ok);
    if (!ok || whole > MaxReportYuan)
        return EntryResult::BadReport;
    const Money amount = Money::yuan(whole);
    const QString jsno = items.at(1);
    if (jsno.isEmpty())
        return EntryResult::BadReport;
    if (!technicianExists(jsno))
        return EntryResult::UnknownTechnician;

    Transaction tx;
    qint64 visitId = 0;
    if (const std::optional<OpenVisit> open = LockOpenVisit(section, plate)) {
        visitId = open->id;
        raiseTotal(section, plate, amount);
    } else {
        const bool opened = insertVisit(
            QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,jsno,sex)values(:p1,:p2,:p3,:p4,:p5)"),
            [&](Query &ins) { ins.bind(P1, plate).bind(P2, amount).bind(P3, 0).bind(P4, jsno).bind(P5, section); });
        if (!opened)
            return EntryResult::PlateInUse;
        visitId = OpenVisitId(section, plate);
        desklog::record(desklog::CheckIn, section, plate, visitId, amount);
    }
    try {
        // The record, the line and its copy carry the same moment.
        const QDateTime when = Clock::now();
        AddTechnicianRecord(jsno, plate, amount, when, visitId);
        for (LineTable t : {LineTable::Detail, LineTable::DetailBack})
            AddServiceLine(t, jsno, plate, station().ServiceName, amount, when, visitId);
    } catch (const DbError &) {
        // The women's desk answers a refused service with its own message;
        // the transaction takes back the raised total as well.
        if (section == Section::Women)
            return EntryResult::IllegalReport;
        throw;
    }
    tx.commit();
    return EntryResult::Done;
}
