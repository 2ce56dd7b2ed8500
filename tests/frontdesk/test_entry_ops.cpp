// The entry line as the cashier types it, and what it leaves in the
// database: visits, lines and their copies, the guest count, technician
// records, stock issues; and the open-visit lookups.

#include <QSqlQuery>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

#include "data/clock.h"
#include "data/query.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"
#include "tests/support/testdb.h"

// Drives the front-desk entry functions against a fresh test database per test and checks both the
// EntryResult they return and the rows they leave behind. init pins the clock and seeds three
// items and one technician, and cleanup deletes the database and releases the clock, so each test
// starts from the same state. Many tests take a snapshot() of every table an entry can touch
// before and after a refused or failing call, to show that nothing was half-written.
// Q_DECLARE_METATYPE lets EntryResult serve as a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(EntryResult)

namespace {

// The moment every test runs at. The expected dotime text, the flagdata day and the date literal
// in guests() are all this moment written out, so changing it means changing those literals too.
const QDateTime kNow(QDate(2024, 1, 31), QTime(10, 15, 0));

// Seeds one tbl_param row: STOCKKEPT goes to Ifkc and STOCK to inikc, the count that stock issues
// lower.
void addItem(const QString &no, const QString &name, double price, int stockKept, int stock)
{
    TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                "values(:p1,:p2,:p3,'',:p4,:p5)"),
                 {{":p1", no}, {":p2", name}, {":p3", price}, {":p4", stockKept}, {":p5", stock}});
}

double total(const QString &plate, int sex)
{
    return TestDb::scalar(QStringLiteral("select libmoney from tbl_lib where cardno=:p1 and sex=:p2 and libflag=0"),
                          {{":p1", plate}, {":p2", sex}})
        .toDouble();
}

// Guest count for section SEX on the pinned day. Because the date is a literal, it still reads the
// first day's row after a test re-pins the clock to the next day.
qint64 guests(int sex)
{
    return TestDb::scalar(QStringLiteral("select mycount from tbl_mycount where mydate='2024-01-31' and sex=:p1"),
                          {{":p1", sex}})
        .toLongLong();
}

// The rows of SQL, each as its FIELDS joined by "/", joined by ";".
QString rows(const char *sql, std::initializer_list<const char *> fields)
{
    Query q(QString::fromUtf8(sql));
    QStringList out;
    while (q.next()) {
        QStringList row;
        // Each listed field is read as text in the given order, so a snapshot sees only these
        // columns.
        for (const char *f : fields)
            row << q.text(QLatin1String(f));
        out << row.join(u'/');
    }
    // A table with no rows gives an empty string, so two empty tables compare equal.
    return out.join(u';');
}

// Everything an entry can write, as one comparable snapshot.
QStringList snapshot()
{
    // tbl_detail_back, tbl_lib_js and tbl_output enter only as row counts, so a changed field in
    // one of their existing rows would go unseen. The ordering by ID, and by date and sex, keeps
    // two snapshots comparable string for string.
    return {rows("select * from tbl_lib order by ID", {"ID", "cardno", "sex", "libmoney", "libflag"}),
            rows("select * from tbl_detail order by ID", {"keyid", "cardno", "dotail", "domoney"}),
            TestDb::scalar(QStringLiteral("select count(*) from tbl_detail_back")).toString(),
            rows("select * from tbl_mycount order by mydate, sex", {"sex", "mycount"}),
            TestDb::scalar(QStringLiteral("select count(*) from tbl_lib_js")).toString(),
            TestDb::scalar(QStringLiteral("select count(*) from tbl_output")).toString(),
            rows("select * from tbl_param order by ID", {"ParamNO", "inikc"})};
}

}  // namespace

// Each private slot is a QtTest case, and a slot with a _data twin runs once for every row that
// twin adds.
class TestEntryOps : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void splitEntry_data();
    void splitEntry();
    void parsePlate_data();
    void parsePlate();

    void plateAloneOpensVisit_data();
    void plateAloneOpensVisit();
    void plateAgainChangesNothing();
    void itemsOnOpenVisit();
    void unknownItemWritesNothing_data();
    void unknownItemWritesNothing();
    void itemsOpenVisitWithoutAdmission();
    void itemPricedAt2009IsCharged();
    void badPlateWritesNothing_data();
    void badPlateWritesNothing();
    void plateIsStoredAsItsValue();
    void sectionsKeepTheirOwnVisits();
    void guestsOfADayAddUp();
    void guestCountedAtTheSameMomentByAnotherDesk();

    void reportOnOpenVisit();
    void reportOpensVisit();
    void lineAndCopyCarryOneMoment();
    void reportRefused_data();
    void reportRefused();
    void reportAmountsAccepted_data();
    void reportAmountsAccepted();

    void failureLeavesNoTrace_data();
    void failureLeavesNoTrace();
    void womenReportRefusedByDatabase_data();
    void womenReportRefusedByDatabase();
    void stockFailureDoesNotStopSale_data();
    void stockFailureDoesNotStopSale();

    void itemLookups_data();
    void itemLookups();
    void openVisitLookups();
    void queryPassword();

