// Several desks on one house at once: the front-desk operations keep their
// rules when another desk works on the same plate, visit or card at the
// same moment, on SQLite (one writer at a time) and on PostgreSQL (READ
// COMMITTED, row locks).
//
// - Races set up by hand: another desk holds a transaction open (in a
//   thread with a connection of its own) while this desk's operation runs
//   into it; what the operation then does is fixed.
// - A random run: several processes, each a desk with its own connection,
//   work a few plates and cards for a bounded time with a fixed random
//   sequence; afterwards the house must keep every rule.
// - A check-in at one desk shows at another within one refresh.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/startup.h"
#include "billing/billdetail_ops.h"
#include "billing/merge_ops.h"
#include "billing/platechange_ops.h"
#include "billing/settlement_ops.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/settings.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/frmmain.h"
#include "frontdesk/listaction_ops.h"
#include "frontdesk/lookup_ops.h"
#include "reports/shift_ops.h"
#include "reports/statementmodel.h"
#include "ui/msgbox.h"
#include "tests/support/testdb.h"

namespace {

const QStringList kCards{"111111", "222222", "333333"};
constexpr int kPlates = 6;

// The station name of desk N of the random run.
QString stationOf(int n) { return QStringLiteral("前台%1").arg(n / 2 + 1); }
const char *const kStart = "500";

// The house of the random run: two stock items, a technician, three cards.
void furnish()
{
    TestDb::exec("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) values('a','可乐',2.5,'',1,1000)");
    TestDb::exec("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc) values('b','毛巾',0.1,'',1,1000)");
    TestDb::exec("insert into tbl_js(jsno,jsname,remark) values('1','张三','')");
    for (const QString &card : kCards)
        TestDb::exec(QStringLiteral("insert into tbl_card(cardno,cardmoney,cardstate) values('%1',%2,0)")
                         .arg(card, QLatin1String(kStart)));
}

// Another desk in the middle of a transaction: a thread with a connection
// of its own runs SQL, says so, keeps the transaction open for HOLD ms and
// then commits.
class OtherDesk {
public:
    OtherDesk(const TestDb &db, const QStringList &sql, int holdMs)
    {
        m_thread = std::thread([this, &db, sql, holdMs] {
            {
                QSqlDatabase c = db.otherDesk(QStringLiteral("other"));
                QSqlQuery q(c);
                bool ok = q.exec(TestDb::onServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
                for (const QString &s : sql)
                    ok = ok && q.exec(s);
                if (!ok)
                    m_error = q.lastError().text();
                m_begun = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                if (!q.exec(QStringLiteral("COMMIT")))
                    m_error = q.lastError().text();
                q.finish();
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        });
        while (!m_begun)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~OtherDesk()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The other desk's failure, after it has ended.
    QString error()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_begun{false};
    QString m_error;
};

// ---------------------------------------------------------------------------
// One desk of the random run, in a process of its own.

struct DeskLog {
    QFile file;
    void line(const QString &s)
    {
        file.write(s.toUtf8());
        file.write("\n");
    }
};

Money closedTotal(qint64 visitId)
{
    Query q(QStringLiteral("select libmoney from tbl_lib where id=:p"));
    q.bind(QStringLiteral(":p"), visitId);
    q.first();
    return q.money(QStringLiteral("libmoney"));
}

// Works the house of DIR for MSECS with the random sequence of SEED and
// writes what it did to OUT: "settled ID", "card CARD ID AMOUNT",
// "error TEXT", and a last line "done N" with the number of actions.
int runDesk(const QString &dir, quint64 seed, int msecs, const QString &out, const QString &stationName)
{
    const QString failure = prepareAndConnectQuietly(dir);
    if (!failure.isEmpty()) {
        fprintf(stderr, "desk cannot open the house: %s\n", qPrintable(failure));
        return 3;
    }
    StationSettings settings = station();
    settings.StationName = stationName;
    setStation(settings);
    DeskLog log;
    log.file.setFileName(out);
    if (!log.file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 4;
    QRandomGenerator rng(seed);
    const auto plate = [&] { return QString::number(1 + rng.bounded(kPlates)); };
    const auto section = [&] { return rng.bounded(2) ? Section::Women : Section::Men; };
    const QStringList charges{"", ".a", ".b", ".a.b", ".b.a", ".5xz"};
    QElapsedTimer clock;
    clock.start();
    qint64 actions = 0;
    while (clock.elapsed() < msecs) {
        ++actions;
        // A moment between two actions, as between two guests: with none,
        // one SQLite desk can lose the file to the others for longer than
        // its busy timeout.
        if (rng.bounded(4) == 0)
            QThread::usleep(rng.bounded(2000));
        const int pick = int(rng.bounded(100));
        const Section s = section();
        const QString p = plate();
        try {
            if (pick < 30) {
                EnterItems(s, p + charges.at(int(rng.bounded(charges.size()))));
            } else if (pick < 38) {
                ReportService(s, p + QStringLiteral(".30.1"));
            } else if (pick < 53) {
                const VisitRef v = OpenVisitRef(s, p);
                if (v.id != 0 && CloseVisit(v))
                    log.line(QStringLiteral("settled %1").arg(v.id));
            } else if (pick < 66) {
                const VisitRef v = OpenVisitRef(s, p);
                const QString card = kCards.at(int(rng.bounded(kCards.size())));
                if (v.id != 0 && PayByCard(v, card) == CardPayment::Done)
                    log.line(QStringLiteral("card %1 %2 %3").arg(card).arg(v.id).arg(closedTotal(v.id).plain()));
            } else if (pick < 76) {
                MergeInto(s, section(), p, plate() + QStringLiteral(" ") + plate());
            } else if (pick < 84) {
                ChangePlate(OpenVisitRef(s, p), plate());
            } else if (pick < 96) {
                const qint64 visit = OpenVisitId(s, p);
                Query lines(QStringLiteral("select ID from tbl_detail where keyid=:p and flag=0 order by ID"));
                lines.bind(QStringLiteral(":p"), visit);
                QList<qint64> ids;
                while (lines.next())
                    ids << lines.integer(QStringLiteral("ID"));
                if (!ids.isEmpty())
                    DeleteVisitLine(ids.at(int(rng.bounded(ids.size()))));
            } else if (pick < 99) {
                PutOnAccount(s, p);
            } else {
                shift::handOver(stationName);
            }
        } catch (const DbError &e) {
            log.line(QStringLiteral("error %1 %2 %3 in action %4").arg(e.state()).arg(e.code()).arg(e.text().simplified()).arg(pick));
        }
    }
    log.line(QStringLiteral("done %1").arg(actions));
    log.file.close();
    db::close();
    return 0;
}

// Reads a check-in of plate PLATE in the men's section at the house of DIR.
int checkIn(const QString &dir, const QString &plate)
{
    if (const QString failure = prepareAndConnectQuietly(dir); !failure.isEmpty()) {
        fprintf(stderr, "desk cannot open the house: %s\n", qPrintable(failure));
        return 3;
    }
    const EntryResult r = EnterItems(Section::Men, plate);
    db::close();
    return r == EntryResult::Done ? 0 : 5;
}

Money textAmount(const QString &text) { return Money::parse(text).value_or(Money::fromFen(-1)); }
// An amount read back by TestDb::scalar (a double on SQLite, a decimal
// text on PostgreSQL).
Money amount(const QVariant &v) { return textAmount(v.toString()); }

// What a visit whose total does not fit its lines was made of.
void dumpVisit(qint64 id)
{
    for (const char *sql : {"select 'copy', ID, cardno, dotail, domoney, dotime, jsno from tbl_detail_back where keyid=:v",
                            "select 'line', ID, cardno, dotail, domoney, dotime, flag from tbl_detail where keyid=:v",
                            "select 'merged', ID, cardno, dotail, domoney, hztail, flag from tbl_detail_hz where keyid=:v",
                            "select 'visit', ID, cardno, sex, libmoney, libflag, gotime from tbl_lib where ID=:v"}) {
        Query q(QString::fromLatin1(sql));
        q.bind(QStringLiteral(":v"), id);
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < 7; ++i)
                f << q.at(i).toString();
            qWarning("%s", qPrintable(f.join(u' ')));
        }
    }
}

QString selfPath() { return QCoreApplication::applicationFilePath(); }

// Every visit checked in once, and every settlement, merge and 挂账 in the
// desks' log once, with the card ledger's debits as its card settlements.
void deskLogMatchesTheHouse()
{
    const auto once = [](const QString &kinds, const QString &visits) {
        const QString logged = QStringLiteral("(select keyid from tbl_desklog where kind in (%1)) as k").arg(kinds);
        QCOMPARE(TestDb::count(QStringLiteral("(select keyid from tbl_desklog where kind in (%1) group by keyid "
                                              "having count(*) > 1) as twice")
                                   .arg(kinds)),
                 0);
        QCOMPARE(TestDb::count(logged), TestDb::count(QStringLiteral("tbl_lib"), visits));
        QCOMPARE(TestDb::count(logged, QStringLiteral("not exists(select 1 from tbl_lib l where l.ID=k.keyid and %1)")
                                           .arg(visits)),
                 0);
    };
    once(QStringLiteral("'开单'"), QStringLiteral("1=1"));
    once(QStringLiteral("'现金结账','刷卡结账'"), QStringLiteral("libflag=1 and gotime is not null"));
    once(QStringLiteral("'合帐'"), QStringLiteral("libflag=1 and gotime is null"));
    once(QStringLiteral("'挂账'"), QStringLiteral("libflag=8"));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_desklog"), QStringLiteral("kind='刷卡结账'")),
             TestDb::count(QStringLiteral("tbl_cardlog"), QStringLiteral("kind='消费'")));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_desklog d"),
                           QStringLiteral("kind='刷卡结账' and not exists(select 1 from tbl_cardlog c where "
                                          "c.kind='消费' and c.keyid=d.keyid and c.amount=d.domoney)")),
             0);
}

