/*
 * Fills a new house database with invented benchmark data: master data first, then a run of days
 * of visits with their charges, card settlements, merged bills and stock movements, ending at a
 * chosen "now" with guests still in the house. generate checks the options, opens the SQLite file
 * or the PostgreSQL server, creates the schema and drives a Writer. The Writer writes through Bulk
 * and Stmt, which prepare raw engine statements on the shared connection. For each day,
 * Writer::day builds the visits in memory, sorts their events by time and writes them, so row keys
 * follow time. masterData must run before any day, because later rows need the item keys it
 * records, and closeStock runs last; all randomness comes from one Rng seeded from randomStart.
 */
#include "bench/generator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"

namespace bench {

namespace {

// ---------------------------------------------------------------- master data

struct Item {
    const char *code;
    const char *name;
    int price;
    // Only stock-kept items get a starting stock, a tbl_output row per sale and weekly receipts;
    // the others are only charged.
    bool stockKept;
};

// The price list of the house besides the admission item 5xz: ten items
// kept in stock (drinks, cigarettes, snacks), twenty that are not.
const Item kItems[] = {
    {"1", "矿泉水", 2, true},  {"2", "可乐", 3, true},    {"3", "红牛", 8, true},    {"4", "香烟", 15, true},
    {"5", "毛巾", 5, false},   {"6", "搓澡", 20, false},  {"7", "拔罐", 30, false},  {"8", "果盘", 18, false},
    {"9", "茶水", 10, false},  {"10", "啤酒", 6, true},   {"11", "绿茶", 4, true},   {"12", "方便面", 5, true},
    {"13", "花生", 6, true},   {"14", "口香糖", 3, true}, {"15", "果汁", 5, true},   {"16", "浴衣", 5, false},
    {"17", "拖鞋", 2, false},  {"18", "修脚", 30, false}, {"19", "刮痧", 25, false}, {"20", "足浴", 40, false},
    {"21", "敷面", 15, false}, {"22", "采耳", 20, false}, {"23", "推油", 60, false}, {"24", "汗蒸", 30, false},
    {"25", "桑拿", 20, false}, {"26", "牛奶浴", 50, false}, {"27", "姜汤", 8, false}, {"28", "午餐", 25, false},
    {"29", "晚餐", 30, false}, {"30", "夜宵", 20, false},
};
// Sizes Writer's per-item arrays; Line::item holds an index below this count.
constexpr int kItemCount = int(sizeof(kItems) / sizeof(kItems[0]));

// These rows go only to tbl_service; charged service lines take their amount from kServiceAmounts
// and their name from the station's service name, not from this table.
const struct {
    const char *name;
    int price;
} kServices[] = {{"按摩", 50}, {"足疗", 60}, {"搓背", 20}, {"修脚", 30}, {"推拿", 80}, {"SPA", 120}};

// Each technician's service line draws one of these amounts uniformly.
const int kServiceAmounts[] = {20, 30, 50, 60, 80, 120};

// personName joins one surname and one given name, so there are 20 × 24 = 480 names and they
// repeat.
const char *const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                 "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
const char *const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                              "杰", "娟", "涛", "明", "超", "秀英", "霞", "平", "刚", "桂英", "华", "建国"};

// --------------------------------------------------------------- randomness

class Rng {
public:
    // The same start value always yields the same sequence of draws.
    explicit Rng(quint64 start) : m_g(start) {}
    // Remainder of one 64-bit draw; n must be positive, since n = 0 divides by zero.
    int below(int n) { return int(m_g() % quint64(n)); }
    // Keeps the top 53 bits of the draw and scales them by 2^-53, giving a double in [0, 1) that
    // is exactly representable.
    double unit() { return double(m_g() >> 11) * (1.0 / 9007199254740992.0); }
    // True with probability p: a p of 0 or less never fires, and a p of 1 or more always does.
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 m_g;
};

// ------------------------------------------------------------- raw statements

// Bulk writing goes straight to the engine's own prepared statements on the
// shared connection (SQLite's, or libpq's on the server): the tables and
// indexes are the program's own (schema::create), only the per-row overhead
// of the query helper is left out.
class Bulk {
public:
    // Both handles are read once here, so the connection must already be open; a non-null server
    // handle is what selects the PostgreSQL paths.
    Bulk() : m_db(db::handle()), m_pg(db::serverHandle()) {}
    bool onServer() const { return m_pg != nullptr; }
    sqlite3 *sqlite() const { return m_db; }
    PGconn *server() const { return m_pg; }

    // Runs a statement text with no parameters and throws DbError with the engine's message on
    // failure; on the server a result with rows also counts as success.
    void exec(const char *sql) const
    {
        if (m_pg) {
            PGresult *r = PQexec(m_pg, sql);
            const ExecStatusType status = PQresultStatus(r);
            // The message is copied before PQclear, because its text belongs to the result.
            const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                throw DbError(text);
            return;
        }
        char *msg = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
            // The message from sqlite3_exec is preferred, with the connection's last error as the
            // fallback; sqlite3_free accepts the null pointer.
            const QString text = QString::fromUtf8(msg ? msg : sqlite3_errmsg(m_db));
            sqlite3_free(msg);
            throw DbError(text);
        }
    }
    // A name for the next prepared statement on the server.
    QByteArray nextName() { return "bench_generate_" + QByteArray::number(++m_statements); }

private:
    sqlite3 *m_db;
    PGconn *m_pg;
    int m_statements = 0;
};