private:
    // Created in init and deleted in cleanup, so every test gets its own database; the concurrency
    // test also opens a second connection through it.
    TestDb *m_db = nullptr;
};

void TestEntryOps::init()
{
    // Every time the entry code reads comes from this pinned moment until cleanup unpins it.
    Clock::pin(kNow);
    m_db = new TestDb;
    // Item 3 is the only stock-kept item and starts at 48, which the stock tests count down from;
    // items 5 and 7 keep no stock. Technician 8 is the one the service reports name.
    addItem(QStringLiteral("3"), QStringLiteral("红牛"), 8, 1, 48);
    addItem(QStringLiteral("5"), QStringLiteral("毛巾"), 5, 0, 0);
    addItem(QStringLiteral("7"), QStringLiteral("礼盒"), 2009, 0, 0);
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values('8','李娜','')"));
}

void TestEntryOps::cleanup()
{
    // The next init builds a fresh database, so nothing written here reaches another test.
    delete m_db;
    m_db = nullptr;
    Clock::unpin();
}

// Fixes the separator rules. A dot, or a run of blanks or control characters, ends an item, and
// blanks next to a dot merge into that dot. Leading and trailing blanks are dropped, yet a dot at
// the end still yields an empty item. Quotes work as in CSV: a quoted item may hold dots and
// blanks, a doubled quote stands for one quote, and an unclosed quote takes the rest of the line.
void TestEntryOps::splitEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("dots") << "12.3.5" << QStringList{"12", "3", "5"};
    QTest::newRow("blanks instead of dots") << "12 3 5" << QStringList{"12", "3", "5"};
    QTest::newRow("blanks around dots") << "12. 3 .5" << QStringList{"12", "3", "5"};
    QTest::newRow("several blanks") << "12   3" << QStringList{"12", "3"};
    QTest::newRow("two dots in a row") << "12..5" << QStringList{"12", "", "5"};
    QTest::newRow("trailing dot") << "12.3." << QStringList{"12", "3", ""};
    QTest::newRow("trailing dots") << "12.." << QStringList{"12", "", ""};
    // Compare with the next row: a dot then a blank at the end yields no empty item, but a blank
    // then a dot does.
    QTest::newRow("dot then blank at the end") << "12. " << QStringList{"12"};
    QTest::newRow("blank then dot at the end") << "12 ." << QStringList{"12", ""};
    QTest::newRow("leading blanks") << "   12.3" << QStringList{"12", "3"};
    QTest::newRow("leading control characters") << "\t\r\n12" << QStringList{"12"};
    QTest::newRow("leading dot") << ".3" << QStringList{"", "3"};
    QTest::newRow("trailing blanks") << "12.3  " << QStringList{"12", "3"};
    QTest::newRow("tab separates") << "12\t3" << QStringList{"12", "3"};
    QTest::newRow("quoted item") << "12.\"3 5\".7" << QStringList{"12", "3 5", "7"};
    QTest::newRow("quoted item with a dot") << "\"1.2\".3" << QStringList{"1.2", "3"};
    QTest::newRow("doubled quote inside") << "\"a\"\"b\".3" << QStringList{"a\"b", "3"};
    QTest::newRow("empty quotes") << "12.\"\".3" << QStringList{"12", "", "3"};
    // Text after a closing quote starts a new item with no separator, while a quote in the middle
    // of an item is kept as plain text.
    QTest::newRow("text after closing quote") << "\"ab\"cd" << QStringList{"ab", "cd"};
    QTest::newRow("quote inside an item") << "1\"2.3" << QStringList{"1\"2", "3"};
    QTest::newRow("unclosed quote") << "\"12.3" << QStringList{"12.3"};
    QTest::newRow("blanks only") << "   " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("chinese text") << "12.红牛" << QStringList{"12", "红牛"};
}

void TestEntryOps::splitEntry()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QCOMPARE(SplitEntry(text), items);
}

void TestEntryOps::parsePlate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("plate");  // empty: refused
    QTest::newRow("12") << "12" << "12";
    QTest::newRow("leading zero") << "012" << "12";
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("200") << "200" << "200";
    QTest::newRow("201") << "201" << "";
    QTest::newRow("letters") << "1a" << "";
    QTest::newRow("sign") << "+5" << "";
    QTest::newRow("minus") << "-1" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("full-width digits") << "１２" << "";
    QTest::newRow("huge") << "99999999999999999999999" << "";
}