// The handovers of each station, with the shift still open, hold each of
// its log rows exactly once: recorded counts and sums add up to its rows.
void handoversCountEveryRowOnce(const QStringList &stations)
{
    int handovers = 0;
    for (const QString &name : stations) {
        shift::Figures all = shift::current(name);
        qint64 desk = 0, del = 0;
        Query q(QStringLiteral("select ID from tbl_shift where station=:s order by ID"));
        q.bind(QStringLiteral(":s"), name);
        while (q.next()) {
            const shift::Figures f = *shift::recorded(q.integer(QStringLiteral("ID")));
            QVERIFY2(f.deskLogId >= desk && f.deleteLogId >= del, "a handover's last keys went back");
            desk = f.deskLogId;
            del = f.deleteLogId;
            all.menIn += f.menIn;
            all.womenIn += f.womenIn;
            all.cashCount += f.cashCount;
            all.cashSum += f.cashSum;
            all.cardCount += f.cardCount;
            all.cardSum += f.cardSum;
            all.mergeCount += f.mergeCount;
            all.accountCount += f.accountCount;
            all.deleteCount += f.deleteCount;
            all.deleteSum += f.deleteSum;
            ++handovers;
        }
        const auto rows = [&](const QString &table, const QString &where) {
            return int(TestDb::count(table, QStringLiteral("station='%1' and %2").arg(name, where)));
        };
        const auto sum = [&](const QString &table, const QString &where) {
            Money total;
            Query r(QStringLiteral("select domoney from %1 where station=:s and %2").arg(table, where));
            r.bind(QStringLiteral(":s"), name);
            while (r.next())
                total += r.money(QStringLiteral("domoney"));
            return total;
        };
        const QString log = QStringLiteral("tbl_desklog");
        QCOMPARE(all.menIn + all.womenIn, rows(log, QStringLiteral("kind='开单'")));
        QCOMPARE(all.cashCount, rows(log, QStringLiteral("kind='现金结账'")));
        QCOMPARE(all.cashSum, sum(log, QStringLiteral("kind='现金结账'")));
        QCOMPARE(all.cardCount, rows(log, QStringLiteral("kind='刷卡结账'")));
        QCOMPARE(all.cardSum, sum(log, QStringLiteral("kind='刷卡结账'")));
        QCOMPARE(all.mergeCount, rows(log, QStringLiteral("kind='合帐'")));
        QCOMPARE(all.accountCount, rows(log, QStringLiteral("kind='挂账'")));
        QCOMPARE(all.deleteCount, rows(QStringLiteral("tbl_deletelog"), QStringLiteral("what<>'初始化'")));
        QCOMPARE(all.deleteSum, sum(QStringLiteral("tbl_deletelog"), QStringLiteral("what<>'初始化'")));
    }
    qInfo("%d handovers", handovers);
}

}  // namespace

