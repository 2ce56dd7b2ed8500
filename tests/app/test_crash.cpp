// The program killed at any moment: a child process runs a fixed random
// sequence of real front-desk operations on a tepa.dll and is killed with
// SIGKILL after a random delay, again and again on the same file. After every
// kill the file is opened through the program's own start-up path and must be
// intact, marked, consistent, and hold every operation the child saw commit.
//
//   test_crash --child DIR SEED   the child (started by the test itself)
//   CALDERIS_CRASH_SEED=S         another sequence (default 20240501)
//   CALDERIS_CRASH_ROUNDS=N       N kills instead of 60
//
// The child writes DIR/started.log before each operation (a kill does not
// lose what a process has written, only a power cut would) and appends to
// DIR/committed.log, synced, after each operation that succeeded. A committed
// line carries the row counts the child read right after the operation.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

#include "app/startup.h"
#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/platechange_ops.h"
#include "billing/settlement_ops.h"
#include "cards/card_ops.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"

namespace {

const QStringList kCards{"100001", "100002", "100003", "100004", "100005", "100006", "100007", "100008"};
constexpr qint64 kStartStock = 1000;
constexpr qint64 kStartCardYuan = 5000;

// Row counts that the operations of the child only ever raise.
constexpr int kCounters = 6;
const char *const kCounterSql[kCounters] = {
    "select count(*) from tbl_lib",
    "select count(*) from tbl_lib where libflag=1",
    "select count(*) from tbl_detail_back",
    "select count(*) from tbl_detail_hz",
    "select count(*) from tbl_output",
    "select count(*) from tbl_cardlib",
};
const char *const kCounterName[kCounters] = {"visits", "closed visits", "line copies", "merged lines", "issues",
                                             "card payments"};
using Counts = std::array<qint64, kCounters>;

qint64 scalar(const QString &sql)
{
    Query q(sql);
    return q.first() ? q.at(0).toLongLong() : 0;
}

Counts readCounts()
{
    Counts c{};
    for (int i = 0; i < kCounters; ++i)
        c[i] = scalar(QLatin1String(kCounterSql[i]));
    return c;
}

// Lines in tbl_detail_back that are not (or no longer) in tbl_detail.
qint64 copyGap() { return scalar("select count(*) from tbl_detail_back") - scalar("select count(*) from tbl_detail"); }

void appendLine(const QString &path, const QByteArray &line, bool sync)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        qFatal("cannot open %s", qPrintable(path));
    const QByteArray data = line + '\n';
    if (::write(fd, data.constData(), size_t(data.size())) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    if (sync)
        ::fsync(fd);
    ::close(fd);
}

// ---------------------------------------------------------------------------
// The child

struct OpenRow {
    qint64 id;
    QString plate;
    Section section;
};

QList<OpenRow> openVisits(std::optional<Section> only = std::nullopt)
{
    QList<OpenRow> out;
    Query q(QStringLiteral("select ID, cardno, sex from tbl_lib where libflag=0 order by ID"));
    while (q.next()) {
        const Section s = q.integer("sex") == 1 ? Section::Women : Section::Men;
        if (!only || *only == s)
            out.append({q.integer("ID"), q.text("cardno"), s});
    }
    return out;
}

int runChild(const QString &dir, quint64 seed)
{
    QRandomGenerator rng(seed);
    const QString err = prepareAndConnectQuietly(dir);
    if (!err.isEmpty()) {
        fprintf(stderr, "child: start-up failed: %s\n", qPrintable(err));
        return 3;
    }
    const QString started = QDir(dir).filePath("started.log");
    const QString committed = QDir(dir).filePath("committed.log");
    auto section = [&] { return rng.bounded(2) ? Section::Women : Section::Men; };
    auto plate = [&] { return QString::number(rng.bounded(1, 41)); };
    auto pick = [&](const QList<OpenRow> &l) { return l.at(int(rng.bounded(qsizetype(l.size())))); };
    qint64 deletions = 0;

    for (int seq = 1; seq <= 5000; ++seq) {
        const int r = int(rng.bounded(100));
        if (r < 5) {  // the main window's idle checkpoint
            db::checkpointIfWritten();
            continue;
        }
        QString kind;
        QString card;
        qint64 topUpYuan = 0;
        std::function<bool()> op;
        if (r < 25) {
            const Section s = section();
            const QString p = plate();
            kind = QStringLiteral("checkin %1 %2").arg(sexCode(s)).arg(p);
            op = [=] { return EnterItems(s, p) == EntryResult::Done; };
        } else if (r < 43) {
            const Section s = section();
            QString text = plate();
            static const QStringList codes{"1", "2", "5", "6"};
            for (int n = int(rng.bounded(1, 4)); n > 0; --n)
                text += u'.' + codes.at(int(rng.bounded(4)));
            kind = QStringLiteral("items %1 %2").arg(sexCode(s)).arg(text);
            op = [=] { return EnterItems(s, text) == EntryResult::Done; };
        } else if (r < 53) {
            const Section s = section();
            const QString text =
                QStringLiteral("%1.%2.%3").arg(plate()).arg(rng.bounded(1, 9) * 10).arg(rng.bounded(2) ? "8" : "9");
            kind = QStringLiteral("report %1 %2").arg(sexCode(s)).arg(text);
            op = [=] { return ReportService(s, text) == EntryResult::Done; };
        } else if (r < 61) {
            const QList<OpenRow> open = openVisits();
            if (open.isEmpty())
                continue;
            const OpenRow v = pick(open);
            kind = QStringLiteral("cash %1").arg(v.id);
            op = [=] {
                CloseVisit(VisitRef{v.section, v.plate, v.id});
                return true;
            };
        } else if (r < 69) {
            const QList<OpenRow> open = openVisits();
            if (open.isEmpty())
                continue;
            const OpenRow v = pick(open);
            card = kCards.at(int(rng.bounded(kCards.size())));
            // The debit is the plate's whole open bill, merged lines included.
            const Money bill = OpenBillAmount(v.section, v.plate).value_or(Money());
            kind = QStringLiteral("card %1 %2 %3").arg(card).arg(bill.fen()).arg(v.id);
            op = [=] { return PayByCard(VisitRef{v.section, v.plate, v.id}, card) == CardPayment::Done; };
        } else if (r < 75) {
            const Section a = section();
            const Section s = section();
            const QList<OpenRow> absorbing = openVisits(a);
            const QList<OpenRow> sources = openVisits(s);
            if (absorbing.isEmpty() || sources.isEmpty())
                continue;
            const OpenRow v = pick(absorbing);
            QString list = pick(sources).plate;
            if (rng.bounded(2))
                list += u'*' + pick(sources).plate;
            kind = QStringLiteral("merge %1 %2 %3 %4").arg(sexCode(a)).arg(v.plate).arg(sexCode(s)).arg(list);
            op = [=] { return MergeInto(a, s, v.plate, list) > 0; };
        } else if (r < 81) {
            const QList<OpenRow> open = openVisits();
            if (open.isEmpty())
                continue;
            const OpenRow v = pick(open);
            const QString to = QString::number(rng.bounded(0, 101));
            kind = QStringLiteral("platechange %1 %2").arg(v.id).arg(to);
            op = [=] { return ChangePlate(VisitRef{v.section, v.plate, v.id}, to) == PlateChange::Done; };
        } else if (r < 89) {
            QList<qint64> lines;
            Query q(QStringLiteral("select ID from tbl_detail where flag=0 order by ID"));
            while (q.next())
                lines << q.integer("ID");
            if (lines.isEmpty())
                continue;
            const qint64 line = lines.at(int(rng.bounded(lines.size())));
            kind = QStringLiteral("delete %1").arg(line);
            op = [=] { return DeleteVisitLine(line).result == Deletion::Done; };
        } else if (r < 97) {
            card = kCards.at(int(rng.bounded(kCards.size())));
            const std::optional<cards::Card> c = cards::find(card);
            topUpYuan = rng.bounded(1, 21) * 10;
            if (!c || !c->money || c->money->fen() % 100 != 0)
                continue;
            const qint64 to = c->money->fen() / 100 + topUpYuan;
            if (to > cards::MaxTopUpYuan)
                continue;
            kind = QStringLiteral("topup %1 %2").arg(card).arg(topUpYuan);
            op = [=] { return cards::topUp(card, Money::yuan(to), QString(), QString()) == cards::Outcome::Done; };
        } else {
            card = kCards.at(6 + int(rng.bounded(2)));  // the last two cards only
            kind = QStringLiteral("lost %1").arg(card);
            op = [=] { return cards::reportLost(card) == cards::Outcome::Done; };
        }

        appendLine(started, QStringLiteral("%1 %2").arg(seq).arg(kind).toUtf8(), false);
        bool done = false;
        try {
            done = op();
        } catch (const DbError &e) {
            fprintf(stderr, "child: operation %d (%s) failed: %s\n", seq, qPrintable(kind), qPrintable(e.text()));
            return 4;
        }
        if (!done)
            continue;
        if (kind.startsWith("delete"))
            ++deletions;
        const Counts c = readCounts();
        QStringList fields{QString::number(seq)};
        for (qint64 n : c)
            fields << QString::number(n);
        fields << QString::number(deletions) << kind;
        appendLine(committed, fields.join(u' ').toUtf8(), true);
    }
    db::close();
    return 0;
}

// ---------------------------------------------------------------------------
// The parent

struct State {
    Counts counts{};
    qint64 gap = 0;
    QHash<QString, qint64> balance;  // fen
};

State readState()
{
    State s;
    s.counts = readCounts();
    s.gap = copyGap();
    for (const QString &c : kCards)
        s.balance[c] = cards::find(c)->money->fen();
    return s;
}

QByteArray headerOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

QList<QStringList> readLog(const QString &path)
{
    QList<QStringList> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.isEmpty())
            out << QString::fromUtf8(l).split(u' ');
    return out;
}