void TestEntryOps::parsePlate()
{
    QFETCH(QString, typed);
    QFETCH(QString, plate);
    const std::optional<QString> got = ParsePlate(typed);
    // A refused plate is an empty optional; value_or maps it to an empty QString so both outcomes
    // fit the one plate column.
    QCOMPARE(got.value_or(QString()), plate);
}

void TestEntryOps::plateAloneOpensVisit_data()
{
    QTest::addColumn<int>("sex");
    QTest::newRow("men") << 0;
    QTest::newRow("women") << 1;
}

void TestEntryOps::plateAloneOpensVisit()
{
    QFETCH(int, sex);
    // A plate alone on a free plate opens a visit and writes one admission line of 5, so the total
    // is 5.
    QCOMPARE(EnterItems(Section(sex), QStringLiteral("12")), EntryResult::Done);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 1);
    QCOMPARE(total(QStringLiteral("12"), sex), 5.0);
    const qint64 id = OpenVisitId(Section(sex), QStringLiteral("12"));
    QVERIFY(id > 0);
    // The line and its copy in tbl_detail_back must agree field for field, and both are tied to
    // the visit's ID through keyid.
    for (const char *table : {"tbl_detail", "tbl_detail_back"}) {
        Query q(QStringLiteral("select * from %1").arg(QLatin1String(table)));
        QVERIFY(q.next());
        QCOMPARE(q.text("dotail"), QStringLiteral("浴资"));
        QCOMPARE(q.number("domoney"), 5.0);
        QCOMPARE(q.integer("keyid"), id);
        QCOMPARE(q.text("cardno"), QStringLiteral("12"));
        QCOMPARE(q.text("jsno"), QString());
        QVERIFY2(!q.isNull("jsno"), "an item line names no technician with an empty text, not NULL");
        QCOMPARE(q.text("dotime"), QStringLiteral("2024-01-31 10:15:00"));
        QVERIFY(!q.next());
    }
    // A new line starts with flag 0.
    QCOMPARE(TestDb::scalar("select flag from tbl_detail").toInt(), 0);
    // Opening the visit counts one guest, in its own section only.
    QCOMPARE(guests(sex), 1);
    QCOMPARE(guests(1 - sex), 0);
}

void TestEntryOps::plateAgainChangesNothing()
{
    EnterItems(Section::Men, QStringLiteral("12"));
    // Entering the plate again on its open visit is accepted but adds no second admission line,
    // guest or visit; the unchanged snapshot shows this for every table.
    const QStringList before = snapshot();
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12")), EntryResult::Done);
    QCOMPARE(snapshot(), before);
}

void TestEntryOps::itemsOnOpenVisit()
{
    EnterItems(Section::Men, QStringLiteral("12"));
    // Two units of item 3 on the open visit: admission 5 plus 8 and 8 gives 21. Each unit of
    // stock-kept item 3 writes one tbl_output issue and lowers inikc by one, taking it from 48 to
    // 46.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12.3.3")), EntryResult::Done);
    QCOMPARE(total(QStringLiteral("12"), 0), 21.0);
    const qint64 id = OpenVisitId(Section::Men, QStringLiteral("12"));
    for (const char *table : {"tbl_detail", "tbl_detail_back"}) {
        QCOMPARE(TestDb::count(QLatin1String(table), QStringLiteral("dotail='红牛' and domoney=8 and keyid=%1").arg(id)),
                 2);
        // Three lines per table: the admission line and the two item lines.
        QCOMPARE(TestDb::count(QLatin1String(table)), 3);
    }
    const qint64 itemId = TestDb::scalar("select ID from tbl_param where ParamNO='3'").toLongLong();
    QCOMPARE(TestDb::count("tbl_output", QStringLiteral("ParamID=%1 and Outputs=1 and OutputsTime='2024-01-31 10:15:00'")
                                             .arg(itemId)),
             2);
    QCOMPARE(TestDb::scalar("select inikc from tbl_param where ParamNO='3'").toInt(), 46);
    QCOMPARE(guests(0), 1);  // the guest was counted once, at check-in
}

void TestEntryOps::unknownItemWritesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown code") << "12.99";
    QTest::newRow("unknown after a known one") << "12.3.99";
    QTest::newRow("empty item between dots") << "12..3";
    QTest::newRow("trailing dot") << "12.3.";
}