class TestDesks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoCheckInsOfOnePlateGiveOneVisit();
    void theSecondCheckInIsToldAtTheDesk();
    void aVisitIsSettledOnce();
    void aSettlementWaitsForAnEntryAndPaysIt();
    void aCardIsNotDebitedTwice();
    void aPlateChangeMeetsAPlateJustOpened();
    void aLineDeletedAfterSettlementIsRefused();
    void severalDesksKeepEveryRule();
    void aCheckInShowsAtTheOtherDeskWithinOneRefresh();
    void aDeskCarriesOnWhenTheServerDropsItsConnections();

private:
    TestDb *m_db = nullptr;
};

void TestDesks::init() { m_db = new TestDb; }

void TestDesks::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

// The other desk has opened plate 7 and not yet committed; this desk checks
// plate 7 in at the same moment.
void TestDesks::twoCheckInsOfOnePlateGiveOneVisit()
{
    EntryResult r;
    {
        OtherDesk other(*m_db, {"insert into tbl_lib(cardno,libmoney,libflag,sex) values('7',5,0,0)"}, 300);
        r = EnterItems(Section::Men, QStringLiteral("7"));
        QCOMPARE(other.error(), QString());
    }
    QCOMPARE(TestDb::count("tbl_lib", "cardno='7' and sex=0 and libflag=0"), 1);
    if (TestDb::onServer()) {
        // Both looked before either had committed: the second is told.
        QCOMPARE(r, EntryResult::PlateInUse);
        QCOMPARE(TestDb::count("tbl_detail"), 0);
        QCOMPARE(TestDb::count("tbl_mycount"), 0);
        QVERIFY(PlateInUseText(QStringLiteral("007")).contains(QStringLiteral("【7】")));
    } else {
        // SQLite lets one writer in at a time: this desk waited and found
        // the plate open.
        QCOMPARE(r, EntryResult::Done);
    }
    // The plate's own visit goes on normally either way.
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("7.5xz")), EntryResult::Done);
    // On SQLite the waiting check-in gave the other desk's visit (opened
    // without lines) its admission line.
    QCOMPARE(OpenVisitTotal(QStringLiteral("7"), Section::Men), Money::yuan(TestDb::onServer() ? 10 : 15));
}