// One prepared insert or update with "?" for its parameters. With ID, an
// insert reports the key of its row (lastId()).
class Stmt {
public:
    enum Returning { Nothing, Id };
    // On SQLite the text is prepared as given. On the server, each '?' becomes a numbered
    // placeholder: "values(?,?,1,?)" turns into "values($1,$2,1,$3)" with n = 3. The scan does not
    // look at quotes, so the SQL must hold no '?' other than placeholders.
    Stmt(Bulk &bulk, const char *sql, qint64 *counter, Returning returning = Nothing)
        : m_bulk(bulk), m_counter(counter)
    {
        if (!bulk.onServer()) {
            if (sqlite3_prepare_v2(bulk.sqlite(), sql, -1, &m_s, nullptr) != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(bulk.sqlite())));
            m_returning = returning;
            return;
        }
        // The server's placeholders are numbered.
        QByteArray text;
        int n = 0;
        for (const char *c = sql; *c; ++c) {
            if (*c == '?')
                text += '$' + QByteArray::number(++n);
            else
                text += *c;
        }
        // The server reports the new key as a one-row result, which run() reads; SQLite gets it
        // from the connection instead.
        if (returning == Id)
            text += " returning ID";
        m_returning = returning;
        // One value pointer per parameter, null (SQL NULL) until bound; m_owned holds the texts
        // that bound pointers point into.
        m_values.assign(size_t(n), nullptr);
        m_owned.resize(n);
        m_name = bulk.nextName();
        // No parameter types are given, so the server infers them from the statement.
        PGresult *r = PQprepare(bulk.server(), m_name.constData(), text.constData(), n, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (!ok)
            throw DbError(why);
    }
    // The SQLite statement is finalized, or the named server statement deallocated with its result
    // ignored; this must happen before the connection closes.
    ~Stmt()
    {
        if (m_s)
            sqlite3_finalize(m_s);
        if (!m_name.isEmpty()) {
            PGresult *r = PQexec(m_bulk.server(), ("deallocate " + m_name).constData());
            PQclear(r);
        }
    }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    // On the server every value travels as text, here the decimal digits owned by the statement.
    Stmt &i(int n, qint64 v)
    {
        if (m_s)
            sqlite3_bind_int64(m_s, n, v);
        else
            own(n, QByteArray::number(v));
        return *this;
    }
    // Seventeen significant digits read back as the same double; 5.0 is sent as "5".
    Stmt &d(int n, double v)
    {
        if (m_s)
            sqlite3_bind_double(m_s, n, v);
        else
            own(n, QByteArray::number(v, 'g', 17));
        return *this;
    }
    // The text must live until run().
    Stmt &t(int n, const char *v, int len = -1)
    {
        // A null pointer binds SQL NULL on either engine; SQLITE_STATIC means SQLite does not copy
        // the text, hence the lifetime rule above.
        if (m_s) {
            if (v)
                sqlite3_bind_text(m_s, n, v, len, SQLITE_STATIC);
            else
                sqlite3_bind_null(m_s, n);
        } else if (!v) {
            m_values[size_t(n - 1)] = nullptr;
        } else if (len < 0) {
            // A NUL-terminated text is kept by pointer, not copied, so its buffer must stay
            // unchanged until run(); Stamp::s is reset only after the run that uses it.
            m_values[size_t(n - 1)] = v;
        } else {
            // A text with a length is copied into the statement's own buffer, which also gives
            // libpq the terminating NUL it needs.
            own(n, QByteArray(v, len));
        }
        return *this;
    }
    Stmt &t(int n, const QByteArray &v) { return t(n, v.constData(), int(v.size())); }
    // Bindings survive a run on both engines (sqlite3_reset keeps them, and m_values keeps its
    // pointers), so every caller rebinds each parameter before the next run.
    void run()
    {
        if (m_s) {
            const int rc = sqlite3_step(m_s);
            // Reset straight after the step, so the statement can run again even when this run
            // throws.
            sqlite3_reset(m_s);
            if (rc != SQLITE_DONE)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_bulk.sqlite())));
            if (m_returning == Id)
                m_lastId = sqlite3_last_insert_rowid(m_bulk.sqlite());
        } else {
            PGresult *r = PQexecPrepared(m_bulk.server(), m_name.constData(), int(m_values.size()), m_values.data(),
                                         nullptr, nullptr, 0);
            const ExecStatusType status = PQresultStatus(r);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
                PQclear(r);
                throw DbError(why);
            }
            // The key comes back as text in the first row of the "returning ID" result.
            if (m_returning == Id && PQntuples(r) > 0)
                m_lastId = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
            PQclear(r);
        }
        // Counts only successful runs; each of Writer's statements points at Writer::rows.
        ++*m_counter;
    }
    qint64 lastId() const { return m_lastId; }