void TestEntryOps::unknownItemWritesNothing()
{
    QFETCH(QString, text);
    EnterItems(Section::Men, QStringLiteral("12"));
    const QStringList before = snapshot();
    // One unknown code fails the whole entry, so a known item 3 in the same line is not sold
    // either.
    QCOMPARE(EnterItems(Section::Men, text), EntryResult::MissingItem);
    QCOMPARE(snapshot(), before);
    // nor does it open a visit
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("14.99")), EntryResult::MissingItem);
    QCOMPARE(snapshot(), before);
}

void TestEntryOps::itemsOpenVisitWithoutAdmission()
{
    // Items on a free plate open the visit without an admission line: the total is just the 8 of
    // item 3, yet the guest is still counted.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("13.3")), EntryResult::Done);
    QCOMPARE(total(QStringLiteral("13"), 0), 8.0);
    QCOMPARE(TestDb::count("tbl_detail"), 1);
    QCOMPARE(TestDb::scalar("select dotail from tbl_detail").toString(), QStringLiteral("红牛"));
    QCOMPARE(TestDb::count("tbl_detail_back"), 1);
    QCOMPARE(guests(0), 1);
    // A plate alone later adds no admission line to a visit with lines.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("13")), EntryResult::Done);
    QCOMPARE(TestDb::count("tbl_detail"), 1);
    QCOMPARE(total(QStringLiteral("13"), 0), 8.0);
}

void TestEntryOps::itemPricedAt2009IsCharged()
{
    // Item 7 is charged at its full stored price like any other item.
    QCOMPARE(EnterItems(Section::Women, QStringLiteral("12.7")), EntryResult::Done);
    QCOMPARE(total(QStringLiteral("12"), 1), 2009.0);
    QCOMPARE(TestDb::count("tbl_detail", "dotail='礼盒' and domoney=2009"), 1);
}

void TestEntryOps::badPlateWritesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("201") << "201";
    QTest::newRow("201 with an item") << "201.3";
    QTest::newRow("letters") << "1a";
    QTest::newRow("letters with an item") << "1a.3";
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("leading dot") << ".3";
    QTest::newRow("quoted plate with a blank") << "\"1 2\"";
}

void TestEntryOps::badPlateWritesNothing()
{
    QFETCH(QString, text);
    const QStringList before = snapshot();
    QCOMPARE(EnterItems(Section::Men, text), EntryResult::BadEntry);
    // The same text with an amount and a technician appended must be refused by a service report
    // too. For the blanks-only row that text starts with a dot after the blanks, so the plate is
    // again empty.
    QCOMPARE(ReportService(Section::Women, text + QStringLiteral(".30.8")), EntryResult::BadEntry);
    QCOMPARE(snapshot(), before);
}

void TestEntryOps::plateIsStoredAsItsValue()
{
    // Leading zeros are stripped before storing, so 012, 12 and 0012 all reach the same visit:
    // admission 5 plus 8 plus 5 gives 18 over three lines on plate 12.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("012")), EntryResult::Done);
    QCOMPARE(TestDb::scalar("select cardno from tbl_lib").toString(), QStringLiteral("12"));
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12.3")), EntryResult::Done);
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("0012.5")), EntryResult::Done);
    QCOMPARE(TestDb::count("tbl_lib"), 1);
    QCOMPARE(total(QStringLiteral("12"), 0), 18.0);
    QCOMPARE(TestDb::count("tbl_detail", "cardno='12'"), 3);
}

void TestEntryOps::sectionsKeepTheirOwnVisits()
{
    // The same plate in the two sections makes two visits. Men pay admission 5 plus 5 for item 5,
    // giving 10. Women pay only the 8 of item 3, since their visit opened with an item. Each
    // section counts its own guest.
    EnterItems(Section::Men, QStringLiteral("12"));
    EnterItems(Section::Women, QStringLiteral("12.3"));
    EnterItems(Section::Men, QStringLiteral("12.5"));
    QCOMPARE(TestDb::count("tbl_lib"), 2);
    QCOMPARE(total(QStringLiteral("12"), 0), 10.0);
    QCOMPARE(total(QStringLiteral("12"), 1), 8.0);
    QCOMPARE(guests(0), 1);
    QCOMPARE(guests(1), 1);
    QVERIFY(OpenVisitId(Section::Men, "12") != OpenVisitId(Section::Women, "12"));
}

void TestEntryOps::guestsOfADayAddUp()
{
    // Three plates, one opened by an item, count three guests in a single tbl_mycount row for the
    // day and section.
    EnterItems(Section::Men, QStringLiteral("1"));
    EnterItems(Section::Men, QStringLiteral("2.5"));
    EnterItems(Section::Men, QStringLiteral("3"));
    QCOMPARE(guests(0), 3);
    QCOMPARE(TestDb::count("tbl_mycount"), 1);
    // the next day starts its own count
    Clock::pin(kNow.addDays(1));
    EnterItems(Section::Men, QStringLiteral("4"));
    QCOMPARE(TestDb::count("tbl_mycount"), 2);
    QCOMPARE(guests(0), 3);
}