// The same race typed at the main window: the cashier is told, the field
// is emptied for the next entry, and the other desk's visit stays as it is.
void TestDesks::theSecondCheckInIsToldAtTheDesk()
{
    Msg::ScriptedAnswerer answers;
    TFrmMain w;
    w.Timer1->stop();
    w.Edit4->setText(QStringLiteral("7"));
    {
        OtherDesk other(*m_db, {"insert into tbl_lib(cardno,libmoney,libflag,sex) values('7',5,0,0)"}, 300);
        w.SubmitEntry(Section::Men);
        QCOMPARE(other.error(), QString());
    }
    QCOMPARE(TestDb::count("tbl_lib", "cardno='7' and sex=0 and libflag=0"), 1);
    QVERIFY(w.Edit4->text().isEmpty());
    const QList<Msg::Record> boxes = answers.boxes();
    if (TestDb::onServer()) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QStringLiteral("系统提示"));
        QCOMPARE(boxes.at(0).text, QStringLiteral("号码牌【7】刚被其他收银台开单，本次录入没有保存，请查看后重新录入！"));
        QCOMPARE(TestDb::count("tbl_detail"), 0);
    } else {
        // SQLite's desk waited for the other and then charged its visit.
        QCOMPARE(boxes.size(), 0);
        QCOMPARE(TestDb::count("tbl_detail", "cardno='7'"), 1);
    }
}

