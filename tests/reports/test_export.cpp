// 导出: every report window's list as a CSV file, from its button and from
// calderis-admin export, read back.
#include <QDir>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "billing/frmlook.h"
#include "cards/frmsearchcard.h"
#include "data/clock.h"
#include "data/dberror.h"
#include "reports/csv_ops.h"
#include "reports/export_ops.h"
#include "reports/frmoutput.h"
#include "reports/frmsearchjs.h"
#include "reports/frmsearchlib.h"
#include "tests/cards/cardfixture.h"
#include "tests/reports/fixture.h"
#include "ui/csvsave.h"
#include "ui/msgbox.h"

namespace {

// The UTF-8 byte-order mark. Every exported file is expected to start with it, and the tests strip
// its three bytes before parsing.
const QByteArray kBom("\xEF\xBB\xBF");
// The one day that fillHouse fills. It is passed as both --from and --to to calderis-admin, so the
// command line covers the same period as the windows.
const QString kDay = QStringLiteral("2024-05-10");

// A day of everything the five lists show, with texts that need quoting.
void fillHouse()
{
    // Technician 07 is the one the technician window is asked for. The service by 08 below
    // therefore stays out of that list.
    fx::technician("07", "小李");
    fx::technician("08", "王芳");
    // A guest of three days ago, settled, with a line today: read apart
    // from the visit-key range and listed first.
    const qint64 old = fx::visit("9", 0, "2024-05-07 10:00:00");
    // This line is dated 7 May, so only the 茶水 line of this visit falls on the day. It is the
    // first row of the consumption export.
    fx::line(old, "9", "浴资", 5, "2024-05-07 10:00:00");
    fx::line(old, "9", "茶水", 10, "2024-05-10 07:00:00");
    fx::settle(old, "2024-05-10 07:30:00");
    // The last figure of each visit equals the sum of its lines. Here 5 + 60 + 29.5 = 94.5, for
    // the hung visit 15 + 88 = 103, and for the woman and the open visit 5 and 0.1.
    const qint64 man = fx::visit("5", 0, "2024-05-10 09:00:00", 0, 94.5);
    fx::line(man, "5", "浴资", 5, "2024-05-10 09:00:00");
    fx::line(man, "5", "服务费", 60, "2024-05-10 10:00:00", 0, "07");
    fx::service(man, "5", "07", 60, "2024-05-10 10:00:00");
    // The item text holds a comma and double quotes, so the writer must quote it and double the
    // quotes. textsAndFiguresOfTheRows reads it back unchanged.
    fx::line(man, "5", "果盘,大\"份\"", 29.5, "2024-05-10 10:30:00");
    fx::settle(man, "2024-05-10 14:00:00");
    const qint64 woman = fx::visit("2", 1, "2024-05-10 09:30:00", 0, 5);
    fx::line(woman, "2", "浴资", 5, "2024-05-10 09:30:00");
    fx::settle(woman, "2024-05-10 13:00:00");
    // This visit is hung rather than settled. Its lines show "是" under 是否挂账, while those of the
    // settled visits show "否".
    const qint64 hung = fx::visit("7", 0, "2024-05-10 11:00:00", 0, 103);
    fx::line(hung, "7", "啤酒", 15, "2024-05-10 11:00:00");
    fx::line(hung, "7", "服务费", 88, "2024-05-10 11:30:00", 0, "07");
    fx::service(hung, "7", "07", 88, "2024-05-10 11:30:00");
    fx::hang(hung);
    // Left open, with a service by technician 08. Its single 0.1 line is the last of the eight
    // consumption rows: 1 old + 3 + 1 + 2 + 1.
    const qint64 open = fx::visit("3", 1, "2024-05-10 12:00:00", 0, 0.1);
    fx::line(open, "3", "口香糖", 0.1, "2024-05-10 12:00:00");
    fx::service(open, "3", "08", 50, "2024-05-10 12:10:00");

    // Item 3 carries the two figures 8 and 12. The stock-out export shows them on its first row
    // only and leaves them empty on the next one.
    const qint64 beer = fx::item("3", "红牛", 8, 12);
    fx::issue(beer, 2, "2024-05-10 10:30:00");
    fx::issue(beer, 1, "2024-05-10 11:00:00");
    // This issue is dated 9 May, outside the day. The receipt is not an issue, so the stock-out
    // list for item 3 has two rows.
    fx::issue(beer, 4, "2024-05-09 20:00:00");
    fx::receipt(beer, 24, "2024-05-10 08:00:00");

    using namespace cardfixture;
    addCard(QStringLiteral("100001"), 100, QStringLiteral("赵敏"), QStringLiteral("13900000001"));
    addCard(QStringLiteral("100002"), 12.5, QStringLiteral("钱,进"), QStringLiteral("13900000002"));
    // The tests expect only two card rows, so this card with the reserved mobile number does not
    // appear in any card list.
    addCard(QStringLiteral("100003"), 30, QStringLiteral("店内"), cards::ReservedMobileNo);
    // Two payments on 100001 and one on 100002. Together with the two cards, the card list with
    // payments has 2 + 3 = 5 rows.
    addPayment(QStringLiteral("100001"), QStringLiteral("5"), QStringLiteral("浴资"), 5,
               QStringLiteral("2024-05-10 09:00:00"));
    addPayment(QStringLiteral("100001"), QStringLiteral("5"), QStringLiteral("服务费"), 60,
               QStringLiteral("2024-05-10 10:00:00"));
    addPayment(QStringLiteral("100002"), QStringLiteral("2"), QStringLiteral("浴资"), 5,
               QStringLiteral("2024-05-10 09:30:00"));
}

// N lines of 10 May for one technician, each with its service record, on
// visits of plates 1 to 100; a guest settles when the next one comes for
// his plate, so a plate is open at most once.
void manyLines(int n)
{
    // All 5000 inserts share one transaction, committed only after the loop.
    Transaction tx;
    fx::technician("09", "张伟");
    QList<qint64> visits;
    for (int i = 0; i < n; ++i) {
        // Plates cycle 1 to 100. Visit i therefore reuses the plate of visit i - 100, which is
        // settled first, just below.
        const QString plate = QString::number(i % 100 + 1);
        // Ten consecutive lines share a minute, and each 600 lines add an hour. For example, i =
        // 615 gives 09:01 and i = 4999 gives 16:19.
        const QString at = QStringLiteral("2024-05-10 %1:%2:00").arg(8 + i / 600, 2, 10, QLatin1Char('0'))
                               .arg(i / 10 % 60, 2, 10, QLatin1Char('0'));
        // visits holds one entry per earlier i, so index i - 100 is the earlier visit on this
        // plate. It is settled at the new guest's time.
        if (i >= 100)
            fx::settle(visits.at(i - 100), at);
        const qint64 v = fx::visit(plate, i % 2, at);
        visits << v;
        fx::line(v, plate, "服务费", 30, at, 0, "09");
        fx::service(v, plate, "09", 30, at);
    }
    tx.commit();
}

QByteArray whole(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty. Comparing a missing file with an empty
    // QByteArray therefore succeeds.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a CSV file after its byte-order mark; fields unquoted.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    // Callers pass bytes with the BOM already cut off. A row ends only at CRLF. A lone CR or LF,
    // inside or outside quotes, stays in the field. A trailing row without CRLF is never appended.
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character, and i skips its
            // second half. A single quote closes the quoted part.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"')
                field += u'"', ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            // Skips the LF of the CRLF pair that ended the row.
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// A list's captions and rows as it shows them: its shown columns only.
QStringList shownCaptions(const QTreeView *v)
{
    QStringList out;
    // Walks the model's columns and keeps only those the view does not hide. The CSV header must
    // match exactly these captions.
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (!v->isColumnHidden(c))
            out << v->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}
QList<QStringList> shownRows(const QTreeView *v)
{
    QList<QStringList> out;
    // Reads the display text of every model row. Callers fetch all rows first, so rowCount covers
    // the whole list.
    for (int r = 0; r < v->model()->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < v->model()->columnCount(); ++c)
            if (!v->isColumnHidden(c))
                row << v->model()->index(r, c).data().toString();
        out << row;
    }
    return out;
}

// What a shown text becomes in the file: amounts without "￥", no
// indentation, the ditto under the stock figures empty.
QString asWritten(QString text)
{
    // Shown cells may be indented. The written field is compared after trimming.
    text = text.trimmed();
    if (text.startsWith(u'￥'))
        text.remove(0, 1);
    // A lone double quote is the ditto mark that repeats the stock figures. The file leaves such a
    // field empty, as on the second stock-out row.
    return text == QLatin1String("\"") ? QString() : text;
}

struct Admin {
    // -1 stands for a run that did not end normally. Otherwise code holds the process's own exit
    // code.
    int code = -1;
    QString out, err;
};
Admin admin(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(CALDERIS_ADMIN), args);
    // Waits up to 60 seconds for the admin tool to finish before collecting its exit status and
    // output.
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A report window opened and queried as the cashier does, every row of its
// list read.
struct Opened {
    // Owns the window. list and exportButton point into it and are only usable while this object
    // holds it.
    std::unique_ptr<QWidget> window;
    QTreeView *list = nullptr;
    QPushButton *exportButton = nullptr;