void makeHouse(const QString &file)
{
    setStation(StationSettings());
    db::open(file, db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    execSql(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc,pandiankc) values"
                           "('1','矿泉水',2,'',1,%1,%1),('2','可乐',3,'',1,%1,%1),"
                           "('5','毛巾',5,'',0,0,0),('6','茶',8,'',0,0,0)")
                .arg(kStartStock));
    execSql(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values('8','李娜','123'),('9','王芳','123')"));
    for (const QString &c : kCards)
        execSql(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) "
                               "values('%1',%2,0,'会员','13900000000')")
                    .arg(c)
                    .arg(kStartCardYuan));
    db::close();
}

// Everything that must hold in the file after a kill; empty when it does.
QString checkAfterKill(const QString &dir, const State &before, int *committedOps)
{
    const QString file = QDir(dir).filePath("tepa.dll");
    if (headerOf(file) != filemark::marker())
        return "the file lost its marker (before opening)";
    const QString err = prepareAndConnectQuietly(dir);
    if (!err.isEmpty())
        return "start-up failed: " + err;
    struct Closer {
        ~Closer() { db::close(); }
    } closer;

    {
        Query q(QStringLiteral("PRAGMA integrity_check"));
        QStringList problems;
        while (q.next())
            problems << q.at(0).toString();
        if (problems != QStringList{"ok"})
            return "integrity_check: " + problems.join("; ");
    }

    // Each open visit's total is its own open lines plus what was merged into it.
    {
        Query q(QStringLiteral(
            "select ID, cardno, t, s from (select l.ID, l.cardno, cast(round(l.libmoney*100) as integer) t, "
            "coalesce((select sum(cast(round(d.domoney*100) as integer)) from tbl_detail d "
            "where d.keyid=l.ID and d.flag=0),0) + "
            "coalesce((select sum(cast(round(h.domoney*100) as integer)) from tbl_detail_hz h "
            "where h.hztail=l.ID),0) s from tbl_lib l where l.libflag=0) where t<>s"));
        if (q.first())
            return QStringLiteral("open visit %1 (plate %2): total %3 fen, lines %4 fen")
                .arg(q.integer("ID")).arg(q.text("cardno")).arg(q.integer("t")).arg(q.integer("s"));
    }

    // Every line has its copy. A plate change rewrites the plate of the lines
    // but not of their copies, and a line deletion removes the line alone,
    // so the plate is left out and the copies may be more. The time is left
    // out too: a line and its copy each read the clock, so when a second
    // turns between the two inserts their times differ by one.
    {
        const qint64 missing = scalar(
            "select count(*) from (select keyid, jsno, dotail, cast(round(domoney*100) as integer) m, "
            "count(*) n from tbl_detail group by 1,2,3,4) d where n > (select count(*) from tbl_detail_back b "
            "where b.keyid is d.keyid and b.jsno is d.jsno and b.dotail is d.dotail "
            "and cast(round(b.domoney*100) as integer) = d.m)");
        if (missing != 0)
            return QStringLiteral("%1 lines without their copy in tbl_detail_back").arg(missing);
    }

    // Stock of every tracked item: start plus receipts minus issues.
    {
        Query q(QStringLiteral(
            "select ParamNO, inikc, %1 + coalesce((select sum(Inputs) from tbl_input i where i.ParamID=p.ID),0) "
            "- coalesce((select sum(Outputs) from tbl_output o where o.ParamID=p.ID),0) e "
            "from tbl_param p where Ifkc>0 and inikc <> e")
                    .arg(kStartStock));
        if (q.first())
            return QStringLiteral("item %1: stock %2, receipts and issues say %3")
                .arg(q.text("ParamNO")).arg(q.integer("inikc")).arg(q.integer("e"));
    }

    // What the child logged as committed is there; what it started last may
    // or may not be.
    const QList<QStringList> done = readLog(QDir(dir).filePath("committed.log"));
    const QList<QStringList> started = readLog(QDir(dir).filePath("started.log"));
    *committedOps += int(done.size());
    const QStringList last = done.isEmpty() ? QStringList() : done.last();
    const int lastDone = last.isEmpty() ? 0 : last.at(0).toInt();
    const QStringList lastStarted = started.isEmpty() ? QStringList() : started.last();
    const bool inFlight = !lastStarted.isEmpty() && lastStarted.at(0).toInt() > lastDone;
    const QString inFlightKind = inFlight ? lastStarted.value(1) : QString();

    const Counts now = readCounts();
    for (int i = 0; i < kCounters; ++i) {
        const qint64 logged = last.isEmpty() ? before.counts[i] : last.at(1 + i).toLongLong();
        if (now[i] < logged || (!inFlight && now[i] != logged))
            return QStringLiteral("%1: %2 in the file, %3 after the last committed operation %4")
                .arg(kCounterName[i]).arg(now[i]).arg(logged).arg(lastDone);
    }
    const qint64 deletions = last.isEmpty() ? 0 : last.at(1 + kCounters).toLongLong();
    const qint64 gap = copyGap() - before.gap;
    if (gap != deletions && !(inFlightKind == "delete" && gap == deletions + 1))
        return QStringLiteral("%1 lines gone from tbl_detail, %2 deletions committed").arg(gap).arg(deletions);

    // Card balances: start of the round minus the committed card payments
    // plus the committed top-ups (a top-up sets the balance; the child set it
    // X above the old one). A payment debits the whole open bill while its
    // records cover the visit's own lines only, so the debits come from the
    // log (the number of payment records is among the counts above).
    QHash<QString, qint64> change;
    for (const QStringList &l : done) {
        if (l.value(2 + kCounters) == "topup")
            change[l.value(3 + kCounters)] += l.value(4 + kCounters).toLongLong() * 100;
        if (l.value(2 + kCounters) == "card")
            change[l.value(3 + kCounters)] -= l.value(4 + kCounters).toLongLong();
    }
    for (const QString &c : kCards) {
        const qint64 expected = before.balance.value(c) + change.value(c);
        const qint64 balance = cards::find(c)->money->fen();
        qint64 pending = 0;
        if (inFlightKind == "topup" && lastStarted.value(2) == c)
            pending = lastStarted.value(3).toLongLong() * 100;
        if (inFlightKind == "card" && lastStarted.value(2) == c)
            pending = -lastStarted.value(3).toLongLong();
        if (balance != expected && balance != expected + pending)
            return QStringLiteral("card %1: balance %2 fen, committed payments and top-ups say %3")
                .arg(c).arg(balance).arg(expected);
        // A card payment cut short: debited if and only if the visit is closed.
        if (inFlightKind == "card" && lastStarted.value(2) == c && pending != 0) {
            const qint64 flag = scalar(QStringLiteral("select libflag from tbl_lib where ID=%1").arg(lastStarted.value(4)));
            if ((balance != expected) != (flag == 1))
                return QStringLiteral("card %1: debited %2, visit %3 closed %4")
                    .arg(c).arg(balance != expected).arg(lastStarted.value(4)).arg(flag == 1);
        }
    }
    return {};
}

}  // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedAtAnyMomentLosesNothingCommitted();
};