// Two desks settle the same visit: the one that waited is told it is closed.
void TestDesks::aVisitIsSettledOnce()
{
    QCOMPARE(EnterItems(Section::Women, QStringLiteral("3")), EntryResult::Done);
    const VisitRef v = OpenVisitRef(Section::Women, QStringLiteral("3"));
    {
        OtherDesk other(*m_db,
                        {QStringLiteral("update tbl_lib set libflag=1,gotime='2026-01-01 10:00:00' where id=%1").arg(v.id),
                         QStringLiteral("update tbl_detail set flag=1 where keyid=%1").arg(v.id)},
                        300);
        QVERIFY(!CloseVisit(v));
        QCOMPARE(PayByCard(v, QStringLiteral("111111")), CardPayment::NothingToPay);
        QCOMPARE(other.error(), QString());
    }
    QCOMPARE(TestDb::count("tbl_lib", QStringLiteral("id=%1 and gotime='2026-01-01 10:00:00'").arg(v.id)), 1);
    // The plate is open again as another guest's visit: the old dialog's
    // settlement must not close the new visit.
    QCOMPARE(EnterItems(Section::Women, QStringLiteral("3")), EntryResult::Done);
    QVERIFY(!CloseVisit(v));
    TestDb::exec("insert into tbl_card(cardno,cardmoney,cardstate) values('111111',100,0)");
    QCOMPARE(PayByCard(v, QStringLiteral("111111")), CardPayment::NotOpen);
    QCOMPARE(TestDb::count("tbl_lib", "cardno='3' and sex=1 and libflag=0"), 1);
    QCOMPARE(amount(TestDb::scalar("select cardmoney from tbl_card where cardno='111111'")),
             Money::yuan(100));
    QVERIFY(VisitNotOpenText(v).startsWith(QStringLiteral("3 号")));
}

// An entry holds the visit when a settlement comes: the settlement waits
// and then pays the entry's charge too.
void TestDesks::aSettlementWaitsForAnEntryAndPaysIt()
{
    furnish();
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("4")), EntryResult::Done);
    const VisitRef v = OpenVisitRef(Section::Men, QStringLiteral("4"));
    {
        const QString lock = TestDb::onServer()
                                 ? QStringLiteral("select id from tbl_lib where id=%1 for update").arg(v.id)
                                 : QStringLiteral("select 1");
        OtherDesk other(*m_db,
                        {lock, QStringLiteral("update tbl_lib set libmoney=libmoney+2.5 where id=%1").arg(v.id),
                         QStringLiteral("insert into tbl_detail(jsno,cardno,dotail,domoney,dotime,keyid,flag) "
                                        "values('','4','可乐',2.5,'2026-01-01 10:00:00',%1,0)")
                             .arg(v.id)},
                        300);
        QCOMPARE(PayByCard(v, QStringLiteral("111111")), CardPayment::Done);
        QCOMPARE(other.error(), QString());
    }
    QCOMPARE(amount(TestDb::scalar("select cardmoney from tbl_card where cardno='111111'")),
             textAmount(QStringLiteral("492.5")));
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1 and flag=0").arg(v.id)), 0);
    QCOMPARE(TestDb::count("tbl_cardlib"), 2);
}

// The other desk pays from the card meanwhile; the second payment finds
// the balance as it is then.
void TestDesks::aCardIsNotDebitedTwice()
{
    furnish();
    TestDb::exec("update tbl_card set cardmoney=8 where cardno='222222'");
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("9")), EntryResult::Done);
    const VisitRef v = OpenVisitRef(Section::Men, QStringLiteral("9"));
    {
        OtherDesk other(*m_db, {"update tbl_card set cardmoney=cardmoney-5 where cardno='222222'"}, 300);
        QCOMPARE(PayByCard(v, QStringLiteral("222222")), CardPayment::ShortBalance);
        QCOMPARE(other.error(), QString());
    }
    QCOMPARE(amount(TestDb::scalar("select cardmoney from tbl_card where cardno='222222'")),
             Money::yuan(3));
    QCOMPARE(TestDb::count("tbl_lib", "cardno='9' and libflag=0"), 1);
    QCOMPARE(TestDb::count("tbl_cardlib"), 0);
}

// The other desk opens plate 8 while this desk moves a visit to plate 8.
void TestDesks::aPlateChangeMeetsAPlateJustOpened()
{
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("2")), EntryResult::Done);
    const VisitRef v = OpenVisitRef(Section::Men, QStringLiteral("2"));
    PlateChange r;
    {
        OtherDesk other(*m_db, {"insert into tbl_lib(cardno,libmoney,libflag,sex) values('8',5,0,0)"}, 300);
        r = ChangePlate(v, QStringLiteral("8"));
        QCOMPARE(other.error(), QString());
    }
    // SQLite's desk waited and then saw the plate taken; PostgreSQL's ran
    // into the index on open visits.
    QCOMPARE(r, PlateChange::InUse);
    QCOMPARE(TestDb::count("tbl_lib", "cardno='8' and sex=0 and libflag=0"), 1);
    QCOMPARE(OpenVisitId(Section::Men, QStringLiteral("2")), v.id);
    QCOMPARE(TestDb::count("tbl_detail", "cardno='2' and flag=0"), 1);
}