void TestEntryOps::reportOnOpenVisit()
{
    EnterItems(Section::Men, QStringLiteral("12"));
    const qint64 id = OpenVisitId(Section::Men, QStringLiteral("12"));
    // Reports amount 30 for technician 8 on the open visit: admission 5 plus 30 gives 35. The
    // report writes a technician record holding the visit ID, the pinned time and the day, plus a
    // service line and its copy naming the technician.
    QCOMPARE(ReportService(Section::Men, QStringLiteral("12.30.8")), EntryResult::Done);
    QCOMPARE(total(QStringLiteral("12"), 0), 35.0);
    Query js(QStringLiteral("select * from tbl_lib_js"));
    QVERIFY(js.next());
    QCOMPARE(js.text("jsno"), QStringLiteral("8"));
    QCOMPARE(js.text("cardno"), QStringLiteral("12"));
    QCOMPARE(js.number("domoney"), 30.0);
    QCOMPARE(js.text("dotime"), QStringLiteral("2024-01-31 10:15:00"));
    QCOMPARE(js.text("flagdata"), QStringLiteral("20240131"));
    QCOMPARE(js.integer("KEYID"), id);
    QCOMPARE(js.integer("flag"), 0);
    QVERIFY(!js.next());
    for (const char *table : {"tbl_detail", "tbl_detail_back"})
        QCOMPARE(TestDb::count(QLatin1String(table),
                               QStringLiteral("dotail='服务费' and domoney=30 and jsno='8' and keyid=%1").arg(id)),
                 1);
    // A report on an open visit counts no extra guest.
    QCOMPARE(guests(0), 1);
}

void TestEntryOps::reportOpensVisit()
{
    // With ServiceName set, the service line and its copy carry that name.
    StationSettings s;
    s.ServiceName = QStringLiteral("技师服务");
    setStation(s);
    // A report on a free plate opens the visit itself. The total is just the 30, the visit row
    // stores the technician, no guest is counted and no admission line is written.
    QCOMPARE(ReportService(Section::Women, QStringLiteral("20.30.8")), EntryResult::Done);
    Query v(QStringLiteral("select * from tbl_lib"));
    QVERIFY(v.next());
    QCOMPARE(v.text("cardno"), QStringLiteral("20"));
    QCOMPARE(v.number("libmoney"), 30.0);
    QCOMPARE(v.text("jsno"), QStringLiteral("8"));
    QCOMPARE(v.integer("sex"), 1);
    QCOMPARE(v.integer("libflag"), 0);
    const qint64 id = v.integer("ID");
    QVERIFY(!v.next());
    QCOMPARE(TestDb::count("tbl_mycount"), 0);
    QCOMPARE(TestDb::count("tbl_lib_js", QStringLiteral("KEYID=%1 and domoney=30").arg(id)), 1);
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and dotail='技师服务'").arg(id)), 1);
    QCOMPARE(TestDb::count("tbl_detail_back", QStringLiteral("keyid=%1 and dotail='技师服务'").arg(id)), 1);
    QCOMPARE(TestDb::count("tbl_detail"), 1);  // no admission line
}

void TestEntryOps::lineAndCopyCarryOneMoment()
{
    // A clock that moves at every reading: each line, its copy and its
    // service record still carry the same moment.
    Clock::pinAdvancing(kNow);
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12.3.5")), EntryResult::Done);
    QCOMPARE(ReportService(Section::Men, QStringLiteral("12.30.8")), EntryResult::Done);
    // 12.3.5 opens the visit with items, so there is no admission line: two item lines plus the
    // service line make 3, and each of the 3 must find a copy equal in every joined field.
    QCOMPARE(TestDb::count("tbl_detail"), 3);
    QCOMPARE(TestDb::scalar("select count(*) from tbl_detail a join tbl_detail_back b on a.keyid=b.keyid and "
                            "a.dotail=b.dotail and a.domoney=b.domoney and a.dotime=b.dotime and "
                            "a.jsno=b.jsno").toInt(),
             3);
    QCOMPARE(TestDb::scalar("select count(*) from tbl_lib_js r join tbl_detail d on d.keyid=r.KEYID and "
                            "d.jsno=r.jsno and d.dotime=r.dotime").toInt(),
             1);
}