void TestCrash::killedAtAnyMomentLosesNothingCommitted()
{
    const quint64 seed = qEnvironmentVariableIsSet("CALDERIS_CRASH_SEED")
                             ? qEnvironmentVariable("CALDERIS_CRASH_SEED").toULongLong()
                             : 20240501;
    const int rounds = qEnvironmentVariableIsSet("CALDERIS_CRASH_ROUNDS")
                           ? qEnvironmentVariableIntValue("CALDERIS_CRASH_ROUNDS")
                           : 60;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString dir = tmp.path();
    makeHouse(QDir(dir).filePath("tepa.dll"));
    QRandomGenerator rng(seed);
    int kills = 0, committed = 0;
    QElapsedTimer clock;
    clock.start();

    for (int round = 1; round <= rounds; ++round) {
        QVERIFY(prepareAndConnectQuietly(dir).isEmpty());
        const State before = readState();
        db::close();
        QFile::remove(QDir(dir).filePath("committed.log"));
        QFile::remove(QDir(dir).filePath("started.log"));

        const int delay = int(rng.bounded(3, 400));
        const quint64 childSeed = rng.generate64();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--child", dir, QString::number(childSeed)});
        QVERIFY(child.waitForStarted());
        const QString where = QStringLiteral("seed %1, round %2, kill after %3 ms").arg(seed).arg(round).arg(delay);
        if (child.waitForFinished(delay)) {
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                     qPrintable(where + QStringLiteral(": the child stopped by itself with %1").arg(child.exitCode())));
        } else {
            child.kill();  // SIGKILL
            QVERIFY(child.waitForFinished(10000));
            ++kills;
        }
        const QList<QStringList> started = readLog(QDir(dir).filePath("started.log"));
        const QString killPoint = started.isEmpty() ? QStringLiteral("before the first operation")
                                                    : QStringLiteral("during or after operation ") +
                                                          started.last().join(u' ');
        const QString problem = checkAfterKill(dir, before, &committed);
        QVERIFY2(problem.isEmpty(), qPrintable(where + ", " + killPoint + ": " + problem));
        QVERIFY2(headerOf(QDir(dir).filePath("tepa.dll")) == filemark::marker(),
                 qPrintable(where + ": the file lost its marker (after closing)"));
    }
    qInfo("%d rounds, %d kills, %d operations committed, %lld ms", rounds, kills, committed,
          qint64(clock.elapsed()));
    QVERIFY(committed > 0);
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toULongLong());
    }
    QCoreApplication app(argc, argv);
    TestCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_crash.moc"