// A line deleted at one desk while another settles the visit: the deletion
// waits, finds the line closed with its visit and changes nothing.
void TestDesks::aLineDeletedAfterSettlementIsRefused()
{
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("5.5xz")), EntryResult::Done);
    const VisitRef v = OpenVisitRef(Section::Men, QStringLiteral("5"));
    const qint64 line = TestDb::scalar("select min(ID) from tbl_detail where keyid=:v", {{"v", v.id}}).toLongLong();
    LineDeletion d;
    {
        OtherDesk other(*m_db,
                        {QStringLiteral("update tbl_lib set libflag=1,gotime='2026-01-01 10:00:00' where id=%1").arg(v.id),
                         QStringLiteral("update tbl_detail set flag=1 where keyid=%1").arg(v.id)},
                        300);
        d = DeleteVisitLine(line);
        QCOMPARE(other.error(), QString());
    }
    QVERIFY(d.result != Deletion::Done);
    QCOMPARE(TestDb::count("tbl_detail", QStringLiteral("keyid=%1").arg(v.id)), 1);
    QCOMPARE(amount(TestDb::scalar("select libmoney from tbl_lib where id=:v", {{"v", v.id}})),
             Money::yuan(5));
}

void TestDesks::severalDesksKeepEveryRule()
{
    furnish();
    const int desks = qEnvironmentVariableIntValue("CALDERIS_DESKS") > 0 ? qEnvironmentVariableIntValue("CALDERIS_DESKS") : 4;
    const int msecs = qEnvironmentVariableIntValue("CALDERIS_DESKS_MSECS") > 0
                          ? qEnvironmentVariableIntValue("CALDERIS_DESKS_MSECS")
                          : 4000;
    const quint64 seed = qEnvironmentVariableIsSet("CALDERIS_DESKS_SEED")
                             ? qEnvironmentVariable("CALDERIS_DESKS_SEED").toULongLong()
                             : 20261213;
    // The desks open the house as the program does, from its folder.
    if (!TestDb::onServer())
        db::close();

    QList<QProcess *> children;
    for (int n = 0; n < desks; ++n) {
        auto *child = new QProcess(this);
        child->setProcessChannelMode(QProcess::ForwardedChannels);
        // Two desks share each station name: their handovers must still
        // count every row once.
        child->start(selfPath(), {QStringLiteral("--desk"), m_db->dir(), QString::number(seed + n),
                                  QString::number(msecs), QDir(m_db->dir()).filePath(QStringLiteral("desk%1").arg(n)),
                                  stationOf(n)});
        children << child;
    }
    for (QProcess *child : children) {
        QVERIFY(child->waitForFinished(msecs + 60000));
        QVERIFY2(child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0,
                 qPrintable(QStringLiteral("a desk ended with %1").arg(child->exitCode())));
    }
    qDeleteAll(children);
    if (!TestDb::onServer())
        m_db->reopen();

    // What the desks did.
    qint64 actions = 0;
    QSet<qint64> settled;
    QHash<QString, Money> paid;
    QStringList errors;
    for (int n = 0; n < desks; ++n) {
        QFile f(QDir(m_db->dir()).filePath(QStringLiteral("desk%1").arg(n)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        bool done = false;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QStringList w = QString::fromUtf8(raw).split(u' ');
            if (w.at(0) == QLatin1String("done")) {
                actions += w.at(1).toLongLong();
                done = true;
            } else if (w.at(0) == QLatin1String("settled") || w.at(0) == QLatin1String("card")) {
                const qint64 id = w.at(w.at(0) == QLatin1String("card") ? 2 : 1).toLongLong();
                QVERIFY2(!settled.contains(id), qPrintable(QStringLiteral("visit %1 settled twice").arg(id)));
                settled.insert(id);
                if (w.at(0) == QLatin1String("card"))
                    paid[w.at(1)] += textAmount(w.at(3));
            } else if (w.at(0) == QLatin1String("error")) {
                errors << QString::fromUtf8(raw);
            }
        }
        QVERIFY(done);
    }
    qInfo("%d desks, %lld actions, %lld settlements, %lld errors", desks, actions, qint64(settled.size()),
          qint64(errors.size()));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.mid(0, 10).join(u'\n')));
    QVERIFY(!settled.isEmpty());

    // One open visit per plate and section.
    QCOMPARE(TestDb::count("(select cardno, sex from tbl_lib where libflag=0 group by cardno, sex "
                           "having count(*) > 1) as twice"),
             0);
    // Every visit's total equals its lines: its own, and those merged into
    // it; open, settled and on account alike.
    {
        Query v(QStringLiteral("select l.ID, l.libmoney, l.libflag, l.gotime, "
                               "(select coalesce(sum(domoney),0) from tbl_detail d where d.keyid=l.ID) as own, "
                               "(select coalesce(sum(domoney),0) from tbl_detail_hz h where h.hztail=l.ID) as merged "
                               "from tbl_lib l order by l.ID"));
        int checked = 0;
        while (v.next()) {
            // A visit merged away handed its total on with its merged
            // lines; what it had of its own is checked in the absorbing one.
            if (v.integer(QStringLiteral("libflag")) == 1 && v.isNull(QStringLiteral("gotime")))
                continue;
            const Money lines = v.money(QStringLiteral("own")) + v.money(QStringLiteral("merged"));
            if (v.money(QStringLiteral("libmoney")) != lines)
                dumpVisit(v.integer(QStringLiteral("ID")));
            QVERIFY2(v.money(QStringLiteral("libmoney")) == lines,
                     qPrintable(QStringLiteral("visit %1 (libflag %2, gotime %3): total %4, own lines %5, merged %6")
                                    .arg(v.integer(QStringLiteral("ID")))
                                    .arg(v.integer(QStringLiteral("libflag")))
                                    .arg(v.text(QStringLiteral("gotime")), v.money(QStringLiteral("libmoney")).plain(),
                                         v.money(QStringLiteral("own")).plain(),
                                         v.money(QStringLiteral("merged")).plain())));
            ++checked;
        }
        QVERIFY(checked > 0);
    }
    // No open line or service record on a closed visit.
    QCOMPARE(TestDb::count("tbl_detail d", "d.flag=0 and exists(select 1 from tbl_lib l where l.ID=d.keyid and l.libflag<>0)"),
             0);
    QCOMPARE(TestDb::count("tbl_lib_js j", "j.flag=0 and exists(select 1 from tbl_lib l where l.ID=j.KEYID and l.libflag<>0)"),
             0);
    // Every settled visit is closed with its time.
    for (const qint64 id : settled)
        QVERIFY(!TestDb::scalar("select gotime from tbl_lib where id=:v and libflag=1", {{"v", id}}).isNull());
    // Every card: its start less what the desks paid with it, never below 0.
    for (const QString &card : kCards) {
        const Money balance =
            amount(TestDb::scalar("select cardmoney from tbl_card where cardno=:c", {{"c", card}}));
        QCOMPARE(balance, textAmount(QLatin1String(kStart)) - paid.value(card));
        QVERIFY(balance >= Money());
    }
    // One guest counted per check-in (services open visits uncounted).
    for (int sex : {0, 1}) {
        const qint64 counted =
            TestDb::scalar("select coalesce(sum(mycount),0) from tbl_mycount where sex=:s", {{"s", sex}}).toLongLong();
        QCOMPARE(counted, TestDb::count("tbl_lib", QStringLiteral("sex=%1 and jsno is null").arg(sex)));
    }
    // Stock: the start less its issues.
    for (const char *code : {"a", "b"}) {
        const qint64 id = TestDb::scalar("select ID from tbl_param where ParamNO=:c", {{"c", code}}).toLongLong();
        QCOMPARE(TestDb::scalar("select inikc from tbl_param where ID=:i", {{"i", id}}).toLongLong(),
                 1000 - TestDb::count("tbl_output", QStringLiteral("paramid=%1").arg(id)));
    }
    deskLogMatchesTheHouse();
    QStringList stations;
    for (int n = 0; n < desks; ++n)
        if (!stations.contains(stationOf(n)))
            stations << stationOf(n);
    handoversCountEveryRowOnce(stations);
}

