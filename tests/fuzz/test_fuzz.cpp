// Random and hostile input for what the cashier types and what the settings
// file holds: huge numbers, many dots, full-width digits and points, quotes,
// control characters and NULs, long lines, random bytes, GBK and UTF-8
// mixed, byte-order marks. Every run is the same run: each test function
// draws from a generator with a fixed seed. CALDERIS_FUZZ_SCALE=N runs N
// times as many inputs, CALDERIS_FUZZ_SEED=S another sequence; a failure
// names the seed, the input's number and the input itself.

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QtTest>

#include <exception>

#include "billing/merge_ops.h"
#include "cards/card_ops.h"
#include "data/clock.h"
#include "data/money.h"
#include "data/query.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"
#include "fuzz/house_rules.h"
#include "tests/support/testdb.h"

using fuzz::databaseBreach;
using fuzz::shown;
using fuzz::snapshot;

namespace {

// Seed used unless CALDERIS_FUZZ_SEED gives a readable number.
constexpr quint32 kSeed = 0x5EED2024;

quint32 seed()
{
    bool ok = false;
    // Base 0 lets the seed be given as decimal, as hex with 0x, or as octal with a leading 0, so
    // "0x10" gives 16; anything unreadable falls back to kSeed.
    const quint32 s = qEnvironmentVariable("CALDERIS_FUZZ_SEED").toUInt(&ok, 0);
    return ok ? s : kSeed;
}

// BASE inputs, or CALDERIS_FUZZ_SCALE times as many.
int inputs(int base)
{
    bool ok = false;
    // An unset, unreadable, zero, negative or 1 scale keeps the base count; a scale of 3 turns
    // 6000 inputs into 18000.
    const int scale = qEnvironmentVariableIntValue("CALDERIS_FUZZ_SCALE", &ok);
    return ok && scale > 1 ? base * scale : base;
}

// Bytes as space-separated hex, so "\xEF\xBB\xBF" prints as "ef bb bf" and a failing settings file
// can be rebuilt from the message.
QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex(' ')); }

// Inputs drawn toward the texts that break parsers.
class Hostile {
public:
    // The same seed gives the same draws, but only if the calls come in the same order; adding or
    // moving any draw changes every later input.
    explicit Hostile(quint32 seed) : m_rng(seed) {}

    // Known item codes and technician numbers, so that some lines get far.
    QStringList known, items, technicians;

    // Uniform in 0..n-1; pick needs a non-empty list, which is why the callers check known, items
    // and technicians before picking from them.
    int below(int n) { return int(m_rng.bounded(quint32(n))); }
    // chance(60) is true when the draw falls in 0..59, that is 60 times in 100.
    bool chance(int percent) { return below(100) < percent; }
    template <class T> const T &pick(const QList<T> &l) { return l.at(below(int(l.size()))); }

    QString plate()
    {
        static const QStringList odd = {
            QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("201"), QStringLiteral("-1"),
            QStringLiteral("+3"), QStringLiteral("012"), QStringLiteral("000000000000000000000000012"),
            QStringLiteral("18446744073709551617"), QStringLiteral("9223372036854775807"),
            QStringLiteral("99999999999999999999999999999"), QStringLiteral("１２"), QStringLiteral("２００"),
            QStringLiteral("3e1"), QStringLiteral("0x10"), QStringLiteral("1_0"), QStringLiteral("٣"),
            QStringLiteral("12\u0000"), QStringLiteral("\u00b2"), QStringLiteral("①")};
        // Six plates in ten are plain numbers, mostly 0..9; the rest go up to 259, past the 200
        // that ParsePlate is checked to accept.
        if (chance(60))
            return QString::number(below(chance(80) ? 10 : 260));
        return pick(odd);
    }

    QString amount()
    {
        static const QStringList odd = {
            QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("99999"), QStringLiteral("100000"),
            QStringLiteral("1.5"), QStringLiteral("１５"), QStringLiteral("00030"), QStringLiteral("-5"),
            QStringLiteral("9223372036854775808"), QStringLiteral("1e3"), QStringLiteral("12,8"),
            QStringLiteral("0000000000000000000000000000000099999"), QStringLiteral("3元")};
        // Half the amounts are plain numbers, mostly below 200; the others reach 199999, beyond
        // the limits the card rules check.
        if (chance(50))
            return QString::number(below(chance(70) ? 200 : 200000));
        return pick(odd);
    }