private:
    // The pointer goes into the slot's own copy, which stays valid until the same parameter is
    // bound again.
    void own(int n, QByteArray v)
    {
        m_owned[n - 1] = std::move(v);
        m_values[size_t(n - 1)] = m_owned[n - 1].constData();
    }

    Bulk &m_bulk;
    sqlite3_stmt *m_s = nullptr;
    qint64 *m_counter;
    Returning m_returning = Nothing;
    qint64 m_lastId = 0;
    // The server's statement: its name and the texts of its parameters.
    QByteArray m_name;
    std::vector<const char *> m_values;
    QList<QByteArray> m_owned;
};

// "yyyy-mm-dd hh:mm:ss" from a day prefix "yyyy-mm-dd " and seconds of the day.
struct Stamp {
    // Nineteen characters and a terminating NUL.
    char s[20];
    // Copies the 11 bytes "yyyy-mm-dd " and then writes hh:mm:ss; for secs = 30600, h = 8, m = 510
    // % 60 = 30 and x = 0, giving "08:30:00". Hours take two digits, and the day's times stay
    // below kDay.
    void set(const char *dayPrefix, int secs)
    {
        std::copy(dayPrefix, dayPrefix + 11, s);
        const int h = secs / 3600, m = secs / 60 % 60, x = secs % 60;
        s[11] = char('0' + h / 10);
        s[12] = char('0' + h % 10);
        s[13] = ':';
        s[14] = char('0' + m / 10);
        s[15] = char('0' + m % 10);
        s[16] = ':';
        s[17] = char('0' + x / 10);
        s[18] = char('0' + x % 10);
        s[19] = 0;
    }
};

// ------------------------------------------------------------------- visits

enum class End { Cash, Card, Merged, OnAccount, Open };

struct Line {
    int time = 0;     // seconds of the day
    int item = -1;    // index into kItems; -1 admission, -2 technician service
    int tech = 0;     // 1..kTechnicians for a service
    int amount = 0;
};

// A visit built in memory; its id is known only once its opening row is written.
struct Visit {
    int sex = 0;
    int plate = 0;
    int open = 0;     // seconds of the day
    int close = 0;
    End end = End::Cash;
    int card = 0;         // card index for End::Card
    int absorber = -1;    // visit index for End::Merged
    // The bill: admission, items and services, plus the bills of any visits merged into it.
    double money = 0;
    qint64 id = 0;
    std::vector<Line> lines;
};

// Sorting on time and then kind puts a visit's opening before its lines, which start at the same
// second, and puts card and merge events after lines that share their second.
struct Event {
    int time;
    int kind;   // 0 visit opened, 1 line charged, 2 settled by card, 3 merged away
    int visit;
    int line;
};

constexpr int kDay = 24 * 3600;

// Holds a prepared insert for every table written per day, text caches that keep bound buffers
// stable, and stock counters carried across days.
class Writer {
public:
    Writer(Bulk &db, Rng &rng, const GenerateOptions &o)
        : m_db(db), m_rng(rng), m_o(o),
          m_lib(db, "insert into tbl_lib(cardno,sex,libflag,libmoney,libtime,gotime) values(?,?,?,?,?,?)", &rows,
                Stmt::Id),
          m_detail(db, "insert into tbl_detail(keyid,cardno,jsno,dotail,domoney,dotime,flag) values(?,?,?,?,?,?,?)",
                   &rows),
          m_back(db, "insert into tbl_detail_back(jsno,cardno,dotail,domoney,dotime,keyid) values(?,?,?,?,?,?)", &rows),
          m_js(db, "insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime,flagdata,flag) values(?,?,?,?,?,?,?)",
               &rows),
          m_out(db, "insert into tbl_output(ParamID,Outputs,OutputsTime) values(?,1,?)", &rows),
          m_cardlib(db, "insert into tbl_cardlib(cardno,card,dotail,domoney,dotime,jsno,flag) values(?,?,?,?,?,?,0)",
                    &rows),
          m_hz(db, "insert into tbl_detail_hz(keyid,cardno,jsno,dotail,domoney,dotime,flag,hztail) "
                   "values(?,?,?,?,?,?,1,?)",
               &rows),
          m_input(db, "insert into tbl_input(ParamID,Inputs,InputsTime,remark) values(?,?,?,'')", &rows),
          m_count(db, "insert into tbl_mycount(mydate,sex,mycount) values(?,?,?)", &rows)
    {
        for (int i = 0; i < kItemCount; ++i)
            m_itemName[i] = QByteArray(kItems[i].name);
        m_admissionName = QByteArray("浴资");
        m_serviceName = station().ServiceName.toUtf8();
        for (int t = 1; t <= kTechnicians; ++t)
            m_techNo[t] = QByteArray::number(t);
        // Plate texts 0..200; history visits use plates 1..120 for men and 1..80 for women, and
        // open visits use 1..100.
        for (int p = 0; p <= 200; ++p)
            m_plate[p] = QByteArray::number(p);
        // With visitsPerDay = 100: 100·14·373/300/10 = 174, then (174 + 23)/24·24 = 192, so the
        // starting stock is a whole number of boxes of 24, and never below 48.
        m_startStock = std::max<qint64>(48, (qint64(o.visitsPerDay) * 14 * 373 / 300 / 10 + 23) / 24 * 24);
    }