void TestDesks::aCheckInShowsAtTheOtherDeskWithinOneRefresh()
{
    TFrmMain w;
    w.show();
    QCOMPARE(w.LVman->count(), 0);
    // The other program checks plate 42 in.
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(selfPath(), {QStringLiteral("--checkin"), m_db->dir(), QStringLiteral("42")});
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);
    // The window's own three-second timer brings it.
    QVERIFY(w.Timer1->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(w.LVman->count() == 1, 3500);
    QCOMPARE(TFrmMain::visitOf(w.LVman->item(0)).plate, QStringLiteral("42"));
}

namespace {

// Ends every connection to the test's database, as a server restart or a
// network cut does, and waits until they are gone.
void dropConnections(const TestDb &db)
{
    const QString name = db.settings().Name;
    TestDb::serverExec(
        QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname='%1'").arg(name));
    for (int tries = 0; tries < 200; ++tries) {
        if (TestDb::serverValues(QStringLiteral("select count(*) from pg_stat_activity where datname='%1'").arg(name))
                .value(0) == QLatin1String("0"))
            return;
        QThread::msleep(10);
    }
    QFAIL("the server kept the desk's connections");
}

}  // namespace

// A desk whose connections the server dropped takes new ones at its next
// action: the refresh of an idle desk shows no box, the next entry is
// stored, a long list reads again.
void TestDesks::aDeskCarriesOnWhenTheServerDropsItsConnections()
{
    if (!TestDb::onServer())
        QSKIP("a file has no connection to lose");
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("1")), EntryResult::Done);
    {
        RowStatement list(QStringLiteral("select ID from tbl_lib"));
        QVERIFY(list.next());
    }
    Msg::ScriptedAnswerer ans;
    TFrmMain w;
    dropConnections(*m_db);
    w.Timer1Timer();
    QCOMPARE(ans.boxes().size(), 0);
    QCOMPARE(w.LVman->count(), 1);

    dropConnections(*m_db);
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("2")), EntryResult::Done);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 2);
    QCOMPARE(Transaction::depth(), 0);

    // The list reader was dropped too: a list reads once and fails, the
    // next one reads on a new connection.
    dropConnections(*m_db);
    int read = 0;
    for (int attempt = 0; attempt < 2 && read == 0; ++attempt) {
        try {
            RowStatement list(QStringLiteral("select ID from tbl_lib order by ID"));
            while (list.next())
                ++read;
        } catch (const DbError &) {
        }
    }
    QCOMPARE(read, 2);

    // While the server lets no one in, the desk says so at each action and
    // stores nothing; once it lets the desk in again, the desk carries on
    // by itself.
    const QString name = m_db->settings().Name;
    TestDb::serverExec(QStringLiteral("alter database \"%1\" allow_connections false").arg(name));
    dropConnections(*m_db);
    ans.clear();
    w.Edit4->setText(QStringLiteral("3"));
    w.SubmitEntry(Section::Men);
    QCOMPARE(ans.boxes().size(), 1);
    QVERIFY2(ans.boxes().at(0).text.contains(QStringLiteral("与数据库服务器的连接已断开，本次录入没有保存。")),
             qPrintable(ans.boxes().at(0).text));
    ans.clear();
    w.Timer1Timer();
    QCOMPARE(ans.boxes().size(), 1);
    QVERIFY2(ans.boxes().at(0).text.startsWith(QStringLiteral("无法连接数据库服务器")), qPrintable(ans.boxes().at(0).text));
    TestDb::serverExec(QStringLiteral("alter database \"%1\" allow_connections true").arg(name));
    ans.clear();
    w.Timer1Timer();
    QCOMPARE(ans.boxes().size(), 0);
    QCOMPARE(w.LVman->count(), 2);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 2);
    QCOMPARE(EnterItems(Section::Men, QStringLiteral("3")), EntryResult::Done);
}

int main(int argc, char **argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--desk") == 0) {
        QCoreApplication app(argc, argv);
        return runDesk(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toULongLong(), atoi(argv[4]),
                       QString::fromLocal8Bit(argv[5]), QString::fromLocal8Bit(argv[6]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--checkin") == 0) {
        QCoreApplication app(argc, argv);
        return checkIn(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestDesks t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_desks.moc"