    template <class W>
    W *show(QTreeView *(*listOf)(W *), QPushButton *W::*button)
    {
        auto *w = new W;
        window.reset(w);
        w->show();
        list = listOf(w);
        exportButton = w->*button;
        return w;
    }
};

Opened openWindow(const QString &which)
{
    Opened o;
    if (which == QLatin1String("history")) {
        o.show<TFrmLook>([](TFrmLook *w) -> QTreeView * { return w->ListView1; }, &TFrmLook::Button3);
    } else if (which == QLatin1String("technician")) {
        auto *w = o.show<TFrmSearchJS>([](TFrmSearchJS *w) -> QTreeView * { return w->ListView1; },
                                       &TFrmSearchJS::Button2);
        // Enters technician 07 and runs the query with BitBtn1. fetchAll then loads every row, so
        // the row count and the export cover the whole list.
        w->Edit2->setText(QStringLiteral("07"));
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        w->records()->fetchAll();
    } else if (which == QLatin1String("consumption")) {
        auto *w = o.show<TFrmSearchLib>([](TFrmSearchLib *w) -> QTreeView * { return w->ListView1; },
                                        &TFrmSearchLib::Button3);
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        w->lines()->fetchAll();
    } else if (which == QLatin1String("stockout")) {
        auto *w = o.show<TFrmOutput>([](TFrmOutput *w) -> QTreeView * { return w->ListView1; }, &TFrmOutput::Button2);
        // Picks item 3 in the combo box and sets the start date to 10 May before querying.
        w->ComboBox1->setCurrentIndex(w->ComboBox1->findText(QStringLiteral("3")));
        w->dtpbegin->setDate(QDate(2024, 5, 10));
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
        w->fetchAllIssues();
    } else {
        // Both "cards" and "cards with payments" land here. Only the latter presses SpeedButton1,
        // and its list then has 5 rows instead of 2.
        auto *w = o.show<TFrmSearchCard>([](TFrmSearchCard *w) -> QTreeView * { return w->ListView1; },
                                         &TFrmSearchCard::Button2);
        if (which == QLatin1String("cards with payments"))
            QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        w->model()->fetchAll();
    }
    return o;
}

// Clicks the window's 导出 and saves into DIR under the name offered.
QString exportFromWindow(const Opened &o, const QString &dir, QString *offered = nullptr)
{
    // Replaces the save dialog. The chooser records each name offered and answers with that name
    // inside DIR.
    CsvSave::ScriptedChooser chooser([&](const QString &name) { return QDir(dir).filePath(name); });
    QTest::mouseClick(o.exportButton, Qt::LeftButton);
    // Anything other than exactly one offer yields an empty path. The caller's later reads then
    // find no file.
    if (chooser.offered.size() != 1)
        return QString();
    if (offered)
        *offered = chooser.offered.first();
    return QDir(dir).filePath(chooser.offered.first());
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and data row. The clock is pinned to 18:00 on the filled day
    // so dates taken from the clock do not vary between runs.
    void init() { Clock::pin(QDateTime(QDate(2024, 5, 10), QTime(18, 0, 0))); }
    void cleanup()
    {
        Clock::unpin();
        // A message box or dialog left open by a failed test would otherwise still be up when the
        // next test starts.
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    }

    void fieldsAreQuotedWhereNeeded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QStringLiteral("浴资") << QByteArray("浴资");
        // An empty field is written as nothing at all, giving "a," then CRLF.
        QTest::newRow("empty") << QString() << QByteArray("");
        QTest::newRow("comma") << QStringLiteral("钱,进") << QByteArray("\"钱,进\"");
        // Doubled quotes inside a quoted field: 大"份" becomes "大""份""".
        QTest::newRow("quote") << QStringLiteral("大\"份\"") << QByteArray("\"大\"\"份\"\"\"");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << QByteArray("\"a\nb\"");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QByteArray("\"a\rb\"");
        // Leading and trailing blanks alone cause no quoting and are kept as they are.
        QTest::newRow("blanks stay") << QStringLiteral(" 12 ") << QByteArray(" 12 ");
    }
    void fieldsAreQuotedWhereNeeded()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.csv"));
        CsvWriter w(path);
        QVERIFY(w.open());
        w.field(QStringLiteral("a")).field(text).endRow();
        QVERIFY(w.commit());
        // The file must be exactly the BOM, the row and one CRLF.
        QCOMPARE(whole(path), kBom + "a," + written + "\r\n");
        // Parsing the written bytes must give back the original texts, which checks that quoting
        // round-trips.
        QCOMPARE(parseCsv(whole(path).mid(3)), (QList<QStringList>{{QStringLiteral("a"), text}}));
    }

    void amountsAndTimesInOneForm_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amount") << CsvWriter::amount(Money::fromFen(1250)) << QStringLiteral("12.50");
        QTest::newRow("whole amount") << CsvWriter::amount(Money::yuan(25)) << QStringLiteral("25.00");
        // A stored float just under 0.1 must round to 0.10, not fall to 0.09.
        QTest::newRow("small amount") << CsvWriter::amount(Money::fromStored(0.0999999999999996))
                                      << QStringLiteral("0.10");
        QTest::newRow("negative amount") << CsvWriter::amount(Money::fromFen(-300)) << QStringLiteral("-3.00");
        QTest::newRow("stored time") << CsvWriter::time(QStringLiteral("2024-05-10 09:05:07"))
                                     << QStringLiteral("2024-05-10 09:05:07");
        // The T separator, milliseconds and a bare date are all brought to "yyyy-MM-dd hh:mm:ss".
        // Text that is no time passes through unchanged.
        QTest::newRow("iso time") << CsvWriter::time(QStringLiteral("2024-05-10T09:05:07"))
                                  << QStringLiteral("2024-05-10 09:05:07");
        QTest::newRow("milliseconds") << CsvWriter::time(QStringLiteral("2024-05-10 09:05:07.250"))
                                      << QStringLiteral("2024-05-10 09:05:07");
        QTest::newRow("day alone") << CsvWriter::time(QStringLiteral("2024-05-10")) << QStringLiteral("2024-05-10 00:00:00");
        QTest::newRow("no time at all") << CsvWriter::time(QStringLiteral("昨天")) << QStringLiteral("昨天");
    }
    void amountsAndTimesInOneForm()
    {
        QFETCH(QString, written);
        QFETCH(QString, expected);
        QCOMPARE(written, expected);
    }

    // Each window's 导出 writes its list as it shows it, and calderis-admin
    // export writes the same bytes for the same period.
    void eachListAsItsWindowShowsIt_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("cli");
        const QStringList period{QStringLiteral("--from"), kDay, QStringLiteral("--to"), kDay};
        // The row counts are what fillHouse yields for each list on 10 May.
        QTest::newRow("history") << "history" << "已结帐目查询-2024-05-10-2024-05-10.csv" << 2
                                 << (QStringList{QStringLiteral("history")} + period);
        QTest::newRow("technician") << "technician" << "技师薪酬统计-07-2024-05-10-2024-05-10.csv" << 2
                                    << (QStringList{QStringLiteral("technician")} + period +
                                        QStringList{QStringLiteral("--technician"), QStringLiteral("07")});
        QTest::newRow("consumption") << "consumption" << "数据统计-2024-05-10-2024-05-10.csv" << 8
                                     << (QStringList{QStringLiteral("consumption")} + period);
        QTest::newRow("stockout") << "stockout" << "商品出库查询-3-2024-05-10-2024-05-10.csv" << 2
                                  << (QStringList{QStringLiteral("stockout")} + period +
                                      QStringList{QStringLiteral("--item"), QStringLiteral("3")});
        QTest::newRow("cards") << "cards" << "卡清单查询-2024-05-10.csv" << 2 << QStringList{QStringLiteral("cards")};
        QTest::newRow("cards with payments")
            << "cards with payments" << "卡清单查询-明细-2024-05-10.csv" << 5
            << QStringList{QStringLiteral("cards"), QStringLiteral("--payments")};
    }
    void eachListAsItsWindowShowsIt()
    {
        QFETCH(QString, which);
        QFETCH(QString, offered);
        QFETCH(int, rows);
        QFETCH(QStringList, cli);
        TestDb t;
        fillHouse();
        Msg::ScriptedAnswerer answers;
        QTemporaryDir out;
        const Opened o = openWindow(which);
        // Checks the window's own row count before exporting, so the byte comparison below is made
        // against a list of known length.
        QCOMPARE(o.list->model()->rowCount(), rows);
        QString name;
        const QString path = exportFromWindow(o, out.path(), &name);
        // The offered file name includes the report title, the chosen technician or item, and the
        // period.
        QCOMPARE(name, offered);

        const QByteArray bytes = whole(path);
        QVERIFY(bytes.startsWith(kBom));
        QVERIFY(bytes.endsWith("\r\n"));
        const QList<QStringList> csv = parseCsv(bytes.mid(kBom.size()));
        // One header row plus one CSV row per list row.
        QCOMPARE(csv.size(), rows + 1);
        QCOMPARE(csv.first(), shownCaptions(o.list));
        const QList<QStringList> shown = shownRows(o.list);
        for (int r = 0; r < rows; ++r) {
            QStringList expected;
            for (const QString &text : shown.at(r))
                expected << asWritten(text);
            // Each field must equal the shown text after asWritten, column for column.
            QCOMPARE(csv.at(r + 1), expected);
        }
        // Amounts as plain numbers, times in the one form (card rows only:
        // a payment row carries its amount and time one column earlier).
        static const QRegularExpression amount(QStringLiteral("^-?\\d+\\.\\d\\d$"));
        static const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (int c = 0; c < csv.first().size(); ++c) {
            const QString caption = csv.first().at(c);
            // Columns are typed by caption: captions ending in 金额 or equal to 余额 hold amounts, and
            // those ending in 时间 hold times.
            const bool isAmount = caption.endsWith(QLatin1String("金额")) || caption == QLatin1String("余额");
            const bool isTime = caption.endsWith(QLatin1String("时间"));
            for (int r = 1; r < csv.size(); ++r) {
                // Payment rows begin with 号牌. Their amount and time sit one column before the card
                // row's amount column, so they are skipped here.
                if (which == QLatin1String("cards with payments") && csv.at(r).first().startsWith(u'号'))
                    continue;
                if (isAmount)
                    QVERIFY2(amount.match(csv.at(r).at(c)).hasMatch(), qPrintable(csv.at(r).at(c)));
                if (isTime)
                    QVERIFY2(time.match(csv.at(r).at(c)).hasMatch(), qPrintable(csv.at(r).at(c)));
            }
        }
        // The window says what it wrote.
        QCOMPARE(answers.boxes().size(), 1);
        QCOMPARE(answers.boxes().first().text,
                 QStringLiteral("已导出 %1 行到【%2】").arg(rows).arg(QDir::toNativeSeparators(path)));

        // The command line writes the same bytes.
        const QString byCli = out.filePath(QStringLiteral("cli.csv"));
        // The arguments are export, the report name, the test database folder, the report's
        // options and, last, the output path.
        const Admin a = admin(QStringList{QStringLiteral("export"), cli.first(), t.dir()} + cli.mid(1) +
                              QStringList{byCli});
        QVERIFY2(a.code == 0, qPrintable(a.err));
        QCOMPARE(a.out.trimmed(), QStringLiteral("exported %1 rows to %2").arg(rows).arg(byCli));
        // The command line must produce the same bytes as the window, BOM and line ends included.
        QCOMPARE(whole(byCli), bytes);
    }

    void textsAndFiguresOfTheRows()
    {
        TestDb t;
        fillHouse();
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("c.csv"));
        // The report is left at its default. The header checked below is that of the consumption
        // list.
        exports::Request r;
        r.start = QDateTime(QDate(2024, 5, 10), QTime(0, 0, 0));
        r.end = QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59));
        QCOMPARE(exports::write(r, path).status, exports::Result::Written);
        const QList<QStringList> csv = parseCsv(whole(path).mid(3));
        // Seven columns are written, but rows are compared on their first six only.
        QCOMPARE(csv.first(), (QStringList{"号码牌", "金额", "项目", "时间", "是否挂账", "技师姓名", "流水账号"}));
        // The guest of three days ago first, then by visit.
        QCOMPARE(csv.at(1).mid(0, 6), (QStringList{"9", "10.00", "茶水", "2024-05-10 07:00:00", "否", ""}));
        QCOMPARE(csv.at(4).mid(0, 6), (QStringList{"5", "29.50", "果盘,大\"份\"", "2024-05-10 10:30:00", "否", ""}));
        QCOMPARE(csv.at(3).mid(0, 6), (QStringList{"5", "60.00", "服务费", "2024-05-10 10:00:00", "否", "小李"}));
        QCOMPARE(csv.at(7).mid(0, 6), (QStringList{"7", "88.00", "服务费", "2024-05-10 11:30:00", "是", "小李"}));
        QCOMPARE(csv.at(8).mid(0, 6), (QStringList{"3", "0.10", "口香糖", "2024-05-10 12:00:00", "否", ""}));

        // The same start and end are reused. Only the report and item change.
        r.report = exports::Report::StockOut;
        r.item = QStringLiteral("3");
        QCOMPARE(exports::write(r, path).rows, 2);
        const QList<QStringList> stock = parseCsv(whole(path).mid(3));
        // mid(1) skips the first column. The second row leaves 8 and 12 empty, matching the ditto
        // mark shown in the window.
        QCOMPARE(stock.at(1).mid(1), (QStringList{"3", "红牛", "8", "2", "2024-05-10 10:30:00", "12"}));
        QCOMPARE(stock.at(2).mid(1), (QStringList{"3", "红牛", "", "1", "2024-05-10 11:00:00", ""}));

        r.report = exports::Report::Cards;
        r.withPayments = true;
        // Without allCards being cleared, both listed cards are written, each followed by its
        // payments.
        QCOMPARE(exports::write(r, path).rows, 5);
        QCOMPARE(parseCsv(whole(path).mid(3)),
                 (QList<QStringList>{{"贵宾卡号", "贵宾姓名", "贵宾手机号码", "余额"},
                                     {"100001", "赵敏", "13900000001", "100.00"},
                                     {"号牌 5", "浴资", "5.00", "2024-05-10 09:00:00"},
                                     {"号牌 5", "服务费", "60.00", "2024-05-10 10:00:00"},
                                     {"100002", "钱,进", "13900000002", "12.50"},
                                     {"号牌 2", "浴资", "5.00", "2024-05-10 09:30:00"}}));

        // The card window showing one card.
        r.allCards = false;
        r.cardNo = QStringLiteral("100002");
        QCOMPARE(exports::write(r, path).rows, 2);
        QCOMPARE(parseCsv(whole(path).mid(3)).mid(1), (QList<QStringList>{{"100002", "钱,进", "13900000002", "12.50"},
                                                                      {"号牌 2", "浴资", "5.00", "2024-05-10 09:30:00"}}));
    }

    void namesOffered_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("chosen");  // technician, item or card
        QTest::addColumn<bool>("allCards");
        QTest::addColumn<bool>("withPayments");
        QTest::addColumn<QString>("name");
        using exports::Report;
        QTest::newRow("a month") << int(Report::Consumption) << QString() << true << false
                                 << "数据统计-2024-04-10-2024-05-10.csv";
        QTest::newRow("settled bills") << int(Report::History) << QString() << true << false
                                       << "已结帐目查询-2024-04-10-2024-05-10.csv";
        QTest::newRow("a technician") << int(Report::Technician) << "8" << true << false
                                      << "技师薪酬统计-8-2024-04-10-2024-05-10.csv";
        // The code is trimmed, and each of "/", ":" and "*" becomes "_". So " a/b:c* " gives
        // "a_b_c_".
        QTest::newRow("a code no file may carry") << int(Report::StockOut) << " a/b:c* " << true << false
                                                  << "商品出库查询-a_b_c_-2024-04-10-2024-05-10.csv";
        // Card names carry one date instead of a period. They add the card number when not all
        // cards are listed, and add 明细 when payments are included.
        QTest::newRow("one card with its payments") << int(Report::Cards) << "100002" << false << true
                                                    << "卡清单查询-100002-明细-2024-05-10.csv";
        QTest::newRow("all cards") << int(Report::Cards) << QString() << true << false << "卡清单查询-2024-05-10.csv";
    }
    void namesOffered()
    {
        QFETCH(int, report);
        QFETCH(QString, chosen);
        QFETCH(bool, allCards);
        QFETCH(bool, withPayments);
        QFETCH(QString, name);
        exports::Request r;
        r.report = exports::Report(report);
        r.start = QDateTime(QDate(2024, 4, 10), QTime(0, 0, 0));
        r.end = QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59));
        // One chosen value is placed in all three fields. The expected names show only the one the
        // report uses.
        r.technician = r.item = r.cardNo = chosen;
        r.allCards = allCards;
        r.withPayments = withPayments;
        QCOMPARE(exports::fileName(r), name);
    }

    // Cancelled at any point, or failing, an export leaves no file, and a
    // file of the same name stays as it was.
    void cancelledOrFailedLeavesNoFile_data()
    {
        QTest::addColumn<qint64>("cancelAt");  // rows written when progress says stop
        QTest::newRow("before the first row") << qint64(0);
        // The callback is called at 0, 4096 and 5000 rows, as the last check of the test shows.
        // Each cancelAt value therefore stops at one of those calls.
        QTest::newRow("in the middle") << qint64(4096);
        QTest::newRow("after the last row") << qint64(5000);
    }
    void cancelledOrFailedLeavesNoFile()
    {
        QFETCH(qint64, cancelAt);
        TestDb t;
        manyLines(5000);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("x.csv"));
        exports::Request r;
        r.report = exports::Report::Technician;
        r.technician = QStringLiteral("09");
        r.start = QDateTime(QDate(2024, 5, 10), QTime(0, 0, 0));
        r.end = QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59));
        // Runs once with no file at the path and once with an older file. A cancelled export must
        // leave either no file or the older one untouched.
        for (const QByteArray &before : {QByteArray(), QByteArray("an older export")}) {
            if (!before.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(before);
            }
            qint64 told = -1;
            const exports::Result res = exports::write(r, path, [&](qint64 rows, double) {
                told = rows;
                // Returning false asks the export to stop. With cancelAt 5000, the call at 5000
                // rows still cancels, after every row has been written.
                return rows < cancelAt;
            });
            QCOMPARE(res.status, exports::Result::Cancelled);
            QCOMPARE(told, cancelAt);
            QCOMPARE(QFileInfo::exists(path), !before.isEmpty());
            QCOMPARE(whole(path), before);
            // Listing the folder checks that no other file was left behind next to the target.
            QCOMPARE(QDir(out.path()).entryList(QDir::Files), before.isEmpty() ? QStringList() : QStringList{"x.csv"});
        }
        // Written whole, the progress heard from start to end.
        QList<qint64> told;
        // The comma operator appends the count and then returns true, so the export runs to the
        // end.
        QCOMPARE(exports::write(r, path, [&](qint64 rows, double) { return told << rows, true; }).rows, 5000);
        QCOMPARE(told, (QList<qint64>{0, 4096, 5000}));
        // 5001 is the header plus 5000 rows.
        QCOMPARE(parseCsv(whole(path).mid(3)).size(), 5001);
    }

    void aStatementThatFailsLeavesNoFile()
    {
        TestDb t;
        fillHouse();
        // A balance that is no number stops the card list.
        cardfixture::addCard(QStringLiteral("100009"), QVariant(), QStringLiteral("无额"), QStringLiteral("139"));
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("x.csv"));
        exports::Request r;
        r.report = exports::Report::Cards;
        QVERIFY_THROWS_EXCEPTION(DbError, exports::write(r, path));
        // Hidden files are listed too. Nothing written before the failure may remain.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The save dialog dismissed writes nothing and says nothing; a place
    // that cannot be written is told in a warning.
    void whereTheSaveDialogPoints_data()
    {
        QTest::addColumn<QString>("chosen");  // under a temporary folder; empty: dismissed
        QTest::addColumn<QString>("said");    // %1: the path
        QTest::newRow("dismissed") << QString() << QString();
        QTest::newRow("a folder that is not there") << "no/such/folder/x.csv" << "文件【%1】无法写入！";
        // A folder named taken is created beforehand, so choosing it as the file path cannot be
        // written.
        QTest::newRow("a folder in place of the file") << "taken" << "文件【%1】无法写入！";
    }
    void whereTheSaveDialogPoints()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, said);
        TestDb t;
        fillHouse();
        Msg::ScriptedAnswerer answers;
        const Opened o = openWindow(QStringLiteral("consumption"));
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("taken")));
        // An empty path is the chooser's answer for a dismissed dialog.
        const QString path = chosen.isEmpty() ? QString() : out.filePath(chosen);
        CsvSave::ScriptedChooser chooser([&](const QString &) { return path; });
        QTest::mouseClick(o.exportButton, Qt::LeftButton);
        // A name is offered in every case, before the chosen path is tried.
        QCOMPARE(chooser.offered.size(), 1);
        if (said.isEmpty()) {
            QCOMPARE(answers.boxes().size(), 0);
        } else {
            QCOMPARE(answers.boxes().size(), 1);
            QCOMPARE(answers.boxes().first().text, said.arg(QDir::toNativeSeparators(path)));
            QCOMPARE(answers.boxes().first().flags, int(Msg::Warning));
        }
        // Only the folder made above may remain, and it must stay empty.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"taken"});
        QCOMPARE(QDir(out.filePath(QStringLiteral("taken"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void theProgressDialogCancels()
    {
        TestDb t;
        manyLines(5000);
        Msg::ScriptedAnswerer answers;
        auto w = std::make_unique<TFrmSearchLib>();
        w->show();
        QTemporaryDir out;
        CsvSave::ScriptedChooser chooser([&](const QString &name) { return out.filePath(name); });
        // The cashier's 取消 on the dialog, as soon as events run again.
        bool cancelled = false;
        // A zero-delay timer fires only once events run during the export. It then finds the
        // progress dialog by its object name and cancels it.
        QTimer::singleShot(0, w.get(), [&] {
            if (auto *p = w->findChild<QProgressDialog *>(QStringLiteral("ExportProgress"))) {
                p->cancel();
                cancelled = true;
            }
        });
        QTest::mouseClick(w->Button3, Qt::LeftButton);
        // Proves the dialog existed while the export ran, so the cancel was really exercised.
        QVERIFY(cancelled);
        QCOMPARE(chooser.offered.size(), 1);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(answers.boxes().size(), 0);
        // After a cancel, the progress dialog must no longer be a child of the window.
        QVERIFY(!w->findChild<QProgressDialog *>());
    }

    void askingWithNothingChosen_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("said");
        QTest::newRow("technician") << "technician" << "请先输入技师编号！";
        QTest::newRow("stockout") << "stockout" << "请先选择商品！";
    }
    void askingWithNothingChosen()
    {
        QFETCH(QString, which);
        QFETCH(QString, said);
        TestDb t;
        fillHouse();
        Msg::ScriptedAnswerer answers;
        // The chooser would accept any name, but it must never be asked when no technician or item
        // has been chosen.
        CsvSave::ScriptedChooser chooser([](const QString &n) { return n; });
        QPushButton *button = nullptr;
        std::unique_ptr<QWidget> w;
        if (which == QLatin1String("technician")) {
            auto *js = new TFrmSearchJS;
            w.reset(js);
            button = js->Button2;
        } else {
            auto *output = new TFrmOutput;
            w.reset(output);
            button = output->Button2;
        }
        w->show();
        QTest::mouseClick(button, Qt::LeftButton);
        // Only the warning appears. No save dialog is offered.
        QCOMPARE(chooser.offered, QStringList());
        QCOMPARE(answers.boxes().size(), 1);
        QCOMPARE(answers.boxes().first().text, said);
    }
};

// Creates the application and runs every private slot in turn, with the data rows of each test.
QTEST_MAIN(TestExport)
#include "test_export.moc"