    // Writes the item, service, technician and card tables, and records each item's key in
    // m_paramId for later outputs, receipts and the stock update.
    void masterData()
    {
        // The admission price of 5 matches the admission line that charge() adds to every visit.
        m_db.exec("update tbl_param set ParamName='浴资', ParamPrice=5 where ParamNO='5xz'");
        Stmt item(m_db, "insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc,pandiankc) "
                        "values(?,?,?,'',?,?,?)", &rows, Stmt::Id);
        for (int i = 0; i < kItemCount; ++i) {
            const Item &it = kItems[i];
            item.t(1, it.code).t(2, it.name).d(3, it.price).i(4, it.stockKept ? 1 : 0)
                .i(5, it.stockKept ? m_startStock : 0).i(6, it.stockKept ? m_startStock : 0).run();
            m_paramId[i] = item.lastId();
        }
        Stmt service(m_db, "insert into tbl_service(servicename,serviceprice,remark) values(?,?,'')", &rows);
        for (const auto &s : kServices)
            service.t(1, s.name).d(2, s.price).run();
        Stmt tech(m_db, "insert into tbl_js(jsno,jsname,remark) values(?,?,'123')", &rows);
        for (int t = 1; t <= kTechnicians; ++t) {
            const QByteArray name = personName();
            tech.t(1, m_techNo[t]).t(2, name).run();
        }
        Stmt card(m_db, "insert into tbl_card(cardno,cardmoney,cardstate,havename,havemobile) values(?,?,?,?,?)",
                  &rows);
        // Cards are numbered from kFirstCard; the last kHouseCards are house cards with an
        // all-zero mobile and are never drawn to settle a visit.
        for (int c = 0; c < kCards; ++c) {
            const QByteArray no = QByteArray::number(kFirstCard + c);
            const bool house = c >= kCards - kHouseCards;
            const QByteArray name = personName();
            const QByteArray mobile = house ? QByteArray("00000000000")
                                            : QByteArray("13") + QByteArray::number(100000000 + m_rng.below(899999999));
            // Balances are multiples of 10 from 100 to 2990; state 1 is given to every 97th card
            // (c = 96, 193, ...).
            card.t(1, no).d(2, 10.0 * (10 + m_rng.below(290))).i(3, (c % 97 == 96) ? 1 : 0).t(4, name).t(5, mobile)
                .run();
        }
    }