void TestEntryOps::reportRefused_data()
{
    // Plate 12 is open in both sections, plate 20 in none.
    QTest::addColumn<QString>("text");
    QTest::addColumn<EntryResult>("men");
    QTest::addColumn<EntryResult>("women");
    // The sections differ in one case only: a report with no technician on an open visit is
    // BadReport for men but IllegalReport for women. Amounts must be plain digits below 100000,
    // and technician 099 is refused as unknown, just as 99 is.
    const EntryResult bad = EntryResult::BadReport, unknown = EntryResult::UnknownTechnician;
    QTest::newRow("unknown technician") << "12.30.99" << unknown << unknown;
    QTest::newRow("amount with a letter") << "12.3a.8" << bad << bad;
    QTest::newRow("negative amount") << "12.-30.8" << bad << bad;
    QTest::newRow("no technician") << "12.30" << bad << EntryResult::IllegalReport;
    QTest::newRow("no technician, no open visit") << "20.30" << bad << bad;
    QTest::newRow("empty technician") << "12.30." << bad << bad;
    QTest::newRow("plate alone") << "12" << bad << bad;
    QTest::newRow("empty amount") << "12..8" << bad << bad;
    QTest::newRow("amount too large") << "12.99999999999999999999.8" << bad << bad;
    QTest::newRow("100000 yuan") << "12.100000.8" << bad << bad;
    QTest::newRow("twelve nines") << "12.999999999999.8" << bad << bad;
    QTest::newRow("largest 64-bit number") << "12.9223372036854775807.8" << bad << bad;
    QTest::newRow("with decimals") << "12.30,5.8" << bad << bad;
    QTest::newRow("unknown technician, no open visit") << "20.30.99" << unknown << unknown;
    QTest::newRow("technician 99 written another way") << "12.30.099" << unknown << unknown;
}

void TestEntryOps::reportRefused()
{
    QFETCH(QString, text);
    QFETCH(EntryResult, men);
    QFETCH(EntryResult, women);
    // Plate 12 is opened in both sections first, so every row is tried against an open visit
    // unless it names plate 20.
    EnterItems(Section::Men, QStringLiteral("12"));
    EnterItems(Section::Women, QStringLiteral("12"));
    const QStringList before = snapshot();
    QCOMPARE(ReportService(Section::Men, text), men);
    QCOMPARE(ReportService(Section::Women, text), women);
    QCOMPARE(snapshot(), before);
}

void TestEntryOps::reportAmountsAccepted_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("yuan");
    // Amounts from 0 up to 99999 are accepted, with leading zeros dropped. The total is admission
    // 5 plus the amount, and the technician record holds the amount alone.
    QTest::newRow("nothing") << "0" << qint64(0);
    QTest::newRow("leading zeros") << "0030" << qint64(30);
    QTest::newRow("the most") << "99999" << qint64(99999);
}

void TestEntryOps::reportAmountsAccepted()
{
    QFETCH(QString, typed);
    QFETCH(qint64, yuan);
    EnterItems(Section::Men, QStringLiteral("12"));
    QCOMPARE(ReportService(Section::Men, QStringLiteral("12.%1.8").arg(typed)), EntryResult::Done);
    QCOMPARE(total(QStringLiteral("12"), 0), 5.0 + double(yuan));
    QCOMPARE(TestDb::scalar("select domoney from tbl_lib_js").toDouble(), double(yuan));
}