    QString separator()
    {
        // "." is listed three times so it comes up three times in twenty; the empty string lets
        // two pieces run together.
        static const QStringList seps = {
            QStringLiteral("."), QStringLiteral("."), QStringLiteral("."), QStringLiteral(".."),
            QStringLiteral("．"), QStringLiteral(" "), QStringLiteral(" . "), QStringLiteral("\t"),
            QStringLiteral("\r\n"), QStringLiteral("　"), QStringLiteral("\u0001"), QStringLiteral("\u001f"),
            QStringLiteral("\u007f"), QString(QChar(u'\0')), QStringLiteral("*"), QStringLiteral("\""),
            QStringLiteral("\"\""), QStringLiteral("\ufeff"), QStringLiteral("\u200b"), QString()};
        return pick(seps);
    }

    QString quoted(const QString &inner)
    {
        QString q = inner;
        // Half the time inner quotes are doubled, as in quoted fields; one time in five the
        // closing quote is left off.
        if (chance(50))
            q.replace(u'"', QStringLiteral("\"\""));
        return u'"' + q + (chance(80) ? QStringLiteral("\"") : QString());
    }

    QString longRun()
    {
        static const QStringList units = {QStringLiteral("9"), QStringLiteral("."), QStringLiteral(" "),
                                          QStringLiteral("\""), QStringLiteral("．"), QStringLiteral("0"),
                                          QStringLiteral("12."), QStringLiteral("a.")};
        // One unit repeated 500 to 5499 times, for parsers that walk the text character by
        // character.
        return pick(units).repeated(500 + below(5000));
    }

    QString randomChars()
    {
        QString s;
        const int n = 1 + below(12);
        for (int i = 0; i < n; ++i) {
            const int kind = below(4);
            // Four kinds, each a quarter of the time: ASCII including controls, a lone surrogate
            // from D800 to DFFF, any UTF-16 unit, or a character beyond the BMP written as a
            // surrogate pair.
            if (kind == 0)
                s += QChar(char16_t(below(0x80)));
            else if (kind == 1)
                s += QChar(char16_t(0xD800 + below(0x800)));  // lone surrogates
            else if (kind == 2)
                s += QChar(char16_t(below(0x10000)));
            else
                s += QString::fromUcs4(std::array<char32_t, 1>{char32_t(0x10000 + below(0x100000))}.data(), 1);
        }
        return s;
    }

    QByteArray randomBytes(int maxLen)
    {
        // The length runs from 0 to maxLen inclusive, so empty byte arrays come up too.
        QByteArray b(below(maxLen + 1), Qt::Uninitialized);
        for (char &c : b)
            c = char(below(256));
        return b;
    }

    // Bytes of one encoding read as another: GBK read as UTF-8 or Latin-1,
    // UTF-8 read as GBK, random bytes read either way.
    QString mojibake()
    {
        static const QString chinese = QStringLiteral("浴资毛巾服务费男部女部号码牌");
        // The string has 14 characters; a start below 8 and a length of at most 5 always stay
        // inside it.
        const QString text = chinese.mid(below(8), 1 + below(5));
        QByteArray bytes;
        if (chance(50)) {
            QStringEncoder gbk("GBK");
            // Falls back to UTF-8 where the Qt build has no GBK codec, so the generator still runs
            // there.
            bytes = gbk.isValid() ? QByteArray(gbk.encode(text)) : text.toUtf8();
        } else {
            bytes = text.toUtf8();
        }
        if (chance(30))
            bytes += randomBytes(8);
        switch (below(3)) {
        case 0:
            return QString::fromUtf8(bytes);
        case 1:
            return QString::fromLatin1(bytes);
        default: {
            QStringDecoder d("GBK");
            return d.isValid() ? QString(d.decode(bytes)) : QString::fromLatin1(bytes);
        }
        }
    }

    QString piece()
    {
        // Sixteen equal cases; cases 14 and 15 fall to the default, so a bare separator comes up
        // two times in sixteen.
        switch (below(16)) {
        case 0:
        case 1:
        case 2:
            // Upper-casing known codes ("a" to "A", "5xz" to "5XZ") tests whether the codes are
            // matched by case.
            return known.isEmpty() ? plate() : (chance(20) ? pick(known).toUpper() : pick(known));
        case 3:
        case 4:
            return plate();
        case 5:
        case 6:
            return amount();
        case 7:
            return quoted(chance(50) && !known.isEmpty() ? pick(known) : randomChars());
        case 8:
            return randomChars();
        case 9:
            return mojibake();
        case 10:
            return chance(20) ? longRun() : separator().repeated(2 + below(6));
        case 11:
            return QString::fromLatin1(randomBytes(12));
        case 12:
            return QStringLiteral("\ufeff") + plate();
        case 13:
            // Every ASCII point becomes a full-width one, so "1.5" becomes "1．5".
            return amount().normalized(QString::NormalizationForm_C).replace(u'.', u'．');
        default:
            return separator();
        }
    }