    // One day of the house. LAST: the day ends at the house's "now" with
    // the open visits still in.
    void day(const QDate &date, int dayIndex, bool last, int endSecs, bool history)
    {
        // Stamp::set needs exactly this 11-byte prefix with its trailing space; flagdata is the
        // yyyyMMdd form written to tbl_lib_js.
        const QByteArray prefix = (date.toString(QStringLiteral("yyyy-MM-dd")) + u' ').toLatin1();
        const QByteArray flagdata = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();

        // Deliveries come on day indexes 0, 7, 14, ... before that day's sales, and only when
        // there is history.
        if (history && dayIndex % 7 == 0)
            receipts(prefix);

        // Weekends are busier; the average week keeps visitsPerDay.
        const int dow = date.dayOfWeek();
        // Two weekend days at 1.25 and five weekdays at 0.9 average (2.5 + 4.5)/7 = 1.0; the
        // jitter adds ±5%, so 200 visits per day on a Saturday with unit() = 0.5 gives 250.
        const double factor = dow >= 6 ? 1.25 : 0.9;
        int count = int(std::lround(m_o.visitsPerDay * factor * (0.95 + 0.1 * m_rng.unit())));
        // Without history, only the open visits are made.
        if (!history)
            count = 0;

        std::vector<Visit> visits;
        visits.reserve(size_t(count + m_o.openVisits));
        for (int n = 0; n < count; ++n) {
            Visit v;
            // 60% men (sex 0). History plates may repeat within a day; only the open visits get
            // distinct plates.
            v.sex = m_rng.chance(0.6) ? 0 : 1;
            v.plate = 1 + m_rng.below(v.sex == 0 ? 120 : 80);
            // Opening times from 09:00 to 22:00, thicker towards the evening.
            v.open = 9 * 3600 + int(13 * 3600 * std::sqrt(m_rng.unit()));
            // Stays run from 3600 to 12599 seconds, capped at 23:59:59.
            v.close = std::min(kDay - 1, v.open + 3600 + m_rng.below(150 * 60));
            // On the last day, visits opening in the final half hour before the end are dropped,
            // and later leavers are moved to 1..600 seconds before the end.
            if (last) {
                if (v.open >= endSecs - 1800)
                    continue;
                if (v.close >= endSecs)
                    v.close = endSecs - 1 - m_rng.below(600);
            }
            const double u = m_rng.unit();
            // Merged 5%, on account 1%, card 20% and cash 74%.
            v.end = u < 0.05 ? End::Merged : u < 0.06 ? End::OnAccount : u < 0.26 ? End::Card : End::Cash;
            if (v.end == End::Card)
                v.card = m_rng.below(kCards - kHouseCards);
            // Charged after the closing time is final, so every line falls between the opening and
            // the closing.
            charge(v, v.close);
            visits.push_back(std::move(v));
        }
        // Open visits are appended and the whole list is sorted by opening time before any visit
        // index is stored as an absorber.
        if (last)
            openVisits(visits, endSecs);

        // A merged visit hands its bill to a guest who was in the house
        // when it left and settled later.
        for (size_t i = 0; i < visits.size(); ++i) {
            Visit &v = visits[i];
            if (v.end != End::Merged)
                continue;
            // Up to 12 random tries for another Cash or Card visit that is in the house at this
            // one's close (a.open ≤ v.close ≤ a.close). Merged, open and on-account visits never
            // absorb, so bills are never passed on twice.
            for (int tries = 0; tries < 12 && v.absorber < 0; ++tries) {
                const int j = m_rng.below(int(visits.size()));
                const Visit &a = visits[size_t(j)];
                if (size_t(j) != i && (a.end == End::Cash || a.end == End::Card) && a.open <= v.close &&
                    a.close >= v.close)
                    v.absorber = j;
            }
            // With no absorber found, the visit simply pays cash.
            if (v.absorber < 0)
                v.end = End::Cash;
        }
        // Done before any row is written, so the absorber's opening row already carries the merged
        // bills; the merged visit keeps its own total as well.
        for (const Visit &v : visits)
            if (v.end == End::Merged)
                visits[size_t(v.absorber)].money += v.money;

        // Everything in the order it happened.
        std::vector<Event> events;
        events.reserve(visits.size() * 8);
        std::array<int, 2> guests{0, 0};
        for (int i = 0; i < int(visits.size()); ++i) {
            const Visit &v = visits[size_t(i)];
            // Guests of both sections, open visits included, for tbl_mycount.
            ++guests[size_t(v.sex)];
            events.push_back({v.open, 0, i, -1});
            for (int l = 0; l < int(v.lines.size()); ++l)
                events.push_back({v.lines[size_t(l)].time, 1, i, l});
            if (v.end == End::Card)
                events.push_back({v.close, 2, i, -1});
            if (v.end == End::Merged)
                events.push_back({v.close, 3, i, -1});
        }
        // Stable, so events with equal time and kind keep the visit order in which they were
        // pushed.
        std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            return a.time != b.time ? a.time < b.time : a.kind < b.kind;
        });

        Stamp when, gone;
        for (const Event &e : events) {
            Visit &v = visits[size_t(e.visit)];
            const QByteArray &plate = m_plate[v.plate];
            // Open visits are flagged 0, on-account ones 8, and all others 1.
            const int flag = v.end == End::Open ? 0 : v.end == End::OnAccount ? 8 : 1;
            switch (e.kind) {
            case 0: {
                when.set(prefix.constData(), v.open);
                m_lib.t(1, plate).i(2, v.sex).i(3, flag).d(4, v.money).t(5, when.s);
                // Only visits that left get a gone time; merged, on-account and open visits get
                // NULL.
                if (v.end == End::Cash || v.end == End::Card) {
                    gone.set(prefix.constData(), v.close);
                    m_lib.t(6, gone.s);
                } else {
                    m_lib.t(6, nullptr);
                }
                m_lib.run();
                // Later line events of this visit, and merge events of visits it absorbs, need
                // this key.
                v.id = m_lib.lastId();
                ++visitsWritten;
                break;
            }
            case 1: {
                const Line &l = v.lines[size_t(e.line)];
                when.set(prefix.constData(), l.time);
                const QByteArray *text = l.item == -1 ? &m_admissionName
                                         : l.item == -2 ? &m_serviceName
                                                        : &m_itemName[l.item];
                // Lines without a technician bind a null technician number, written as NULL.
                const char *jsno = l.tech ? m_techNo[l.tech].constData() : nullptr;
                // Every line is written twice, to tbl_detail and to tbl_detail_back, which the
                // summary reports as copies.
                m_detail.i(1, v.id).t(2, plate).t(3, jsno).t(4, *text).d(5, l.amount).t(6, when.s).i(7, flag).run();
                m_back.t(1, jsno).t(2, plate).t(3, *text).d(4, l.amount).t(5, when.s).i(6, v.id).run();
                ++linesWritten;
                // Services also go to tbl_lib_js; stock-kept items go out through tbl_output and
                // count towards the next delivery.
                if (l.tech) {
                    m_js.i(1, v.id).t(2, plate).t(3, jsno).d(4, l.amount).t(5, when.s).t(6, flagdata).i(7, flag).run();
                } else if (l.item >= 0 && kItems[l.item].stockKept) {
                    m_out.i(1, m_paramId[l.item]).t(2, when.s).run();
                    ++m_issued[l.item];
                }
                break;
            }
            // Settling by card repeats all the visit's lines in tbl_cardlib against the drawn
            // card.
            case 2: {
                const QByteArray card = QByteArray::number(kFirstCard + v.card);
                for (const Line &l : v.lines) {
                    when.set(prefix.constData(), l.time);
                    const QByteArray *text = l.item == -1 ? &m_admissionName
                                             : l.item == -2 ? &m_serviceName
                                                            : &m_itemName[l.item];
                    m_cardlib.t(1, plate).t(2, card).t(3, *text).d(4, l.amount).t(5, when.s)
                        .t(6, l.tech ? m_techNo[l.tech].constData() : nullptr).run();
                }
                break;
            }
            case 3: {
                // The absorber opened no later than this close and kind 0 sorts before kind 3, so
                // its key is already set.
                const qint64 tail = visits[size_t(v.absorber)].id;
                for (const Line &l : v.lines) {
                    when.set(prefix.constData(), l.time);
                    const QByteArray *text = l.item == -1 ? &m_admissionName
                                             : l.item == -2 ? &m_serviceName
                                                            : &m_itemName[l.item];
                    m_hz.i(1, v.id).t(2, plate).t(3, l.tech ? m_techNo[l.tech].constData() : nullptr).t(4, *text)
                        .d(5, l.amount).t(6, when.s).i(7, tail).run();
                }
                break;
            }
            }
        }
        // One count row per section per day, and only for a section that had guests.
        const QByteArray day = prefix.left(10);
        for (int sex = 0; sex < 2; ++sex)
            if (guests[size_t(sex)] > 0)
                m_count.t(1, day).i(2, sex).i(3, guests[size_t(sex)]).run();
    }

    // Stock on hand and at the last count, after the whole history.
    void closeStock()
    {
        // Rewrites the starting stock columns that masterData set, once the whole history has been
        // written.
        Stmt up(m_db, "update tbl_param set inikc=?, pandiankc=? where ID=?", &rows);
        for (int i = 0; i < kItemCount; ++i) {
            if (!kItems[i].stockKept)
                continue;
            // Start plus deliveries minus everything issued; the last count stays 0 when no
            // delivery ever ran.
            const qint64 onHand = m_startStock + m_received[i] - issuedTotal(i);
            up.i(1, onHand).i(2, m_counted[i]).i(3, m_paramId[i]).run();
            // Updates are not new rows, so each one is taken back from the row count.
            --rows;
        }
    }

    qint64 rows = 0;
    qint64 visitsWritten = 0;
    qint64 linesWritten = 0;