// Another desk counts the section's first guest of the day while this desk
// checks one in: the other desk's row is not yet committed when this desk
// looks for it. Both guests count, and the check-in does not fail.
void TestEntryOps::guestCountedAtTheSameMomentByAnotherDesk()
{
    std::promise<void> counted;
    // The other desk runs on its own connection in its own thread. It opens a transaction, inserts
    // today's first men's count row, and keeps the transaction open for 300 ms before committing.
    std::thread other([&] {
        {
            QSqlDatabase c = m_db->otherDesk(QStringLiteral("other desk"));
            QSqlQuery q(c);
            q.exec(QStringLiteral("begin"));
            q.exec(QStringLiteral("insert into tbl_mycount(mycount,mydate,sex) values(1,'2024-01-31',0)"));
            // Signals only after the insert, so the check-in below runs while that row is still
            // uncommitted.
            counted.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            q.exec(QStringLiteral("commit"));
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other desk"));
    });
    counted.get_future().wait();
    EntryResult r = EntryResult::BadEntry;
    try {
        r = EnterItems(Section::Men, QStringLiteral("12"));
    } catch (const DbError &e) {
        // Joined before QFAIL returns from the test, because destroying a still-joinable
        // std::thread calls std::terminate.
        other.join();
        QFAIL(qPrintable(e.text()));
    }
    other.join();
    QCOMPARE(r, EntryResult::Done);
    // Both guests land in one row: the other desk's 1 plus this check-in makes 2.
    QCOMPARE(guests(0), 2);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_mycount")), 1);
}

void TestEntryOps::failureLeavesNoTrace_data()
{
    // The table and the row change that fail one statement of the entry.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("report");
    // A trigger condition that holds once the table has at least N rows; with N at 0 it always
    // holds. Plates 14 and 15 already leave two admission lines in tbl_detail and tbl_detail_back,
    // so a threshold of 3 lets one more row through and stops the next.
    const QString rows = QStringLiteral("(select count(*) from %1) >= %2");
    QTest::newRow("new visit, copy of the admission line")
        << "tbl_detail_back" << "insert" << rows.arg("tbl_detail_back").arg(0) << "16" << false;
    // With an empty condition the refusal always applies. Plates 14 and 15 already made today's
    // count row, so the new visit on 16 updates that row, and the update is what fails.
    QTest::newRow("new visit, guest count") << "tbl_mycount" << "update" << "" << "16" << false;
    QTest::newRow("open visit, second item line")
        << "tbl_detail" << "insert" << rows.arg("tbl_detail").arg(3) << "14.3.5" << false;
    QTest::newRow("new visit, second item copy")
        << "tbl_detail_back" << "insert" << rows.arg("tbl_detail_back").arg(3) << "16.3.5" << false;
    QTest::newRow("open visit, copy of the service line")
        << "tbl_detail_back" << "insert" << rows.arg("tbl_detail_back").arg(0) << "15.30.8" << true;
    QTest::newRow("new visit, technician record")
        << "tbl_lib_js" << "insert" << rows.arg("tbl_lib_js").arg(0) << "17.30.8" << true;
}

void TestEntryOps::failureLeavesNoTrace()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, when);
    QFETCH(QString, text);
    QFETCH(bool, report);
    EnterItems(Section::Men, QStringLiteral("14"));
    EnterItems(Section::Men, QStringLiteral("15"));
    TestDb::refuse(QStringLiteral("t"), table, event, QStringLiteral("disk I/O error"), when);
    const QStringList before = snapshot();
    // The entry must pass the database's message on in a DbError and undo every write made before
    // the refused statement; the unchanged snapshot shows that it did.
    try {
        // The ternary only chooses the entry point, and its result is dropped because a throw is
        // expected.
        report ? ReportService(Section::Men, text) : EnterItems(Section::Men, text);
        QFAIL("the entry should have failed");
    } catch (const DbError &e) {
        QVERIFY(e.text().contains(QStringLiteral("disk I/O error")));
    }
    QCOMPARE(snapshot(), before);
    // and the next entry goes through once the fault is gone
    TestDb::allow(QStringLiteral("t"), table);
    QCOMPARE(report ? ReportService(Section::Men, text) : EnterItems(Section::Men, text), EntryResult::Done);
    QVERIFY(snapshot() != before);
}

void TestEntryOps::womenReportRefusedByDatabase_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("technician record") << "tbl_lib_js";
    QTest::newRow("service line") << "tbl_detail";
    QTest::newRow("copy of the service line") << "tbl_detail_back";
}

void TestEntryOps::womenReportRefusedByDatabase()
{
    QFETCH(QString, table);
    EnterItems(Section::Women, QStringLiteral("12"));
    EnterItems(Section::Men, QStringLiteral("12"));
    TestDb::refuse(QStringLiteral("fail_insert"), table, QStringLiteral("insert"), QStringLiteral("refused"));
    const QStringList before = snapshot();
    // The women's desk answers with its own message: nothing is left, the
    // raised total included.
    QCOMPARE(ReportService(Section::Women, QStringLiteral("12.30.8")), EntryResult::IllegalReport);
    QCOMPARE(ReportService(Section::Women, QStringLiteral("20.30.8")), EntryResult::IllegalReport);
    QCOMPARE(snapshot(), before);
    QCOMPARE(total(QStringLiteral("12"), 1), 5.0);
    // The men's desk reports the database's refusal.
    QVERIFY_THROWS_EXCEPTION(DbError, ReportService(Section::Men, QStringLiteral("12.30.8")));
    // Even when the report throws, the men's desk leaves every table as it was.
    QCOMPARE(snapshot(), before);
}

void TestEntryOps::stockFailureDoesNotStopSale_data()
{
    // The table and the row change refused; no event: the table is dropped.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("stock");
    // The issue and the lower stock go together: when either is refused,
    // neither stays, and the stock still equals what its issues say.
    QTest::newRow("stock issue refused") << "tbl_output" << "insert" << "" << 0 << 48;
    // Refusing the inikc update also undoes its issue, so no tbl_output row stays and the stock
    // remains 48.
    QTest::newRow("decrement refused") << "tbl_param" << "update of inikc" << "" << 0 << 48;
    // The condition lets the first decrement, from 48 to 47, through and refuses the second, which
    // leaves one issue and stock at 47.
    QTest::newRow("second decrement refused") << "tbl_param" << "update of inikc" << "new.inikc < 47" << 1 << 47;
    // An outputs value of -1 marks the dropped table, whose rows the test then skips counting.
    QTest::newRow("stock issue table gone") << "tbl_output" << "" << "" << -1 << 48;
}