    // A line as a cashier might type it, or a hostile one: a plate first
    // more often than not, then items and separators.
    QString line()
    {
        QString s;
        // The well-formed branch needs both item and technician lists; grammarAndAmounts sets
        // neither, so its lines always take the hostile path.
        if (!items.isEmpty() && !technicians.isEmpty() && chance(45)) {
            // Well formed, perhaps with one hostile part.
            s = QString::number(below(10));
            if (chance(50)) {
                // Report form: plate, amount, technician, as in "5.30.07".
                s += u'.' + amount() + u'.' + pick(technicians);
            } else {
                for (int k = below(4); k > 0; --k)
                    s += u'.' + pick(items);
            }
            if (chance(25))
                s.insert(below(int(s.size()) + 1), piece());
            return s;
        }
        if (chance(15))
            s += separator();
        // Otherwise a hostile line still starts with a plate three times in four, then up to six
        // parts joined mostly by '.'.
        s += chance(75) ? plate() : piece();
        const int n = below(7);
        for (int i = 0; i < n; ++i) {
            s += chance(80) ? QStringLiteral(".") : separator();
            s += piece();
        }
        if (chance(10))
            s += separator();
        return s;
    }

private:
    QRandomGenerator m_rng;
};

Money openTotal()
{
    // Sum of the money on open visits (libflag=0); coalesce makes it 0 when no visit is open.
    return Money::fromStored(TestDb::scalar(QStringLiteral("select coalesce(sum(libmoney),0) from tbl_lib where libflag=0")).toDouble());
}

void addItem(const QString &no, const QString &name, double price, int stockKept)
{
    // Each item starts with 10 on hand; stockKept sets Ifkc.
    TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) "
                                "values(:p1,:p2,:p3,'',:p4,10)"),
                 {{":p1", no}, {":p2", name}, {":p3", price}, {":p4", stockKept}});
}

void addTechnician(const QString &no)
{
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values(:p1,:p2,'')"),
                 {{":p1", no}, {":p2", QStringLiteral("技师") + no}});
}

}  // namespace

// Registers EntryResult with Qt's meta-type system so that it can be held in a QVariant.
Q_DECLARE_METATYPE(EntryResult)

class TestFuzz : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void grammarAndAmounts();
    void regressionLines();
    void plateListWithHalfACharacter();
    void entriesKeepTheRules();
    void settingsFilesStayInRange();
    void mergesAndCardsKeepTheRules();

private:
    // The seed, the function and the input's number, for a failure message.
    QString where(int index) const
    {
        // Seed in hex, as in "seed 0x1f, input 7", so that CALDERIS_FUZZ_SEED can be set to it to
        // repeat the run.
        return QStringLiteral("seed 0x%1, input %2").arg(seed(), 0, 16).arg(index);
    }
    void prepareHouse();

    TestDb *m_db = nullptr;
    QStringList m_known;  // item codes and technician numbers of the house
};

void TestFuzz::init()
{
    // Pins the clock to one moment for the whole test function; cleanup unpins it.
    Clock::pin(QDateTime(QDate(2024, 1, 31), QTime(10, 15, 0)));
    m_db = new TestDb;
}

void TestFuzz::cleanup()
{
    delete m_db;
    m_db = nullptr;
    Clock::unpin();
}

// A few items (one kept in stock, one priced with fen, one with a quote in
// its code) and technicians; the admission item 5xz costs IniPrice.
void TestFuzz::prepareHouse()
{
    // Codes cover a lower-case letter, an upper-case one, a digit, a quote and a CJK character;
    // the prices include 0.01 and 99.99 to bring fen into play.
    addItem(QStringLiteral("a"), QStringLiteral("毛巾"), 3, 1);
    addItem(QStringLiteral("B"), QStringLiteral("茶"), 12.5, 0);
    addItem(QStringLiteral("7"), QStringLiteral("礼盒"), 2009, 0);
    addItem(QStringLiteral("x\"y"), QStringLiteral("引号"), 0.01, 0);
    addItem(QStringLiteral("中"), QStringLiteral("中药浴"), 99.99, 1);
    for (const char *no : {"1", "2", "07", "99"})
        addTechnician(QString::fromLatin1(no));
    // The first six entries are item codes (5xz is the admission) and the last four are
    // technicians; entriesKeepTheRules splits the list at 6, so that order must stay.
    m_known = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("7"), QStringLiteral("x\"y"),
               QStringLiteral("中"), QStringLiteral("5xz"), QStringLiteral("1"), QStringLiteral("2"),
               QStringLiteral("07"), QStringLiteral("99")};
    // The house rules and the totals below assume an admission of 5, such as 3 × 5 = 15 after a
    // merge.
    QCOMPARE(station().IniPrice, 5);
    QCOMPARE(ItemPrice(station().RootParam), std::optional<Money>(Money::yuan(5)));
}