private:
    // Two weeks of an item's expected use, so that the weekly delivery of
    // what went out keeps it in stock.
    qint64 m_startStock = 0;

    QByteArray personName()
    {
        return QByteArray(kSurnames[m_rng.below(int(std::size(kSurnames)))]) +
               QByteArray(kGiven[m_rng.below(int(std::size(kGiven)))]);
    }

    // Issued before the last delivery plus issued since.
    qint64 issuedTotal(int i) const { return m_issuedAll[i] + m_issued[i]; }

    // The weekly delivery: each stock-kept item is filled up by what went
    // out since the last one, in boxes of 24.
    void receipts(const QByteArray &prefix)
    {
        Stamp when;
        when.set(prefix.constData(), 8 * 3600 + 30 * 60);
        for (int i = 0; i < kItemCount; ++i) {
            if (!kItems[i].stockKept)
                continue;
            // Boxes round up, with at least one: 0 issued gives 24, and 50 issued gives (50 +
            // 23)/24 = 3 boxes, 72 units.
            const qint64 boxes = std::max<qint64>(1, (m_issued[i] + 23) / 24);
            // The count is the stock on hand just before the delivery arrives.
            m_counted[i] = m_startStock + m_received[i] - issuedTotal(i);
            m_input.i(1, m_paramId[i]).i(2, boxes * 24).t(3, when.s).run();
            m_received[i] += boxes * 24;
            m_issuedAll[i] += m_issued[i];
            m_issued[i] = 0;
        }
    }

    // The visit's lines between its opening and UNTIL: the admission, 0-6
    // items (a third of them stock-kept) and 0-2 technicians' services.
    void charge(Visit &v, int until)
    {
        // With weights summing to 15 for items and 5 for services: no items 1/15, six items 3/15;
        // no service 1/5, one or two services 2/5 each.
        static const int itemWeights[] = {1, 1, 2, 2, 3, 3, 3};  // 0..6 items
        static const int serviceWeights[] = {1, 2, 2};            // 0..2 services
        // Walks the weights with r in [0, sum): r = 5 on itemWeights leaves 4, 3 and then 1, which
        // is below w[3] = 2, so 3 items. The final return is reached only when all the weights are
        // zero.
        auto pick = [this](const int *w, int n) {
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += w[i];
            int r = m_rng.below(sum);
            for (int i = 0; i < n; ++i) {
                if (r < w[i])
                    return i;
                r -= w[i];
            }
            return n - 1;
        };
        // At least 1, so below() is never asked for 0 and line times fall in open+1 .. open+span,
        // which is at most until.
        const int span = std::max(1, until - v.open);
        // The admission line comes first, at the opening, with item -1 and amount 5.
        v.lines.push_back({v.open, -1, 0, 5});
        v.money = 5;
        const int items = pick(itemWeights, 7);
        for (int k = 0; k < items; ++k) {
            int item;
            if (m_rng.chance(1.0 / 3.0)) {
                // These indexes are exactly the stock-kept entries of kItems, and the plain list
                // below holds the other twenty.
                static const int stock[] = {0, 1, 2, 3, 9, 10, 11, 12, 13, 14};
                item = stock[m_rng.below(10)];
            } else {
                static const int plain[] = {4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
                item = plain[m_rng.below(20)];
            }
            v.lines.push_back({v.open + 1 + m_rng.below(span), item, 0, kItems[item].price});
            v.money += kItems[item].price;
        }
        const int services = pick(serviceWeights, 3);
        for (int k = 0; k < services; ++k) {
            const int amount = kServiceAmounts[m_rng.below(int(std::size(kServiceAmounts)))];
            v.lines.push_back({v.open + 1 + m_rng.below(span), -2, 1 + m_rng.below(kTechnicians), amount});
            v.money += amount;
        }
        // Stable, and every other line comes at least a second after the admission, so the
        // admission stays first.
        std::stable_sort(v.lines.begin(), v.lines.end(), [](const Line &a, const Line &b) { return a.time < b.time; });
    }

    // The guests in the house at the end: distinct plates per section
    // (men's plate 12 among them), opened in the last four hours.
    void openVisits(std::vector<Visit> &visits, int endSecs)
    {
        const int n = m_o.openVisits;
        // Men are ceil(3n/5), at most 100: n = 50 gives 30 men and 20 women, and n = 180 gives 100
        // and 80. The 180 limit in generate keeps both within the 100 plates.
        const int men = std::min(100, (n * 3 + 4) / 5);
        const int women = std::min(80, n - men);
        for (int sex = 0; sex < 2; ++sex) {
            std::vector<int> plates;
            for (int p = 1; p <= 100; ++p)
                if (!(sex == 0 && p == 12))
                    plates.push_back(p);
            // A Fisher–Yates shuffle of the remaining plates; men's plate 12 is then put in front,
            // so it is taken whenever there is at least one man.
            for (size_t i = plates.size() - 1; i > 0; --i)
                std::swap(plates[i], plates[size_t(m_rng.below(int(i + 1)))]);
            if (sex == 0)
                plates.insert(plates.begin(), 12);
            const int take = sex == 0 ? men : women;
            for (int k = 0; k < take; ++k) {
                Visit v;
                v.sex = sex;
                v.plate = plates[size_t(k)];
                // Opened between 60 seconds and four hours plus a minute before the end, never
                // before midnight.
                v.open = std::max(0, endSecs - 60 - m_rng.below(4 * 3600));
                v.end = End::Open;
                charge(v, endSecs - 1);
                visits.push_back(std::move(v));
            }
        }
        std::stable_sort(visits.begin(), visits.end(), [](const Visit &a, const Visit &b) { return a.open < b.open; });
    }

    Bulk &m_db;
    Rng &m_rng;
    const GenerateOptions &m_o;
    // Declared after m_o, so each statement is prepared only once the references it uses are set.
    Stmt m_lib, m_detail, m_back, m_js, m_out, m_cardlib, m_hz, m_input, m_count;
    std::array<QByteArray, kItemCount> m_itemName;
    QByteArray m_admissionName, m_serviceName;
    std::array<QByteArray, kTechnicians + 1> m_techNo;
    std::array<QByteArray, 201> m_plate;
    std::array<qint64, kItemCount> m_paramId{};
    // Per item: issued since the last delivery, issued before it, delivered in total, and stock at
    // the last count.
    std::array<qint64, kItemCount> m_issued{}, m_issuedAll{}, m_received{}, m_counted{};
};

}  // namespace