void TestEntryOps::stockFailureDoesNotStopSale()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    QFETCH(QString, when);
    QFETCH(int, outputs);
    QFETCH(int, stock);
    if (event.isEmpty())
        TestDb::exec(QStringLiteral("drop table ") + table);
    else
        TestDb::refuse(QStringLiteral("t"), table, event, QStringLiteral("no"), when);
    // The sale itself still succeeds whatever happens to stock: with no admission line, 8 plus 8
    // plus 5 gives 21 over three lines and three copies.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("12.3.3.5")), EntryResult::Done);
    QCOMPARE(total(QStringLiteral("12"), 0), 21.0);
    QCOMPARE(TestDb::count("tbl_detail"), 3);
    QCOMPARE(TestDb::count("tbl_detail_back"), 3);
    if (outputs >= 0)
        QCOMPARE(TestDb::count("tbl_output"), outputs);
    QCOMPARE(TestDb::scalar("select inikc from tbl_param where ParamNO='3'").toInt(), stock);
}

void TestEntryOps::itemLookups_data()
{
    // Item codes match as stored text, so 03 is not 3. The admission code matches in any letter
    // case and is priced 5. Among these rows, IsStockTracked is true only for item 3.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("stock");
    QTest::newRow("stock-kept") << "3" << true << 8.0 << true;
    QTest::newRow("not stock-kept") << "5" << true << 5.0 << false;
    QTest::newRow("priced 2009") << "7" << true << 2009.0 << false;
    QTest::newRow("admission") << "5xz" << true << 5.0 << false;
    QTest::newRow("admission in capitals") << "5XZ" << true << 5.0 << false;
    QTest::newRow("unknown") << "99" << false << 0.0 << false;
    QTest::newRow("code with a leading zero is another code") << "03" << false << 0.0 << false;
    QTest::newRow("empty") << "" << false << 0.0 << false;
}

void TestEntryOps::itemLookups()
{
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(double, price);
    QFETCH(bool, stock);
    // The expected price goes through Money::fromStored, so the comparison is between two Money
    // values rather than doubles.
    const std::optional<Money> p = ItemPrice(code);
    QCOMPARE(p.has_value(), known);
    if (known)
        QCOMPARE(*p, Money::fromStored(price));
    QCOMPARE(IsStockTracked(code), stock);
    // The expected ID comes from a case-insensitive query and is 0 when nothing matches. So
    // ItemIdOfCode must return 0 for unknown codes and the same ID for both cases of the admission
    // code.
    const qint64 id = TestDb::scalar("select ID from tbl_param where ParamNO=:p1 collate nocase", {{":p1", code}}).toLongLong();
    QCOMPARE(ItemIdOfCode(code), id);
    QCOMPARE(ItemIdOfCode(code) != 0, known);
}

void TestEntryOps::openVisitLookups()
{
    // Visits are inserted directly: an open men's visit of 35 and a settled women's visit on the
    // same plate. Only the open one is found, and a section or plate with no open visit gives a
    // zero Money and ID 0.
    TestDb::exec("insert into tbl_lib(cardno,libmoney,libflag,sex) values('12',35,0,0)");
    TestDb::exec("insert into tbl_lib(cardno,libmoney,libflag,sex) values('12',99,1,1)");  // settled
    const qint64 id = TestDb::scalar("select ID from tbl_lib where sex=0").toLongLong();
    QCOMPARE(OpenVisitTotal("12", Section::Men), Money::yuan(35));
    QCOMPARE(OpenVisitTotal("12", Section::Women), Money());
    QCOMPARE(OpenVisitId(Section::Men, "12"), id);
    QCOMPARE(OpenVisitId(Section::Women, "12"), 0);
    QCOMPARE(OpenVisitId(Section::Men, "13"), 0);
}

void TestEntryOps::queryPassword()
{
    // The first and last checks expect the same text, so an untouched database gives the same
    // value as an empty tbl_qx. A stored password is read back as stored, letter case included.
    QCOMPARE(ReadQueryPassword(), QStringLiteral("531864"));
    TestDb::exec("update tbl_qx set password='Abc123'");
    QCOMPARE(ReadQueryPassword(), QStringLiteral("Abc123"));
    TestDb::exec("delete from tbl_qx");
    QCOMPARE(ReadQueryPassword(), QStringLiteral("531864"));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEntryOps)
#include "test_entry_ops.moc"