void TestFuzz::grammarAndAmounts()
{
    // 0, or one to three digits with no leading zero; together with the check that the value is at
    // most 200, "012" or "201" must never come back as a plate.
    static const QRegularExpression plateForm(QStringLiteral("^(0|[1-9][0-9]{0,2})$"));
    // No house is prepared here; only the parsers are driven, with a few known codes.
    Hostile h(seed());
    h.known = {QStringLiteral("a"), QStringLiteral("5xz"), QStringLiteral("07")};
    const int n = inputs(6000);
    for (int i = 0; i < n; ++i) {
        const QString text = h.chance(50) ? h.line() : h.piece();
        const QString at = where(i) + QStringLiteral(", input ") + shown(text);

        const QStringList items = SplitEntry(text);
        for (const QString &item : items)
            QVERIFY2(!item.contains(QChar(u'\0')), qPrintable(QStringLiteral("item with a NUL, ") + at));
        // A split cannot make more items than characters plus one: "a.b" has 3 characters and may
        // give at most 4 items.
        QVERIFY2(items.size() <= text.size() + 1, qPrintable(QStringLiteral("more items than characters, ") + at));
        // Called only to see that it returns on any input; the result is not checked.
        ReportedTechnician(text);

        // value(0) gives an empty string when the split returns nothing, so the empty input is
        // parsed too.
        for (const QString &candidate : QStringList{text, items.value(0)}) {
            const std::optional<QString> plate = ParsePlate(candidate);
            if (!plate)
                continue;
            QVERIFY2(plateForm.match(*plate).hasMatch() && plate->toInt() <= 200,
                     qPrintable(QStringLiteral("plate %1 from %2").arg(shown(*plate), at)));
            // Parsing a plate that has already been parsed must return it unchanged.
            QVERIFY2(ParsePlate(*plate) == plate, qPrintable(QStringLiteral("plate not stable, ") + at));
        }

        // value(1) reaches the amount position of a report line such as "5.30.1".
        for (const QString &candidate : QStringList{text, items.value(0), items.value(1)}) {
            const std::optional<Money> m = Money::parse(candidate);
            if (!m)
                continue;
            const QString got = QStringLiteral("amount %1 (%2 fen) from %3")
                                    .arg(m->plain())
                                    .arg(m->fen())
                                    .arg(shown(candidate) + QStringLiteral(", ") + where(i));
            // Each amount must stay between 0 fen and MaxYuan yuan and 99 fen.
            QVERIFY2(m->fen() >= 0 && m->fen() <= Money::MaxYuan * 100 + 99, qPrintable(got));
            // plain() and toString() must both read back to the same number of fen.
            QVERIFY2(Money::parse(m->plain()) == m, qPrintable(QStringLiteral("no round trip: ") + got));
            QVERIFY2(Money::parse(m->toString()) == m, qPrintable(QStringLiteral("no round trip: ") + got));
        }
    }
}

// Lines that come close to a rule, each entered twice in both sections and
// as both kinds of line, and checked the same way as a random line.
void TestFuzz::regressionLines()
{
    // Needs real items and technicians so that some lines get past the item lookup.
    prepareHouse();
    const QString nul(QChar(u'\0'));
    const QStringList lines = {
        QStringLiteral("3.\"x\"\"y\""),                            // quoted code with a doubled quote
        QStringLiteral("3.\"a"),                                   // unterminated quote
        QStringLiteral("4.a") + nul + QStringLiteral(".B"),         // NUL before an item
        QStringLiteral("１２.a"),                                    // full-width plate
        QStringLiteral("200") + QStringLiteral(".").repeated(3000),  // plate 200 with many dots
        QStringLiteral("201.a"),
        QStringLiteral("99999999999999999999.a"),
        QStringLiteral("5.99999.07"),                              // report at the largest amount
        QStringLiteral("5.100000.07"),
        QStringLiteral("5.18446744073709551617.1"),
        QStringLiteral("5.1.5.1"),                                 // report with fen
        QStringLiteral("5.３０.1"),
        QStringLiteral("\ufeff6.a"),                               // byte-order mark before the plate
        QStringLiteral("6　a"),                                     // ideographic space
        QStringLiteral("8") + QStringLiteral(".a").repeated(500),    // long line of items
        QStringLiteral("9.a") + QChar(0xD800) + QStringLiteral(".B"),  // lone surrogate in an item
    };
    for (const Section s : AllSections) {
        // The second round runs on what the first one wrote, so plates that are already open and
        // repeat reports are covered.
        for (int round = 0; round < 2; ++round) {
            for (const QString &text : lines) {
                const QString at = sectionName(s) + QStringLiteral(" ") + shown(text);
                const QString before = snapshot();
                // A refused line must leave the database exactly as it was; a Done line may write,
                // but must not break a house rule.
                if (EnterItems(s, text) != EntryResult::Done)
                    QVERIFY2(snapshot() == before, qPrintable(QStringLiteral("refused entry wrote, ") + at));
                QString breach = databaseBreach();
                QVERIFY2(breach.isEmpty(), qPrintable(breach + QStringLiteral(" after ") + at));
                const QString middle = snapshot();
                // The same text is tried as a report right after the entry, on the state the entry
                // left.
                if (ReportService(s, text) != EntryResult::Done)
                    QVERIFY2(snapshot() == middle, qPrintable(QStringLiteral("refused report wrote, ") + at));
                breach = databaseBreach();
                QVERIFY2(breach.isEmpty(), qPrintable(breach + QStringLiteral(" after ") + at));
            }
        }
    }
}