// The latest visit opening or line time plus one minute, so new activity comes after the generated
// data; on an empty house it falls back to today at 20:00.
QDateTime houseNow()
{
    // Both maxima are read from their indexes, on either engine.
    Query q(QStringLiteral("select max(t) as t from (select max(libtime) as t from tbl_lib "
                           "union all select max(dotime) as t from tbl_detail) x"));
    if (!q.first() || q.isNull(QStringLiteral("t")))
        return QDateTime(QDate::currentDate(), QTime(20, 0));
    return QDateTime::fromString(q.text(QStringLiteral("t")), QStringLiteral("yyyy-MM-dd hh:mm:ss")).addSecs(60);
}

// Resolves the house from the data directory and generates into it.
QString generate(const QString &dir, const GenerateOptions &o, QTextStream &out, GenerateSummary *summary)
{
    return generate(House::dataSet(dir), o, out, summary);
}

// Returns an empty string on success, or the text of the error; on a file, nothing is left behind
// after an error.
QString generate(const House &house, const GenerateOptions &o, QTextStream &out, GenerateSummary *summary)
{
    if (o.days < 0 || o.visitsPerDay < 0 || o.openVisits < 0 || o.openVisits > 180)
        return QStringLiteral("days and visits must be 0 or more, open visits at most 180");
    const bool server = house.onServer();
    if (!server && !house.database.isFile())
        return QStringLiteral("unknown database driver %1 in %2").arg(house.database.Driver, house.ini());
    const QString path = house.file();
    if (!server) {
        if (!QDir().mkpath(house.dir))
            return QStringLiteral("%1 cannot be made").arg(house.dir);
        // Refuses an existing file rather than adding to it.
        if (QFileInfo::exists(path))
            return QStringLiteral("%1 exists already; choose a new directory").arg(path);
    }
    house.applyStation();

    // endSecs is the end's time of day in seconds: 20:00 gives 72000.
    const QDateTime end = o.end.isValid() ? o.end : QDateTime(QDate::currentDate(), QTime(20, 0));
    const int endSecs = end.time().msecsSinceStartOfDay() / 1000;
    QElapsedTimer clock;
    clock.start();
    Rng rng(o.randomStart);
    try {
        // On the server the database exists (its owner makes it), must be
        // empty, and is filled in one transaction: all of it or nothing.
        std::optional<Transaction> all;
        if (server) {
            db::connect(house.database, db::OpenMode::Create);
            // Goes on only when every table reports a problem; otherwise it throws before anything
            // has been written.
            if (schema::tableProblems().size() != schema::tableNames().size())
                throw DbError(QStringLiteral("%1 holds tables of Calderis already; nothing was changed")
                                  .arg(house.describe()));
            all.emplace();
        } else {
            db::open(path, db::OpenMode::Create);
        }
        schema::create();
        schema::addStarterRows();
        Bulk bulk;
        // A generator may lose its file to a power cut and be run again: the
        // bulk load runs with a plain rollback journal and no syncs, and the
        // file gets the program's own journal and a sync at the end.
        if (!server) {
            bulk.exec("PRAGMA journal_mode=DELETE");
            bulk.exec("PRAGMA synchronous=OFF");
            // A negative cache size is in KiB: 262144 KiB is 256 MiB.
            bulk.exec("PRAGMA cache_size=-262144");
        }
        // The file commits every ten days; the server's one transaction
        // commits at the end.
        auto begin = [&] {
            if (!server)
                bulk.exec("BEGIN");
        };
        auto commit = [&] {
            if (!server)
                bulk.exec("COMMIT");
        };

        // The statements of the writer are finalized before the connection
        // closes: a connection with live statements cannot close.
        qint64 visitsWritten = 0;
        qint64 linesWritten = 0;
        qint64 rows = 0;
        {
            Writer w(bulk, rng, o);
            begin();
            w.masterData();
            commit();

            const QDate last = end.date();
            // At least one day, even with no history.
            const int days = std::max(1, o.days);  // the last day holds the open visits
            QElapsedTimer lap;
            lap.start();
            qint64 lapRows = w.rows;
            begin();
            for (int d = 0; d < days; ++d) {
                // Dates end at the end's date: with days = 3, the offsets are -2, -1 and 0.
                const QDate date = last.addDays(d - days + 1);
                const bool isLast = d == days - 1;
                // With no days of history the last day holds only the guests in the house.
                w.day(date, d, isLast, endSecs, o.days > 0);
                // A commit every ten days and a progress line every ninety; after the last day, no
                // transaction is reopened until the stock update.
                if ((d + 1) % 10 == 0 || isLast) {
                    commit();
                    if ((d + 1) % 90 == 0 || isLast) {
                        const double s = lap.nsecsElapsed() / 1e9;
                        out << QStringLiteral("  up to %1: %2 visits, %3 rows, %4 rows/s")
                                   .arg(date.toString(Qt::ISODate))
                                   .arg(w.visitsWritten)
                                   .arg(w.rows)
                                   .arg(qint64((w.rows - lapRows) / std::max(s, 1e-6)))
                            << Qt::endl;
                        lap.restart();
                        lapRows = w.rows;
                    }
                    if (!isLast)
                        begin();
                }
            }
            begin();
            w.closeStock();
            commit();
            visitsWritten = w.visitsWritten;
            linesWritten = w.linesWritten;
            rows = w.rows;
        }
        if (server) {
            // The vacuum runs only after the commit, since PostgreSQL refuses VACUUM inside a
            // transaction block.
            all->commit();
            all.reset();
            // A house that has been in use has been vacuumed: its tables have
            // their visibility maps, which index-only reads need.
            bulk.exec("vacuum analyze");
        } else {
            // The file is left with full syncs and WAL journalling once the load is done.
            bulk.exec("PRAGMA synchronous=FULL");
            bulk.exec("PRAGMA journal_mode=WAL");
        }
        db::close();

        const double secs = clock.nsecsElapsed() / 1e9;
        out << QStringLiteral("generated %1: %2 visits, %3 lines (and as many copies), %4 rows in %5 s: %6 rows/s")
                   .arg(house.describe())
                   .arg(visitsWritten)
                   .arg(linesWritten)
                   .arg(rows)
                   .arg(secs, 0, 'f', 1)
                   .arg(qint64(rows / std::max(secs, 1e-6)));
        if (!server)
            out << QStringLiteral(", %1 MB").arg(QFileInfo(path).size() / (1024 * 1024));
        out << Qt::endl;
        if (summary) {
            summary->visits = visitsWritten;
            summary->lines = linesWritten;
            summary->rows = rows;
            summary->seconds = secs;
        }
    } catch (const DbError &e) {
        db::close();
        // Removes the file with its WAL, shared-memory and journal side files, so the same
        // directory can be used again.
        if (!server)
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(path + QLatin1String(suffix));
        return e.text();
    }
    return QString();
}

}  // namespace bench