// Half of a character (a lone surrogate) in a plate list used to stop
// the whole list from splitting, so nothing of it merged.
void TestFuzz::plateListWithHalfACharacter()
{
    const QString half(QChar(0xD800));
    // The lone surrogate stays attached to the entry next to it instead of stopping the split.
    QCOMPARE(SplitPlateList(QStringLiteral("2*5") + half + QStringLiteral("*7")),
             (QStringList{QStringLiteral("2"), QStringLiteral("5") + half, QStringLiteral("7")}));
    // Space, tab and NUL also separate plates, and a leading half character becomes its own entry.
    QCOMPARE(SplitPlateList(half + QStringLiteral(" 2\t3") + QChar(u'\0') + QStringLiteral("4")),
             (QStringList{half, QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
    prepareHouse();
    for (const char *plate : {"1", "2", "7"})
        QCOMPARE(EnterItems(Section::Men, QString::fromLatin1(plate)), EntryResult::Done);
    // Of "2", the half character and "7", only plates 2 and 7 are open, so two visits merge into
    // plate 1.
    QCOMPARE(MergeInto(Section::Men, Section::Men, QStringLiteral("1"), QStringLiteral("2*") + half + QStringLiteral("*7")), 2);
    QVERIFY(databaseBreach().isEmpty());
    // Three admissions of 5 end up on one open visit: 15.
    QCOMPARE(openTotal(), Money::yuan(15));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib"), QStringLiteral("libflag=0")), 1);
}

void TestFuzz::entriesKeepTheRules()
{
    prepareHouse();
    // Each test function adds its own offset to the seed so that they draw different sequences
    // from one CALDERIS_FUZZ_SEED.
    Hostile h(seed() + 1);
    h.known = m_known;
    h.items = m_known.mid(0, 6);
    h.technicians = m_known.mid(6);
    const int n = inputs(500);
    int done = 0;
    for (int i = 0; i < n; ++i) {
        // Each input takes three draws in this order: the line, the section and whether it is a
        // report.
        const QString text = h.line();
        const Section section = h.chance(50) ? Section::Men : Section::Women;
        const bool report = h.chance(40);
        const QString at = QStringLiteral("%1, %2 %3 %4")
                               .arg(where(i), sectionName(section),
                                    report ? QStringLiteral("ReportService") : QStringLiteral("EnterItems"),
                                    shown(text));
        const QString before = snapshot();
        // Starts as a refusal; an exception ends the test through QFAIL before this value is used.
        EntryResult result = EntryResult::BadEntry;
        try {
            result = report ? ReportService(section, text) : EnterItems(section, text);
        } catch (const DbError &e) {
            QFAIL(qPrintable(QStringLiteral("DbError %1 at %2").arg(e.text(), at)));
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("exception %1 at %2").arg(QString::fromLocal8Bit(e.what()), at)));
        }
        if (result == EntryResult::Done)
            ++done;
        else
            QVERIFY2(snapshot() == before, qPrintable(QStringLiteral("refused entry wrote, ") + at));
        const QString breach = databaseBreach();
        QVERIFY2(breach.isEmpty(), qPrintable(breach + QStringLiteral(" after ") + at));
    }
    qInfo("%d of %d entries landed", done, n);
    // The generator reaches the writing paths, not only the refusals.
    QVERIFY2(done > n / 10, qPrintable(QStringLiteral("only %1 of %2 entries landed").arg(done).arg(n)));
}

void TestFuzz::settingsFilesStayInRange()
{
    Hostile h(seed() + 2);
    // The settings file is rewritten in the test database's directory for every input.
    const QString path = QDir(m_db->dir()).filePath(QStringLiteral("tepa.ini"));
    static const QStringList keys = {
        QStringLiteral("IniPrice"), QStringLiteral("iniprice"), QStringLiteral("INIPRICE"),
        QStringLiteral("UpWarn"), QStringLiteral("upwarn"), QStringLiteral("CardNoLength"),
        QStringLiteral("cardnolength"), QStringLiteral("RootParam"), QStringLiteral("ServiceName"),
        QStringLiteral("IfManage"), QStringLiteral("IfShowIni"), QStringLiteral(" IniPrice "),
        QStringLiteral("Ini Price"), QStringLiteral("")};
    static const QStringList values = {
        QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("20"),
        QStringLiteral("21"), QStringLiteral("2147483647"), QStringLiteral("2147483648"),
        QStringLiteral("-2147483648"), QStringLiteral("-2147483649"), QStringLiteral("99999999999999999999"),
        QStringLiteral("\"12\""), QStringLiteral("'7'"), QStringLiteral("\"-3\""), QStringLiteral("\""),
        QStringLiteral("0x10"), QStringLiteral("１２"), QStringLiteral(" 8 "), QStringLiteral("+9"),
        QStringLiteral("1.5"), QStringLiteral("浴资"), QStringLiteral("服务费"), QStringLiteral("")};
    static const QStringList headers = {
        QStringLiteral("[Station]"), QStringLiteral("[station]"), QStringLiteral("[ STATION ]"),
        QStringLiteral("[Station"), QStringLiteral("[Other]"), QStringLiteral("[]"), QStringLiteral("[")};
    const int n = inputs(400);
    // Every input writes one file and reads it twice; the values read must stay in range whatever
    // the bytes.
    for (int i = 0; i < n; ++i) {
        QByteArray bytes;
        // One file in ten is raw bytes, and one of those in five is up to 20000 bytes long.
        if (h.chance(10)) {
            bytes = h.randomBytes(h.chance(20) ? 20000 : 300);
        } else {
            const int lines = 1 + h.below(14);
            for (int l = 0; l < lines; ++l) {
                QString line;
                // Eight equal cases; cases 4 to 7 fall to the default, so half the lines are a
                // known key with a value from the edge list.
                switch (h.below(8)) {
                case 0:
                    line = h.pick(headers);
                    break;
                case 1:
                    line = QStringLiteral(";") + h.piece();
                    break;
                case 2:
                    line = h.pick(keys) + QStringLiteral("=") + h.piece();
                    break;
                case 3:
                    line = h.longRun();
                    break;
                default:
                    line = h.pick(keys) + (h.chance(80) ? QStringLiteral("=") : QStringLiteral(" ")) +
                           h.pick(values);
                }
                // Most files start with a [Station] header so that the keys are read at all.
                if (l == 0 && h.chance(70))
                    line = QStringLiteral("[Station]\n") + line;
                const QString eol = h.chance(70) ? QStringLiteral("\r\n") : QStringLiteral("\n");
                // Each line in its own encoding now and then: a file edited
                // on two stations.
                QByteArray encoded;
                // Seven lines in ten are always UTF-8; the others pick one of four encodings,
                // UTF-8 among them.
                switch (h.chance(30) ? h.below(4) : 0) {
                case 0:
                    encoded = (line + eol).toUtf8();
                    break;
                case 1: {
                    QStringEncoder gbk("GBK");
                    encoded = gbk.isValid() ? QByteArray(gbk.encode(line + eol)) : (line + eol).toUtf8();
                    break;
                }
                case 2:
                    encoded = (line + eol).toLatin1();
                    break;
                default:
                    encoded = h.randomBytes(40) + eol.toLatin1();
                }
                bytes += encoded;
            }
            // Of six cases, four change the whole file (UTF-8 BOM, UTF-16LE or UTF-16BE with their
            // BOM, or a NUL at a random place) and two leave it as it is.
            switch (h.below(6)) {
            case 0:
                bytes.prepend("\xEF\xBB\xBF");
                break;
            case 1: {
                QStringEncoder le(QStringEncoder::Utf16LE);
                // The bytes are read as UTF-8 before being re-encoded, so invalid sequences become
                // replacement characters in the UTF-16 file.
                bytes = QByteArray("\xFF\xFE") + QByteArray(le.encode(QString::fromUtf8(bytes)));
                break;
            }
            case 2: {
                QStringEncoder be(QStringEncoder::Utf16BE);
                bytes = QByteArray("\xFE\xFF") + QByteArray(be.encode(QString::fromUtf8(bytes)));
                break;
            }
            case 3:
                if (!bytes.isEmpty())
                    bytes.insert(h.below(int(bytes.size())), '\0');
                break;
            default:
                break;
            }
        }
        {
            // The block closes the file before it is read, so every byte is on disk.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        const StationSettings s = StationSettings::read(path);
        // Only the first 4000 bytes are printed, so a 20000-byte file does not flood the log.
        const QString at = where(i) + QStringLiteral(", file bytes ") +
                           (bytes.size() > 4000 ? hex(bytes.left(4000)) + QStringLiteral(" ...") : hex(bytes));
        QVERIFY2(s.IniPrice >= 0, qPrintable(QStringLiteral("IniPrice %1, ").arg(s.IniPrice) + at));
        QVERIFY2(s.UpWarn >= 0, qPrintable(QStringLiteral("UpWarn %1, ").arg(s.UpWarn) + at));
        // The card number length must stay within the class's own minimum and maximum, whatever
        // the file holds.
        QVERIFY2(s.CardNoLength >= StationSettings::MinCardNoLength &&
                     s.CardNoLength <= StationSettings::MaxCardNoLength,
                 qPrintable(QStringLiteral("CardNoLength %1, ").arg(s.CardNoLength) + at));
        // Reading the same file again must give the same values.
        const StationSettings again = StationSettings::read(path);
        QVERIFY2(again.IniPrice == s.IniPrice && again.RootParam == s.RootParam &&
                     again.ServiceName == s.ServiceName && again.CardNoLength == s.CardNoLength,
                 qPrintable(QStringLiteral("two reads differ, ") + at));
    }
}

void TestFuzz::mergesAndCardsKeepTheRules()
{
    prepareHouse();
    const QStringList cardNos = {QStringLiteral("100001"), QStringLiteral("100002"), QStringLiteral("000007")};
    // Three cards, each with a balance of 100 and state 0; 000007 has leading zeros.
    for (const QString &no : cardNos)
        TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                                    "values(:p1,100,0,'王','13800000000')"),
                     {{":p1", no}});
    Hostile h(seed() + 3);
    h.known = m_known;
    const QStringList seps = {QStringLiteral("*"), QStringLiteral(" "), QStringLiteral("**"), QStringLiteral("\t"),
                              QString(QChar(u'\0')), QStringLiteral("\u0003"), QStringLiteral("　"),
                              QStringLiteral(".")};
    const int n = inputs(300);
    int mergedVisits = 0;
    int cardWrites = 0;
    for (int i = 0; i < n; ++i) {
        // Open a few visits on low plates of both sections to merge.
        for (int k = h.below(3); k > 0; --k) {
            const Section s = h.chance(50) ? Section::Men : Section::Women;
            EnterItems(s, QString::number(h.below(8)) + (h.chance(50) ? QStringLiteral(".a") : QString()));
        }

        // A merge of a random list into a random plate.
        QString list;
        // Zero to five entries, each followed by a separator, so the list usually ends in one.
        for (int k = h.below(6); k > 0; --k)
            list += (h.chance(70) ? QString::number(h.below(9)) : h.piece()) + h.pick(seps);
        const Section absorbing = h.chance(50) ? Section::Men : Section::Women;
        const Section source = h.chance(50) ? Section::Men : Section::Women;
        const QString into = h.chance(85) ? QString::number(h.below(8)) : h.plate();
        const QString at = QStringLiteral("%1, merge %2 of %3 into %4 of %5")
                               .arg(where(i), shown(list), sectionName(source), shown(into), sectionName(absorbing));
        // Entries from any list must be non-empty and hold no '*' or NUL.
        for (const QString &entry : SplitPlateList(list))
            QVERIFY2(!entry.isEmpty() && !entry.contains(u'*') && !entry.contains(QChar(u'\0')),
                     qPrintable(QStringLiteral("entry %1, ").arg(shown(entry)) + at));

        const qint64 openBefore = TestDb::count(QStringLiteral("tbl_lib"), QStringLiteral("libflag=0"));
        const Money totalBefore = openTotal();
        // Whether the target plate is open is read before the merge; an id of 0 means no open
        // visit.
        const bool intoOpen = OpenVisitId(absorbing, into) != 0;
        const QString before = snapshot();
        int merged = 0;
        try {
            merged = MergeInto(absorbing, source, into, list);
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("exception %1 at %2").arg(QString::fromLocal8Bit(e.what()), at)));
        }
        mergedVisits += merged;
        // A merge into a plate with no open visit, or one that merged nothing, must not write
        // anything.
        if (!intoOpen || merged == 0)
            QVERIFY2(merged == 0 && snapshot() == before, qPrintable(QStringLiteral("merge wrote, ") + at));
        // Each merged visit closes one open visit: with 3 open and 2 merged, 1 is left.
        QVERIFY2(TestDb::count(QStringLiteral("tbl_lib"), QStringLiteral("libflag=0")) == openBefore - merged,
                 qPrintable(QStringLiteral("%1 merged but open visits went from %2, ").arg(merged).arg(openBefore) + at));
        // A merge moves money onto the target visit; the total across open visits must stay the
        // same.
        QVERIFY2(openTotal() == totalBefore, qPrintable(QStringLiteral("money appeared or vanished, ") + at));
        const QString breach = databaseBreach();
        QVERIFY2(breach.isEmpty(), qPrintable(breach + QStringLiteral(" after ") + at));

        // A top-up or a loss report with a random number and amount.
        QString no = h.chance(50) ? h.pick(cardNos) : h.piece();
        // The number is sometimes wrapped in separators; only trimming the whitespace may make it
        // valid.
        if (h.chance(30))
            no = h.separator() + no + h.separator();
        // 9999900 fen is 99999 yuan, the largest top-up; 9999901 is one fen over, and 10000000 is
        // 100000 yuan.
        static const QList<qint64> fens = {-100, -1, 0, 1, 50, 100, 12345, 9999900, 9999901, 10000000,
                                           std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
        // The other forty in a hundred are from -1000 to 19998999 fen.
        const Money amount = Money::fromFen(h.chance(60) ? h.pick(fens) : qint64(h.below(20000000)) - 1000);
        const QString name = h.chance(50) ? QString() : h.piece();
        const QString mobile = h.chance(50) ? QString() : h.piece();
        const QString cardAt = QStringLiteral("%1, card %2 amount %3 fen name %4 mobile %5")
                                   .arg(where(i), shown(no))
                                   .arg(amount.fen())
                                   .arg(shown(name), shown(mobile));
        const QString trimmed = no.trimmed();
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        const bool numberOk = sixDigits.match(trimmed).hasMatch();
        QVERIFY2(cards::isCardNo(no) == numberOk, qPrintable(QStringLiteral("number check, ") + cardAt));
        // A top-up must be non-negative, in whole yuan and at most 99999 yuan: 12345 fen (123.45)
        // is refused and 9999900 is accepted.
        const bool amountOk = amount.fen() >= 0 && amount.fen() % 100 == 0 && amount <= Money::yuan(99999);
        QVERIFY2(cards::isTopUpAmount(amount) == amountOk, qPrintable(QStringLiteral("amount check, ") + cardAt));

        const QString cardsBefore = snapshot();
        cards::Outcome outcome = cards::Outcome::Done;
        const bool lost = h.chance(10);
        try {
            outcome = lost ? cards::reportLost(no) : cards::topUp(no, amount, name, mobile);
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("exception %1 at %2").arg(QString::fromLocal8Bit(e.what()), cardAt)));
        }
        // A refused operation must not write; it must say BadCardNo exactly when the trimmed
        // number is not six digits.
        if (outcome != cards::Outcome::Done) {
            QVERIFY2(snapshot() == cardsBefore, qPrintable(QStringLiteral("refused card operation wrote, ") + cardAt));
            QVERIFY2(numberOk ? outcome != cards::Outcome::BadCardNo : outcome == cards::Outcome::BadCardNo,
                     qPrintable(QStringLiteral("outcome %1, ").arg(int(outcome)) + cardAt));
        } else {
            ++cardWrites;
            // A done operation needs a valid number, and a top-up also needs a valid amount; a
            // loss report takes no amount.
            QVERIFY2(numberOk && (lost || amountOk), qPrintable(QStringLiteral("refusable operation done, ") + cardAt));
            const std::optional<cards::Card> c = cards::find(trimmed);
            QVERIFY2(c.has_value(), qPrintable(cardAt));
            if (!lost)
                QVERIFY2(c->money == amount, qPrintable(QStringLiteral("balance %1, ").arg(c->money->plain()) + cardAt));
            else
                QVERIFY2(c->state == 1, qPrintable(cardAt));
        }
        // After any operation, no card may hold a negative balance, more than 99999, or a fraction
        // of a yuan.
        QVERIFY2(TestDb::count(QStringLiteral("tbl_card"),
                               QStringLiteral("cardmoney < 0 or cardmoney > 99999 or cardmoney <> round(cardmoney)")) == 0,
                 qPrintable(QStringLiteral("a balance the rules refuse, ") + cardAt));
    }
    qInfo("%d merges, %d visits merged, %d card operations done", n, mergedVisits, cardWrites);
    // Both the merge path and the card-writing path must have been reached at least once.
    QVERIFY(mergedVisits > 0 && cardWrites > 0);
}

QTEST_GUILESS_MAIN(TestFuzz)
#include "test_fuzz.moc"
