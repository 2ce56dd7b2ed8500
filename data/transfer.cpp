/*
 * Copies a whole house between two places and makes backups of the open database. A place is a
 * SQLite file or a PostgreSQL database, so a copy can go file to server, server to file, or the
 * same kind to itself. copy() opens the source read-only in one snapshot and refuses a target that
 * already holds rows. It then creates or upgrades the schema on the shared connection inside one
 * transaction and hands both Sides to copyTables. copyTables streams each table from a Reader into
 * a Writer as Cells holding whole numbers, fen or UTF-8 bytes, and compares counts and sums on
 * both sides; the transaction commits only when every figure agrees. backupTo writes to a ".part"
 * file and renames it only once the backup has succeeded.
 */
#include "data/transfer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "data/clock.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/filemark.h"
#include "data/money.h"
#include "data/query.h"
#include "data/schema.h"

namespace transfer {

// Reads only the [Database] section of tepa.ini in DIR. The file path is filled in for every
// driver but QPSQL, so an unknown driver still gets one; copy() refuses such a place before
// opening anything. A server place keeps an empty file.
Place Place::ofDir(const QString &dir)
{
    Place p;
    p.settings = DatabaseSettings::read(QDir(dir).filePath(QStringLiteral("tepa.ini")));
    if (!p.settings.isServer())
        p.file = QDir(dir).filePath(QStringLiteral("tepa.dll"));
    return p;
}

// For a server this is the same "database NAME on HOST" text that ServerSide::connect puts in
// front of its errors; for a file it is the path.
QString Place::name() const
{
    return isServer() ? QStringLiteral("database %1 on %2").arg(settings.Name, settings.Host) : file;
}

// copy() commits and keeps the target only when this list is empty, and removes a file it created
// when it is not.
QList<Figure> Result::differences() const
{
    QList<Figure> out;
    for (const Figure &f : figures)
        if (!f.equal())
            out << f;
    return out;
}

namespace {

// How a column's values travel: whole numbers, amounts (whole fen on the
// way: the double nearest to the yuan in SQLite's REAL, the exact decimal
// text in PostgreSQL's numeric), or texts (date-times travel as the stored
// text "yyyy-MM-dd hh:mm:ss", days as "yyyy-MM-dd").
enum class Kind { Integer, Money, Text };

// A column as one side's catalogue reports it. matchColumns pairs a source Column with a target
// Column by position, so names may differ in case between the two.
struct Column {
    QString name;  // as the database spells it
    Kind kind = Kind::Text;
    // Set only for an integer column that is the first of the primary key in SQLite, or for an
    // identity column on the server. Reading order and key continuation depend on it.
    bool key = false;  // the row's own key (ID)
};

// One value in transit. Only the member that TYPE selects counts. A Reader reuses the same Row for
// every row, so a Null cell may still hold an earlier row's number or text; the writers look at
// TYPE first.
struct Cell {
    enum Type : quint8 { Null, Number, Bytes } type = Null;
    qint64 number = 0;  // Integer, or Money in fen
    QByteArray text;    // Text, UTF-8
};
using Row = std::vector<Cell>;

// "-12.50" -> -1250 fen; also "12", "12.5", "0.07". Nothing for other text.
std::optional<qint64> fenOf(const char *s, qsizetype n)
{
    // Trace of "-12.5": the sign is taken, whole becomes 12 and digits 2; after the point cents
    // becomes 5 with decimals 1. The result is 1200 + 50, negated to -1250.
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    qint64 whole = 0;
    int digits = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
        // The check runs before each further digit, so a whole part of more than 17 digits reads
        // as nothing.
        if (whole > (std::numeric_limits<qint64>::max() / 1000))
            return std::nullopt;
        whole = whole * 10 + (s[i] - '0');
    }
    qint64 cents = 0;
    int decimals = 0;
    if (i < n && s[i] == '.') {
        for (++i; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++decimals) {
            // Digits after the second decimal must be zero. "12.500" gives 1250, while "12.505" is
            // refused because it is not a whole number of fen.
            if (decimals >= 2) {
                if (s[i] != '0')
                    return std::nullopt;  // a fraction of a fen
                continue;
            }
            cents = cents * 10 + (s[i] - '0');
        }
    }
    // Trailing text such as a space or an exponent ("1e3") stops the scan before N, and is
    // refused. A lone sign or "." has no digits, and is refused too. "12." has whole digits and
    // reads as 1200.
    if (i != n || (digits == 0 && decimals == 0))
        return std::nullopt;
    // A single decimal digit counts tenths: "0.7" gives cents 7, which becomes 70.
    if (decimals == 1)
        cents *= 10;
    const qint64 fen = whole * 100 + cents;
    return negative ? -fen : fen;
}

// Parses base 10 without copying the bytes. Empty text, text with a fraction such as "12.0", and
// numbers outside qint64 all give nothing.
std::optional<qint64> wholeOf(const char *s, qsizetype n)
{
    bool ok = false;
    const qint64 v = QByteArray::fromRawData(s, n).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The exact decimal text of FEN: -1250 -> "-12.50".
QByteArray decimalOf(qint64 fen)
{
    // The magnitude is built as unsigned so that the lowest qint64 has one too. Its negation would
    // not fit in qint64, but -(fen + 1) does, and the +1 happens in quint64.
    QByteArray out;
    const quint64 a = fen < 0 ? quint64(-(fen + 1)) + 1 : quint64(fen);
    if (fen < 0)
        out += '-';
    // Always two decimals. 7 gives "0.07"; -1250 gives a magnitude of 1250, written "-" "12" "."
    // "50".
    out += QByteArray::number(a / 100);
    out += '.';
    const int c = int(a % 100);
    out += char('0' + c / 10);
    out += char('0' + c % 10);
    return out;
}

// Used to show the money figures of the verification in yuan.
QString yuanOf(qint64 fen) { return QString::fromLatin1(decimalOf(fen)); }

// Double quotes make a name an identifier on both engines. On PostgreSQL they also stop case
// folding, which is why the server side lower-cases names before quoting them.
QString quoted(const QString &name) { return u'"' + name + u'"'; }

// The rows of one table as they are read.
class Reader {
public:
    // A Reader is driven by copyTables until next returns false.
    virtual ~Reader() = default;
    // Fills every cell of ROW for the next row; false once the rows are exhausted.
    virtual bool next(Row &row) = 0;
};

// The rows of one table as they are written.
class Writer {
public:
    // Writers may hold rows back, so a table counts as written only after finish.
    virtual ~Writer() = default;
    // ROW has one cell per column that write() was given, in that order.
    virtual void add(const Row &row) = 0;
    virtual void finish() = 0;
};

// One side of a copy on a handle of its own engine.
class Side {
public:
    // The copy and the verification work only through this interface, so the same code serves
    // every pairing of engines.
    virtual ~Side() = default;
    // Chooses the server's column spellings and ANALYZE in copyTables.
    virtual bool server() const = 0;
    // Every row of SQL, every value as text (NULL as a null text).
    virtual QList<QStringList> select(const QString &sql) = 0;
    // Runs SQL for its effect; any rows it returns are dropped.
    virtual void exec(const QString &sql) = 0;
    // The table's columns in their order; empty when there is no such table.
    virtual QList<Column> columns(const QString &table) = 0;
    // COLUMNS of TABLE in key order, each value in the form its column's
    // kind wants (KINDS: the target's kinds, by position).
    virtual std::unique_ptr<Reader> read(const QString &table, const QList<Column> &columns,
                                         const QList<Kind> &kinds) = 0;
    // Columns are written in the order given, which is the order of the matching source columns.
    virtual std::unique_ptr<Writer> write(const QString &table, const QList<Column> &columns) = 0;
    // The highest key the table's key sequence has handed out (0 for none).
    virtual qint64 keyHighWater(const QString &table) = 0;
    // Sets the table's key sequence so that the next key is above both the
    // largest key in the table and HIGHWATER.
    virtual void continueKeys(const QString &table, const Column &key, qint64 highWater) = 0;
    // The table's indexes that no constraint needs, as (name, statement that
    // makes it again).
    virtual QList<QPair<QString, QString>> plainIndexes(const QString &table) = 0;
    // WHAT prefixed with this side's file path or database name, for error texts.
    virtual QString text(const QString &what) const = 0;
    // TABLE as this side's statements name it.
    virtual QString tableName(const QString &table) const = 0;
    // The sum of a money column in whole fen.
    virtual QString fenSum(const QString &column) const = 0;

    // Row count, sum of the keys (0 without KEY) and the sum of each money
    // column in fen, for the verification; KEY and MONEY name this side's
    // columns.
    QList<qint64> figures(const QString &table, const QString &key, const QStringList &money)
    {
        // One statement yields, in order, the row count, the key sum (a literal 0 without a key)
        // and one fen sum per money column. Both sides therefore produce lists of the same length
        // for the same table, and copyTables compares them by position.
        QStringList parts{QStringLiteral("count(*)")};
        parts << (key.isEmpty() ? QStringLiteral("0") : QStringLiteral("coalesce(sum(%1),0)").arg(quoted(key)));
        for (const QString &m : money)
            parts << fenSum(quoted(m));
        // Taking value(0) of a result with no row gives an empty list, which copyTables then shows
        // as "-".
        const QStringList row =
            select(QStringLiteral("select %1 from %2").arg(parts.join(u','), tableName(table))).value(0);
        QList<qint64> out;
        for (const QString &v : row) {
            const QByteArray digits = v.toLatin1();
            // A value that is not a whole number, a null sum among them, becomes the lowest qint64
            // instead of stopping the verification.
            out << wholeOf(digits.constData(), digits.size()).value_or(std::numeric_limits<qint64>::min());
        }
        return out;
    }
};

// ---------------------------------------------------------------- SQLite

class SqliteStatement {
public:
    // Preparation failure throws with SQLite's message and extended code. The destructor does not
    // run then, so m_st needs no further care.
    SqliteStatement(sqlite3 *h, const QString &sql) : m_h(h)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK)
            fail();
    }
    // sqlite3_finalize accepts a null statement, so this is harmless even if nothing was prepared.
    ~SqliteStatement() { sqlite3_finalize(m_st); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    sqlite3_stmt *get() const { return m_st; }
    // Steps once: true for a row, false when done.
    bool step()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    // Reports the handle's most recent error, so it must be called right after the failing call.
    [[noreturn]] void fail() const
    {
        throw DbError(QString::fromUtf8(sqlite3_errmsg(m_h)), sqlite3_extended_errcode(m_h));
    }

private:
    sqlite3 *m_h;
    sqlite3_stmt *m_st = nullptr;
};

// Turns each SQLite row into Cells in the kind the target column wants. A value that does not fit
// that kind stops the copy with the table, column and value named.
class SqliteReader : public Reader {
public:
    // SQL must select exactly the columns whose kinds KINDS lists, in the same order.
    SqliteReader(sqlite3 *h, const QString &sql, const QString &table, QList<Kind> kinds)
        : m_st(h, sql), m_table(table), m_kinds(std::move(kinds))
    {
    }
    bool next(Row &row) override
    {
        if (!m_st.step())
            return false;
        sqlite3_stmt *st = m_st.get();
        // One cell per target kind. matchColumns made the source and target column lists the same
        // length, so this equals the number of selected columns.
        row.resize(size_t(m_kinds.size()));
        for (int i = 0; i < m_kinds.size(); ++i) {
            Cell &c = row[size_t(i)];
            // SQLite keeps each value's own storage class whatever the column declares. The
            // branches below therefore look at the stored type, not only at the target's kind.
            const int type = sqlite3_column_type(st, i);
            if (type == SQLITE_NULL) {
                c.type = Cell::Null;
                continue;
            }
            switch (m_kinds.at(i)) {
            // An integer is taken as is. Anything else goes through its text and is refused unless
            // that text is a whole number, so a REAL like 12.0 is refused.
            case Kind::Integer:
                c.type = Cell::Number;
                if (type == SQLITE_INTEGER) {
                    c.number = sqlite3_column_int64(st, i);
                } else {
                    const auto v = wholeOf(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                           sqlite3_column_bytes(st, i));
                    if (!v)
                        refuse(i, "is not a whole number");
                    c.number = *v;
                }
                break;
            // Stored numbers pass through Money as the program reads them, ending in fen. Text
            // must be a plain decimal amount of whole fen.
            case Kind::Money:
                c.type = Cell::Number;
                if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                    c.number = Money::fromStored(sqlite3_column_double(st, i)).fen();
                } else {
                    const auto v = fenOf(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                         sqlite3_column_bytes(st, i));
                    if (!v)
                        refuse(i, "is not an amount");
                    c.number = *v;
                }
                break;
            // Whatever is stored travels as SQLite's UTF-8 text of it, so a number in a text
            // column arrives as its digits.
            case Kind::Text: {
                c.type = Cell::Bytes;
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                c.text = QByteArray(t, sqlite3_column_bytes(st, i));
                break;
            }
            }
        }
        return true;
    }

private:
    // The number after "row" is the first selected column read as an integer, which is the key
    // when the key comes first.
    [[noreturn]] void refuse(int column, const char *why)
    {
        throw DbError(QStringLiteral("%1: the value \"%2\" of column %3 %4 (row %5)")
                          .arg(m_table,
                               QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st.get(), column))),
                               QString::fromUtf8(sqlite3_column_name(m_st.get(), column)), QLatin1String(why))
                          .arg(sqlite3_column_int64(m_st.get(), 0)));
    }
    SqliteStatement m_st;
    QString m_table;
    QList<Kind> m_kinds;
};

// Inserts one row per add through a single prepared statement, rebinding every column each time.
class SqliteWriter : public Writer {
public:
    // m_money records by position which columns take amounts, so add knows to turn fen back into
    // the stored form.
    SqliteWriter(sqlite3 *h, const QString &sql, const QList<Column> &columns) : m_st(h, sql)
    {
        for (const Column &c : columns)
            m_money << (c.kind == Kind::Money);
    }
    // Bindings are numbered from 1. SQLITE_STATIC is enough because ROW stays alive until the step
    // below has run.
    void add(const Row &row) override
    {
        sqlite3_stmt *st = m_st.get();
        for (int i = 0; i < int(row.size()); ++i) {
            const Cell &c = row[size_t(i)];
            int rc = SQLITE_OK;
            if (c.type == Cell::Null)
                rc = sqlite3_bind_null(st, i + 1);
            else if (c.type == Cell::Bytes)
                rc = sqlite3_bind_text(st, i + 1, c.text.constData(), int(c.text.size()), SQLITE_STATIC);
            else if (m_money.at(i))
                rc = sqlite3_bind_double(st, i + 1, Money::fromFen(c.number).toStored());
            else
                rc = sqlite3_bind_int64(st, i + 1, c.number);
            if (rc != SQLITE_OK)
                m_st.fail();
        }
        // The step writes the row and throws on a constraint failure. The reset lets the same
        // statement take the next row.
        m_st.step();
        sqlite3_reset(st);
    }
    // Every row was written in add already.
    void finish() override {}

private:
    SqliteStatement m_st;
    QList<bool> m_money;
};

// SQLite side of a copy, either on the shared handle (not owned) or on a read-only connection of
// its own from openReading.
class SqliteSide : public Side {
public:
    // A side on a handle that somebody else closes.
    SqliteSide(sqlite3 *h, const QString &path) : m_h(h), m_path(path) {}
    // A connection of its own to PATH that writes nothing (query_only). It
    // opens as a desk does, so that SQLite, closing it as the last
    // connection, takes away the -wal and -shm it made; a file it may not
    // write is read read-only.
    static std::unique_ptr<SqliteSide> openReading(const QString &path)
    {
        // The URI comes from filemark after its VFS is registered, so the connection opens as the
        // program's own connections do.
        filemark::registerVfs();
        const QString uri = filemark::uriFor(QFileInfo(path).absoluteFilePath());
        sqlite3 *h = nullptr;
        int rc = SQLITE_OK;
        // Read-write is tried first and read-only second. Each pass closes the handle of the one
        // before; closing a null handle does nothing. query_only keeps either mode from writing.
        for (const char *mode : {"&mode=rw", "&mode=ro"}) {
            sqlite3_close(h);
            h = nullptr;
            const QByteArray u = (uri + QLatin1String(mode)).toUtf8();
            rc = sqlite3_open_v2(u.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr);
            if (rc == SQLITE_OK) {
                // Waits up to 5 s for a lock held by another connection.
                sqlite3_busy_timeout(h, 5000);
                sqlite3_exec(h, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
                // Reading the schema here makes a locked, damaged or foreign file fail now rather
                // than in the middle of the copy.
                rc = sqlite3_exec(h, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
            }
            if (rc == SQLITE_OK)
                break;
        }
        if (rc != SQLITE_OK) {
            // Without a handle there is only the result code, so its generic text is used.
            const QString why = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
            sqlite3_close(h);
            throw DbError(QStringLiteral("%1: %2").arg(path, why), rc);
        }
        auto side = std::make_unique<SqliteSide>(h, path);
        // Only a side that opened its own connection closes it.
        side->m_own = true;
        return side;
    }
    ~SqliteSide() override
    {
        if (m_own)
            sqlite3_close(m_h);
    }

    bool server() const override { return false; }
    // NULL becomes a null QString, so callers can tell it from empty text.
    QList<QStringList> select(const QString &sql) override
    {
        SqliteStatement st(m_h, sql);
        QList<QStringList> rows;
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
                row << (sqlite3_column_type(st.get(), i) == SQLITE_NULL
                            ? QString()
                            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), i)),
                                                sqlite3_column_bytes(st.get(), i)));
            rows << row;
        }
        return rows;
    }
    void exec(const QString &sql) override
    {
        SqliteStatement st(m_h, sql);
        while (st.step()) {
        }
    }
    // An empty list means there is no such table, which targetState and copy() rely on.
    QList<Column> columns(const QString &table) override
    {
        QList<Column> out;
        SqliteStatement st(m_h, QStringLiteral("select name, upper(type), pk from pragma_table_info(?1)"));
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        while (st.step()) {
            Column c;
            c.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)));
            const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1)));
            // The kind comes from the declared type. INT... means whole numbers, REAL... means
            // amounts, and anything else, including an empty type, means text.
            c.kind = type.startsWith("INT") ? Kind::Integer : type.startsWith("REAL") ? Kind::Money : Kind::Text;
            // pk holds the column's place in the primary key. Only the first key column counts,
            // and only when it is an integer, which makes it SQLite's rowid.
            c.key = sqlite3_column_int(st.get(), 2) == 1 && c.kind == Kind::Integer;
            out << c;
        }
        return out;
    }
    // With a key, rows come in rowid order, which is key order. Without one, every selected column
    // orders them, so the order does not depend on the file's layout.
    std::unique_ptr<Reader> read(const QString &table, const QList<Column> &columns, const QList<Kind> &kinds) override
    {
        QStringList names;
        QString order = QStringLiteral("rowid");
        for (const Column &c : columns)
            names << quoted(c.name);
        if (std::none_of(columns.begin(), columns.end(), [](const Column &c) { return c.key; }))
            order = names.join(u',');
        return std::make_unique<SqliteReader>(
            m_h, QStringLiteral("select %1 from %2 order by %3").arg(names.join(u','), tableName(table), order), table,
            kinds);
    }
    // One "?" per column, in the order of COLUMNS, to match the cells that SqliteWriter binds.
    std::unique_ptr<Writer> write(const QString &table, const QList<Column> &columns) override
    {
        QStringList names, marks;
        for (const Column &c : columns) {
            names << quoted(c.name);
            marks << QStringLiteral("?");
        }
        return std::make_unique<SqliteWriter>(
            m_h,
            QStringLiteral("insert into %1(%2) values(%3)").arg(tableName(table), names.join(u','), marks.join(u',')),
            columns);
    }
    // sqlite_sequence exists only once an AUTOINCREMENT table exists, and reading it before then
    // would fail to prepare. Without it, or without a row for TABLE, the answer is 0.
    qint64 keyHighWater(const QString &table) override
    {
        if (select(QStringLiteral("select count(*) from sqlite_master where name='sqlite_sequence'"))
                .value(0)
                .value(0) == QLatin1String("0"))
            return 0;
        SqliteStatement st(m_h, QStringLiteral("select seq from sqlite_sequence where name=?1"));
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
    }
    // Example: with largest ID 40 and a high water of 55, top is 55, and the next inserted row
    // gets 56.
    void continueKeys(const QString &table, const Column &key, qint64 highWater) override
    {
        // SQLite's AUTOINCREMENT hands out one more than the larger of the
        // table's largest key and its row in sqlite_sequence.
        const qint64 top = std::max(highWater, select(QStringLiteral("select coalesce(max(%1),0) from %2")
                                                          .arg(quoted(key.name), tableName(table)))
                                                   .value(0)
                                                   .value(0)
                                                   .toLongLong());
        // An empty table with no high water needs no row in sqlite_sequence.
        if (top == 0)
            return;
        // Deleting and then inserting sets the row whether it existed or not.
        SqliteStatement del(m_h, QStringLiteral("delete from sqlite_sequence where name=?1"));
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(del.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        del.step();
        SqliteStatement ins(m_h, QStringLiteral("insert into sqlite_sequence(name, seq) values(?1, ?2)"));
        sqlite3_bind_text(ins.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins.get(), 2, top);
        ins.step();
    }
    // Indexes that SQLite makes for PRIMARY KEY and UNIQUE have no sql, so the filter leaves out
    // exactly those. The rest can be dropped and made again from their sql.
    QList<QPair<QString, QString>> plainIndexes(const QString &table) override
    {
        QList<QPair<QString, QString>> out;
        SqliteStatement st(m_h, QStringLiteral("select name, sql from sqlite_master where type='index' "
                                               "and sql is not null and tbl_name=?1 order by name"));
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(st.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        while (st.step())
            out << qMakePair(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0))),
                             QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1))));
        return out;
    }
    QString tableName(const QString &table) const override { return quoted(table); }
    // Example: a stored 12.5 times 100 rounds to 1250. The double of 0.07 times 100 rounds to 7,
    // even if it is a hair below.
    QString fenSum(const QString &column) const override
    {
        // Each stored amount to its nearest fen, as the program reads it.
        return QStringLiteral("coalesce(sum(cast(round(%1*100) as integer)),0)").arg(column);
    }
    QString text(const QString &what) const override { return m_path + QStringLiteral(": ") + what; }

private:
    sqlite3 *m_h;
    QString m_path;
    bool m_own = false;
};

// ------------------------------------------------------------ PostgreSQL

// A result of libpq, cleared on every path.
class PgResult {
public:
    // Owns one PGresult. PQclear accepts null, so an empty result is harmless.
    explicit PgResult(PGresult *r) : m_r(r) {}
    ~PgResult() { PQclear(m_r); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
    PGresult *get() const { return m_r; }

private:
    PGresult *m_r;
};

// PGresult's failure as DbError, with the server's SQLSTATE.
DbError serverError(PGconn *c, PGresult *r)
{
    // Takes the result's message, or the connection's when there is no result or it says nothing.
    // The SQLSTATE goes into the third field and the numeric code stays 0.
    QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return DbError(text, 0, state ? QString::fromLatin1(state) : QString());
}

// On success the caller owns R. On failure R is cleared here before the throw, so callers need not
// clean up.
PGresult *checked(PGconn *c, PGresult *r, ExecStatusType wanted)
{
    if (!r || PQresultStatus(r) != wanted) {
        const DbError e = serverError(c, r);
        PQclear(r);
        throw e;
    }
    return r;
}

// Every row of SQL (with text parameters) as texts.
QList<QStringList> serverSelect(PGconn *c, const QString &sql, const QList<QByteArray> &params = {})
{
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    PgResult r(checked(c,
                       PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                                    nullptr, 0),
                       PGRES_TUPLES_OK));
    QList<QStringList> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        QStringList row;
        for (int j = 0; j < PQnfields(r.get()); ++j)
            row << (PQgetisnull(r.get(), i, j) ? QString() : QString::fromUtf8(PQgetvalue(r.get(), i, j)));
        rows << row;
    }
    return rows;
}

// Streams a table through a server cursor in batches of 20000 rows, converting each value to the
// kind the target wants.
class ServerReader : public Reader {
public:
    // Reads through a cursor of the open transaction, a batch at a time.
    ServerReader(PGconn *c, const QString &sql, const QString &table, QList<Kind> kinds)
        : m_c(c), m_table(table), m_kinds(std::move(kinds))
    {
        // A cursor without HOLD exists only inside a transaction, which copy() opened on the
        // source. The name is fixed, so only one reader per connection can be open at a time.
        PQclear(checked(c, PQexec(c, ("DECLARE calderis_copy NO SCROLL CURSOR FOR " + sql).toUtf8().constData()),
                        PGRES_COMMAND_OK));
    }
    // In a failed transaction the server refuses commands, and after its end the cursor is gone.
    // CLOSE is therefore sent only while a transaction is open and in good standing.
    ~ServerReader() override
    {
        PQclear(m_batch);
        if (PQtransactionStatus(m_c) == PQTRANS_INTRANS)
            PQclear(PQexec(m_c, "CLOSE calderis_copy"));
    }
    bool next(Row &row) override
    {
        // A batch shorter than 20000 rows means the cursor is exhausted, so no further FETCH is
        // sent. Example: 45000 rows come as 20000, 20000 and 5000. Exactly 40000 rows need a
        // third, empty fetch.
        if (!m_batch || m_at >= PQntuples(m_batch)) {
            if (m_done)
                return false;
            PQclear(m_batch);
            m_batch = nullptr;
            m_batch = checked(m_c, PQexec(m_c, "FETCH 20000 FROM calderis_copy"), PGRES_TUPLES_OK);
            m_at = 0;
            if (PQntuples(m_batch) < 20000)
                m_done = true;
            if (PQntuples(m_batch) == 0)
                return false;
        }
        row.resize(size_t(m_kinds.size()));
        for (int i = 0; i < m_kinds.size(); ++i) {
            Cell &c = row[size_t(i)];
            if (PQgetisnull(m_batch, m_at, i)) {
                c.type = Cell::Null;
                continue;
            }
            const char *v = PQgetvalue(m_batch, m_at, i);
            const int n = PQgetlength(m_batch, m_at, i);
            std::optional<qint64> number;
            // Values arrive as server text in UTF-8, the client encoding set by connect. Numerics
            // go through fenOf exactly, so an amount with more than two nonzero decimals is
            // refused.
            switch (m_kinds.at(i)) {
            case Kind::Integer:
                number = wholeOf(v, n);
                break;
            case Kind::Money:
                number = fenOf(v, n);
                break;
            case Kind::Text:
                c.type = Cell::Bytes;
                c.text = QByteArray(v, n);
                continue;
            }
            if (!number)
                throw DbError(QStringLiteral("%1: the value \"%2\" of column %3 is not %4")
                                  .arg(m_table, QString::fromUtf8(v), QString::fromUtf8(PQfname(m_batch, i)),
                                       m_kinds.at(i) == Kind::Money ? QStringLiteral("an amount")
                                                                    : QStringLiteral("a whole number")));
            c.type = Cell::Number;
            c.number = *number;
        }
        ++m_at;
        return true;
    }

private:
    PGconn *m_c;
    QString m_table;
    QList<Kind> m_kinds;
    PGresult *m_batch = nullptr;
    int m_at = 0;
    bool m_done = false;
};

// Rows go in as one prepared statement of many rows, executed again for
// each full batch; every value is sent as text, amounts as their exact
// decimal text.
class ServerWriter : public Writer {
public:
    // Names are lower-cased to match the server's spelling of unquoted names. NULTEXTS points at
    // the owning side's counter.
    ServerWriter(PGconn *c, const QString &table, const QList<Column> &columns, int *nulTexts)
        : m_c(c), m_table(table), m_columns(columns.size()), m_nulTexts(nulTexts)
    {
        for (const Column &col : columns) {
            m_names << quoted(col.name.toLower());
            m_money << (col.kind == Kind::Money);
        }
        // At most 1000 rows per batch and at most about 30000 parameters per statement. 12 columns
        // allow 1000 rows; 40 columns allow 750 rows, or 30000 parameters.
        m_batchRows = std::max(1, std::min(1000, 30000 / std::max(1, m_columns)));
        m_values.reserve(size_t(m_batchRows * m_columns));
        m_null.reserve(size_t(m_batchRows * m_columns));
    }
    // The prepared statement has a fixed name and lives until the session ends. It is dropped here
    // only while the transaction can still take commands, so the next table can prepare it again.
    ~ServerWriter() override
    {
        if (m_prepared && PQtransactionStatus(m_c) == PQTRANS_INTRANS)
            PQclear(PQexec(m_c, "DEALLOCATE calderis_insert"));
    }
    // Values are kept flat, row after row, with m_null running alongside them. flush() turns them
    // into parameter pointers.
    void add(const Row &row) override
    {
        for (int i = 0; i < int(row.size()); ++i) {
            const Cell &c = row[size_t(i)];
            m_null.push_back(c.type == Cell::Null);
            if (c.type == Cell::Null) {
                m_values.emplace_back();
            } else if (c.type == Cell::Bytes) {
                // A server text ends at a NUL, as the program's own
                // statements end it there.
                if (c.text.contains('\0')) {
                    // A libpq text parameter ends at its first NUL anyway. The cut is made here so
                    // that it can be counted and reported by noteNulTexts.
                    ++*m_nulTexts;
                    m_values.push_back(c.text.left(c.text.indexOf('\0')));
                } else {
                    m_values.push_back(c.text);
                }
            } else {
                // Amounts go as exact decimal text ("12.50"), and other numbers as their digits.
                m_values.push_back(m_money.at(i) ? decimalOf(c.number) : QByteArray::number(c.number));
            }
        }
        if (++m_rows == m_batchRows)
            flush();
    }
    void finish() override { flush(); }

private:
    // Placeholders are numbered across rows: two rows of three columns give ($1,$2,$3),($4,$5,$6).
    QByteArray statement(int rows) const
    {
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_names.join(u','));
        int n = 0;
        for (int r = 0; r < rows; ++r) {
            sql += r ? QStringLiteral(",(") : QStringLiteral("(");
            for (int i = 0; i < m_columns; ++i)
                sql += (i ? QStringLiteral(",$") : QStringLiteral("$")) + QString::number(++n);
            sql += u')';
        }
        return sql.toUtf8();
    }
    // A full batch uses the statement prepared on the first full batch and reuses it. The shorter
    // last batch is sent once as its own statement with its own parameter count.
    void flush()
    {
        if (m_rows == 0)
            return;
        std::vector<const char *> params(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i)
            params[i] = m_null[i] ? nullptr : m_values[i].constData();
        const int n = int(params.size());
        PGresult *r = nullptr;
        if (m_rows == m_batchRows) {
            if (!m_prepared) {
                PQclear(checked(m_c, PQprepare(m_c, "calderis_insert", statement(m_rows).constData(), n, nullptr),
                                PGRES_COMMAND_OK));
                m_prepared = true;
            }
            r = PQexecPrepared(m_c, "calderis_insert", n, params.data(), nullptr, nullptr, 0);
        } else {
            r = PQexecParams(m_c, statement(m_rows).constData(), n, nullptr, params.data(), nullptr, nullptr, 0);
        }
        PQclear(checked(m_c, r, PGRES_COMMAND_OK));
        m_values.clear();
        m_null.clear();
        m_rows = 0;
    }

    PGconn *m_c;
    QString m_table;
    int m_columns;
    int *m_nulTexts;
    QStringList m_names;
    QList<bool> m_money;
    int m_batchRows = 1;
    int m_rows = 0;
    bool m_prepared = false;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
};

// PostgreSQL side of a copy, either on the shared connection (not owned) or on a connection of its
// own from connect.
class ServerSide : public Side {
public:
    // A side on a connection that somebody else closes.
    ServerSide(PGconn *c, const QString &name) : m_c(c), m_name(name) {}
    // A connection of its own to the database SETTINGS name.
    static std::unique_ptr<ServerSide> connect(const DatabaseSettings &s)
    {
        // These byte arrays keep the UTF-8 texts alive while the pointer arrays refer to them,
        // until PQconnectdbParams returns.
        const QByteArray host = s.Host.toUtf8(), port = QByteArray::number(s.Port), name = s.Name.toUtf8(),
                         user = s.User.toUtf8(), password = s.Password.toUtf8();
        std::vector<const char *> keys{"host", "port", "dbname", "user", "connect_timeout", "application_name",
                                       "client_encoding"};
        std::vector<const char *> values{host.constData(), port.constData(), name.constData(), user.constData(),
                                         "10", "calderis-copy", "UTF8"};
        // Without a password entry, libpq looks in its usual sources.
        if (!s.Password.isEmpty()) {
            keys.push_back("password");
            values.push_back(password.constData());
        }
        // libpq reads the keyword and value arrays up to a null entry. The last argument of 0
        // makes dbname a plain name rather than a connection string.
        keys.push_back(nullptr);
        values.push_back(nullptr);
        PGconn *c = PQconnectdbParams(keys.data(), values.data(), 0);
        const QString where = QStringLiteral("database %1 on %2").arg(s.Name, s.Host);
        if (PQstatus(c) != CONNECTION_OK) {
            QString why = QString::fromUtf8(PQerrorMessage(c)).trimmed();
            PQfinish(c);
            // libpq's message may contain the password, so it is masked before it reaches any
            // error text.
            if (!s.Password.isEmpty())
                why.replace(s.Password, QStringLiteral("********"));
            throw DbError(QStringLiteral("%1: %2").arg(where, why));
        }
        auto side = std::make_unique<ServerSide>(c, where);
        side->m_own = true;
        // Notices below warning stay quiet. ISO dates make date-times read back as the "yyyy-MM-dd
        // hh:mm:ss" texts the copy carries.
        side->exec(QStringLiteral("set client_min_messages = warning"));
        side->exec(QStringLiteral("set datestyle = 'ISO, YMD'"));
        return side;
    }
    ~ServerSide() override
    {
        if (m_own)
            PQfinish(m_c);
    }

    bool server() const override { return true; }
    QList<QStringList> select(const QString &sql) override { return serverSelect(m_c, sql); }
    // PQexec gives either status depending on the statement. Anything else goes through checked,
    // which throws with the server's message.
    void exec(const QString &sql) override
    {
        PGresult *r = PQexec(m_c, sql.toUtf8().constData());
        if (!r || (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK))
            checked(m_c, r, PGRES_COMMAND_OK);
        PQclear(r);
    }
    // Only the current schema is searched, with the table name lower-cased, as the server stores
    // unquoted names.
    QList<Column> columns(const QString &table) override
    {
        QList<Column> out;
        const auto rows = serverSelect(m_c,
                                       QStringLiteral("select column_name, data_type, is_identity from "
                                                      "information_schema.columns where table_schema=current_schema() "
                                                      "and table_name=lower($1) order by ordinal_position"),
                                       {table.toUtf8()});
        for (const QStringList &r : rows) {
            Column c;
            c.name = r.at(0);
            const QString type = r.at(1);
            // bigint, integer and smallint mean whole numbers and numeric means amounts. Every
            // other type, double precision included, travels as text.
            c.kind = (type == QLatin1String("bigint") || type == QLatin1String("integer") ||
                      type == QLatin1String("smallint"))
                         ? Kind::Integer
                     : type == QLatin1String("numeric") ? Kind::Money
                                                        : Kind::Text;
            c.key = r.at(2) == QLatin1String("YES");
            out << c;
        }
        return out;
    }
    // Rows are ordered by the identity column when there is one, else by every column, as on the
    // SQLite side.
    std::unique_ptr<Reader> read(const QString &table, const QList<Column> &columns, const QList<Kind> &kinds) override
    {
        QStringList names;
        QString order;
        for (const Column &c : columns) {
            names << quoted(c.name);
            if (c.key)
                order = quoted(c.name);
        }
        if (order.isEmpty())
            order = names.join(u',');
        return std::make_unique<ServerReader>(
            m_c, QStringLiteral("select %1 from %2 order by %3").arg(names.join(u','), tableName(table), order),
            table, kinds);
    }
    std::unique_ptr<Writer> write(const QString &table, const QList<Column> &columns) override
    {
        // Every writer of this side adds to the same NUL counter, so the note covers the whole
        // copy.
        return std::make_unique<ServerWriter>(m_c, tableName(table), columns, &m_nulTexts);
    }
    // is_called false means last_value has not been handed out yet. A fresh sequence shows
    // 1/false, which gives 0.
    qint64 keyHighWater(const QString &table) override
    {
        const QString sequence = sequenceOf(table);
        if (sequence.isEmpty())
            return 0;
        const QStringList r = select(QStringLiteral("select last_value, is_called from %1").arg(sequence)).value(0);
        const qint64 last = r.value(0).toLongLong();
        return r.value(1) == QLatin1String("t") ? last : last - 1;
    }
    // setval with false makes the next key exactly the value set. Example: max ID 40 and a high
    // water of 55 set 56, so the next key is 56, the same as SQLite's.
    void continueKeys(const QString &table, const Column &key, qint64 highWater) override
    {
        const QString sequence = sequenceOf(table);
        if (sequence.isEmpty())
            return;
        serverSelect(m_c,
                     QStringLiteral("select setval($1::regclass, greatest(coalesce(max(%1),0), $2::bigint) + 1, false) "
                                    "from %2")
                         .arg(quoted(key.name), tableName(table)),
                     {sequence.toUtf8(), QByteArray::number(highWater)});
    }
    // Indexes that back a primary-key or unique constraint are left out: dropping them would drop
    // the constraint. pg_get_indexdef gives the CREATE INDEX statement that makes each again.
    QList<QPair<QString, QString>> plainIndexes(const QString &table) override
    {
        QList<QPair<QString, QString>> out;
        const auto rows = serverSelect(
            m_c,
            QStringLiteral("select c.relname, pg_get_indexdef(i.indexrelid) from pg_index i "
                           "join pg_class c on c.oid=i.indexrelid join pg_class t on t.oid=i.indrelid "
                           "where t.relname=lower($1) and t.relnamespace=current_schema()::regnamespace "
                           "and not exists (select 1 from pg_constraint k where k.conindid=i.indexrelid) "
                           "order by c.relname"),
            {table.toUtf8()});
        for (const QStringList &r : rows)
            out << qMakePair(r.at(0), r.at(1));
        return out;
    }
    QString tableName(const QString &table) const override { return quoted(table.toLower()); }
    // numeric times 100 is exact, so two-decimal amounts reach bigint without rounding.
    QString fenSum(const QString &column) const override
    {
        return QStringLiteral("coalesce(sum(%1*100),0)::bigint").arg(column);
    }
    QString text(const QString &what) const override { return m_name + QStringLiteral(": ") + what; }
    int nulTexts() const { return m_nulTexts; }

private:
    // The sequence behind the table's identity column, or an empty text when the table has none.
    QString sequenceOf(const QString &table)
    {
        const QStringList r =
            serverSelect(m_c,
                         QStringLiteral("select pg_get_serial_sequence(quote_ident(lower($1)), a.attname) "
                                        "from pg_attribute a where a.attrelid=quote_ident(lower($1))::regclass "
                                        "and a.attidentity<>'' and not a.attisdropped"),
                         {table.toUtf8()})
                .value(0);
        return r.value(0);
    }

    PGconn *m_c;
    QString m_name;
    bool m_own = false;
    int m_nulTexts = 0;
};

// ------------------------------------------------------------------ copy

// What the target holds of the program's tables before the copy.
enum class TargetState { Empty, EmptyTables };

// A target that holds rows in any of the program's tables is refused. A target with none of the
// tables is Empty. One with some of them must hold exactly the tables of one version; this list,
// in the current version's order, must equal that version's list.
TargetState targetState(Side &target, const QString &name)
{
    QStringList present, withRows;
    for (const QString &t : schema::tableNames()) {
        if (target.columns(t).isEmpty())
            continue;
        present << t;
        if (!target.select(QStringLiteral("select 1 from %1 limit 1").arg(target.tableName(t)))
                 .isEmpty())
            withRows << t;
    }
    if (!withRows.isEmpty())
        throw DbError(QStringLiteral("%1 holds a house already (rows in %2); nothing was written. "
                                     "Copy into a new, empty database.")
                          .arg(name, withRows.join(QStringLiteral(", "))));
    if (present.isEmpty())
        return TargetState::Empty;
    // An empty house of an older version is brought up to date before the copy.
    bool whole = false;
    for (int v = 1; v <= schema::currentVersion(); ++v)
        whole = whole || present == schema::tableNames(v);
    if (!whole)
        throw DbError(QStringLiteral("%1 holds some of the program's tables (%2) but not all; nothing was written. "
                                     "Copy into a new, empty database.")
                          .arg(name, present.join(QStringLiteral(", "))));
    return TargetState::EmptyTables;
}

// The source's columns for each of the target's, by name regardless of
// case; refuses a source column the target has no place for.
QList<Column> matchColumns(const QString &table, const QList<Column> &source, const QList<Column> &target,
                           QList<Column> *targetColumns, QStringList *notes)
{
    QList<Column> from;
    for (const Column &s : source) {
        const auto t = std::find_if(target.begin(), target.end(),
                                    [&](const Column &c) { return c.name.compare(s.name, Qt::CaseInsensitive) == 0; });
        if (t == target.end())
            throw DbError(QStringLiteral("the target has no column %1.%2 for the source's values; nothing was written")
                              .arg(table, s.name));
        from << s;
        *targetColumns << *t;
    }
    for (const Column &t : target)
        if (std::none_of(source.begin(), source.end(),
                         [&](const Column &c) { return c.name.compare(t.name, Qt::CaseInsensitive) == 0; }))
            *notes << QStringLiteral("%1.%2 is not in the source and keeps its default").arg(table, t.name);
    return from;
}

// Measures elapsed seconds from construction, for the timings in Result.
class Stopwatch {
public:
    Stopwatch() { m_t.start(); }
    double seconds() const { return double(m_t.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer m_t;
};

// The copy once both sides are open and the target's transaction runs.
// The tables in ABSENT are not in the source (an older house) and stay as
// the target's schema made them, empty.
void copyTables(Side &source, Side &target, Result &result, const Progress &progress, const QStringList &absent)
{
    // All plans are made before any row moves, so a column the target lacks refuses the copy
    // before anything is written.
    struct Plan {
        QString table;
        QList<Column> from, to;
    };
    QList<Plan> plans;
    for (const QString &t : schema::tableNames()) {
        if (absent.contains(t)) {
            result.notes << QStringLiteral("%1 is not in the source (an older version) and stays empty").arg(t);
            continue;
        }
        Plan p{t, {}, {}};
        p.from = matchColumns(t, source.columns(t), target.columns(t), &p.to, &result.notes);
        plans << p;
    }

    const Stopwatch all;
    for (const Plan &p : plans) {
        const Stopwatch one;
        // The indexes are built once over the whole table rather than
        // grown row by row.
        const QList<QPair<QString, QString>> indexes = target.plainIndexes(p.table);
        // Constraint indexes stay, so keys are still checked as rows arrive.
        for (const auto &ix : indexes)
            target.exec(QStringLiteral("drop index %1").arg(quoted(ix.first)));
        QList<Kind> kinds;
        for (const Column &c : p.to)
            kinds << c.kind;
        // The reader is given the target's kinds, so conversion to the target's form happens while
        // reading.
        std::unique_ptr<Reader> reader = source.read(p.table, p.from, kinds);
        std::unique_ptr<Writer> writer = target.write(p.table, p.to);
        Row row;
        qint64 rows = 0;
        try {
            while (reader->next(row)) {
                writer->add(row);
                // Reports every 100000 rows with false, then once more with true when the table is
                // done.
                if (++rows % 100000 == 0 && progress)
                    progress(p.table, rows, false);
            }
            writer->finish();
            for (const auto &ix : indexes)
                target.exec(ix.second);
        } catch (const DbError &e) {
            // The table name is put in front, keeping the code and SQLSTATE for the caller.
            throw DbError(QStringLiteral("%1: %2").arg(p.table, e.text()), e.code(), e.state());
        }
        // Ending the reader and writer here closes the server cursor and deallocates the insert
        // statement. Both have fixed names, which must be free before the next table's reader and
        // writer use them.
        reader.reset();
        writer.reset();
        const auto key = std::find_if(p.to.begin(), p.to.end(), [](const Column &c) { return c.key; });
        // Keys continue from the source's high water, so keys the source handed out and later
        // deleted are not handed out again.
        if (key != p.to.end())
            target.continueKeys(p.table, *key, source.keyHighWater(p.table));
        result.tables << TableCopied{p.table, rows, one.seconds()};
        result.rows += rows;
        if (progress)
            progress(p.table, rows, true);
    }
    // The server's planner gets the new tables' statistics at once.
    if (target.server()) {
        QStringList tables;
        for (const Plan &p : plans)
            tables << target.tableName(p.table);
        // One ANALYZE covers every copied table.
        target.exec(QStringLiteral("analyze ") + tables.join(QStringLiteral(", ")));
    }
    result.copySeconds = all.seconds();

    // Every table's figures on both sides, each side reading its own
    // snapshot: the source's from the start, the target's own writes.
    const Stopwatch verifying;
    for (const Plan &p : plans) {
        QString sourceKey, targetKey;
        QStringList sourceMoney, targetMoney, labels{QStringLiteral("rows"), QString()};
        // Labels stay in step with Side::figures: index 0 is the row count, 1 the key sum (left
        // empty without a key), and 2 on are the money columns in column order.
        for (int i = 0; i < p.to.size(); ++i) {
            // Named as SQLite spells them when one side is a file.
            const QString shown = source.server() ? p.to.at(i).name : p.from.at(i).name;
            if (p.to.at(i).key) {
                sourceKey = p.from.at(i).name;
                targetKey = p.to.at(i).name;
                labels[1] = QStringLiteral("sum(%1)").arg(shown);
            } else if (p.to.at(i).kind == Kind::Money) {
                sourceMoney << p.from.at(i).name;
                targetMoney << p.to.at(i).name;
                labels << QStringLiteral("sum(%1)").arg(shown);
            }
        }
        // rows, the sum of the keys, one sum per money column (in fen)
        const QList<qint64> s = source.figures(p.table, sourceKey, sourceMoney);
        const QList<qint64> t = target.figures(p.table, targetKey, targetMoney);
        for (int i = 0; i < labels.size(); ++i) {
            if (labels.at(i).isEmpty())
                continue;  // no key
            // Entries from 2 on are fen and are shown in yuan. A figure missing from a side's list
            // shows as "-".
            const auto shown = [&](const QList<qint64> &v) {
                if (i >= v.size())
                    return QStringLiteral("-");
                return i >= 2 ? yuanOf(v.at(i)) : QString::number(v.at(i));
            };
            result.figures << Figure{p.table, labels.at(i), shown(s), shown(t)};
        }
    }
    result.verifySeconds = verifying.seconds();
}

// The rows a text-cut note counts, for the server side.
void noteNulTexts(Side &target, Result &result)
{
    if (auto *server = dynamic_cast<ServerSide *>(&target); server && server->nulTexts() > 0)
        result.notes << QStringLiteral("%1 texts held a NUL character and end there on the server (a server text "
                                       "cannot hold one)")
                            .arg(server->nulTexts());
}

}  // namespace

Result copy(const Place &from, const Place &to, const Progress &progress)
{
    // Unknown drivers are refused before the shared connection is closed.
    for (const Place *p : {&from, &to})
        if (!p->settings.isServer() && !p->settings.isFile())
            throw DbError(QStringLiteral("unknown database driver %1").arg(p->settings.Driver));
    // The target becomes the shared connection below, so whatever the program had open is closed
    // first.
    db::close();

    // The source: a connection that reads, in one snapshot.
    std::unique_ptr<Side> source;
    if (from.isServer()) {
        auto s = ServerSide::connect(from.settings);
        // Repeatable read gives the copy and the verification one snapshot of the source.
        s->exec(QStringLiteral("begin isolation level repeatable read read only"));
        source = std::move(s);
    } else {
        // Only a plain or marked SQLite file is opened as a source. Each other header has its own
        // refusal.
        switch (filemark::inspect(from.file)) {
        case filemark::Header::Missing: throw DbError(QStringLiteral("%1 is missing").arg(from.file));
        case filemark::Header::Unreadable: throw DbError(QStringLiteral("%1 cannot be read").arg(from.file));
        case filemark::Header::Foreign: throw DbError(QStringLiteral("%1 is not a database").arg(from.file));
        case filemark::Header::Truncated: throw DbError(QStringLiteral("%1 is truncated").arg(from.file));
        case filemark::Header::Plain:
        case filemark::Header::Marked: break;
        }
        source = SqliteSide::openReading(from.file);
        // A deferred BEGIN takes its snapshot at the first read, so this select fixes the snapshot
        // before any table is read.
        source->exec(QStringLiteral("begin"));
        source->select(QStringLiteral("select count(*) from sqlite_master"));
    }
    // An older house lacks the tables a later version added; every house
    // has those of the first release.
    QStringList absent;
    // A table missing from the source is accepted only if a later version added it. A missing
    // first-release table means the source is not a house at all.
    for (const QString &t : schema::tableNames()) {
        if (!source->columns(t).isEmpty())
            continue;
        if (schema::tableNames(1).contains(t))
            throw DbError(source->text(QStringLiteral("no table %1: not a house of this program").arg(t)));
        absent << t;
    }

    // The target: checked before anything is written, then the shared
    // connection.
    bool created = false;
    if (to.isServer()) {
        // The server target is connected on the shared connection in Create mode, and targetState
        // is checked inside the transaction.
        db::connect(to.settings, db::OpenMode::Create);
    } else {
        // Same absolute path, so the copy would read and write one file.
        if (!from.isServer() && QFileInfo(from.file).absoluteFilePath() == QFileInfo(to.file).absoluteFilePath())
            throw DbError(QStringLiteral("%1 is the source itself; nothing was written").arg(to.file));
        // A missing file is created later, but only into an existing directory. An existing file
        // must be plain or marked. It is then judged on a read-only connection, so nothing is
        // written if it is refused.
        const filemark::Header header = filemark::inspect(to.file);
        if (header == filemark::Header::Missing) {
            if (!QFileInfo(QFileInfo(to.file).absolutePath()).isDir())
                throw DbError(QStringLiteral("%1 is not a directory").arg(QFileInfo(to.file).absolutePath()));
            created = true;
        } else if (header != filemark::Header::Marked && header != filemark::Header::Plain) {
            throw DbError(QStringLiteral("%1 exists and is not a house of this program; nothing was written").arg(to.file));
        } else {
            // Judged on a connection that writes nothing.
            auto look = SqliteSide::openReading(to.file);
            // Unlike an empty server database, an existing file without any of the program's
            // tables is refused.
            if (targetState(*look, to.file) == TargetState::Empty)
                throw DbError(QStringLiteral("%1 exists and is not a house of this program; nothing was written")
                                  .arg(to.file));
        }
        db::open(to.file, created ? db::OpenMode::Create : db::OpenMode::Existing);
    }

    Result result;
    // Closes the shared connection, then deletes the file and its side files, but only when this
    // call created them. An existing file or a server is left alone.
    const auto removeCreated = [&] {
        db::close();
        if (created)
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(to.file + QLatin1String(suffix));
    };
    try {
        // Both sides are on the shared handle here and are not owned, so db::close stays the one
        // place that closes it.
        std::unique_ptr<Side> target;
        if (to.isServer())
            target = std::make_unique<ServerSide>(db::serverHandle(), to.name());
        else
            target = std::make_unique<SqliteSide>(db::handle(), to.file);
        QString cacheSize;
        if (!to.isServer()) {
            // A new file takes the copy through a rollback journal, which
            // holds nothing for pages the file never had, instead of
            // writing every page twice through the -wal.
            if (created)
                execSql(QStringLiteral("PRAGMA journal_mode=DELETE"));
            // The old cache size is kept and put back after the copy. A negative cache_size counts
            // KiB, so -131072 means 128 MiB.
            cacheSize = target->select(QStringLiteral("PRAGMA cache_size")).value(0).value(0);
            execSql(QStringLiteral("PRAGMA cache_size=-131072"));
        }
        {
            // Schema creation, rows and key continuation all happen in this one transaction.
            // commit() is reached only when every figure agrees.
            Transaction all;
            if (to.isServer()) {
                // set local lasts only for this transaction. It gives the index rebuilds their
                // memory.
                execSql(QStringLiteral("set local maintenance_work_mem = '128MB'"));
                // Two copies into one database at the same moment: the
                // second waits here and then finds the first one's rows.
                execSql(QStringLiteral("select pg_advisory_xact_lock(hashtext('calderis copy'))"));
            }
            // Checked again on the shared connection after the lock. A target that another copy
            // has just filled therefore now has rows and is refused.
            if (targetState(*target, to.name()) == TargetState::Empty) {
                schema::create();
            } else {
                // A target holding one version's empty tables is brought to the current version,
                // then checked against what the program makes.
                schema::upgrade();
                if (const QStringList problems = schema::problems(); !problems.isEmpty())
                    throw DbError(QStringLiteral("%1 holds the program's tables, but not as the program makes them; "
                                                 "nothing was written:\n%2")
                                      .arg(to.name(), problems.join(u'\n')));
            }
            copyTables(*source, *target, result, progress, absent);
            noteNulTexts(*target, result);
            if (result.differences().isEmpty())
                all.commit();
        }
        // These run after the transaction block has ended.
        if (!to.isServer()) {
            execSql(QStringLiteral("PRAGMA cache_size=") + cacheSize);
            if (created)
                execSql(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
    } catch (...) {
        // The source is closed first, then a created target is removed, and the error passes on
        // unchanged.
        source.reset();
        removeCreated();
        throw;
    }
    source.reset();
    // Figures that disagree are not an error. The Result goes back with them, and a file this call
    // created is removed.
    if (!result.differences().isEmpty())
        removeCreated();
    // The shared connection is closed in every ending, so the caller must open a database again
    // afterwards.
    db::close();
    return result;
}

// ---------------------------------------------------------------- backups

QString timedBackupName(const QString &folder, const QString &suffix)
{
    // The name is tepa-STAMP followed by SUFFIX. If that exists, -2, -3 and so on go between STAMP
    // and SUFFIX until a free name is found.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QDir dir(folder);
    QString name = dir.filePath(QStringLiteral("tepa-%1%2").arg(stamp, suffix));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = dir.filePath(QStringLiteral("tepa-%1-%2%3").arg(stamp).arg(n).arg(suffix));
    return name;
}

namespace {

// OK is true only for a normal exit with code 0. OUT and ERR are the trimmed outputs.
struct Ran {
    bool ok = false;
    QString out;
    QString err;
};

// Waits without a time limit. An empty ENV leaves the child this process's environment.
Ran run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Ran r;
    // A program that does not start reports only QProcess's reason.
    if (!p.waitForStarted(-1)) {
        r.err = p.errorString();
        return r;
    }
    p.waitForFinished(-1);
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    // A crash with nothing on stderr still leaves a reason.
    if (p.exitStatus() != QProcess::NormalExit && r.err.isEmpty())
        r.err = p.errorString();
    return r;
}

// The pg_dump to use for a server of major version MAJOR.
QString pgDumpFor(int major)
{
    // CALDERIS_PG_DUMP wins. Next comes the per-version install path, then pg_dump on PATH; an
    // empty text means none was found.
    const QString named = qEnvironmentVariable("CALDERIS_PG_DUMP");
    if (!named.isEmpty())
        return named;
    const QString own = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(major);
    if (QFileInfo(own).isExecutable())
        return own;
    return QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
}

// "pg_dump (PostgreSQL) 15.18 (Debian ...)" -> 15; 0 when unknown.
int majorOf(const QString &versionText)
{
    // The number after the closing parenthesis is read: "(PostgreSQL) 15.18" gives 15, and
    // "(PostgreSQL) 9.6.24" gives 906.
    static const QRegularExpression re(QStringLiteral("\\)\\s+(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = re.match(versionText);
    if (!m.hasMatch())
        return 0;
    const int first = m.captured(1).toInt();
    // Before 10 the major version had two parts: 9.6.
    return first >= 10 ? first : first * 100 + m.captured(2).toInt();
}

// The inverse of majorOf's two-part form: 906 gives "9.6" and 15 gives "15".
QString majorText(int major) { return major >= 10 ? QString::number(major) : QStringLiteral("%1.%2").arg(major / 100).arg(major % 100); }

QString backupServer(PGconn *c, const QString &file, QString *note)
{
    // PQserverVersion 150004 gives 15 and 90624 gives 906, the same form majorOf produces for
    // pg_dump.
    const int serverVersion = PQserverVersion(c);
    const int serverMajor = serverVersion >= 100000 ? serverVersion / 10000 : serverVersion / 100;
    const QString dump = pgDumpFor(serverMajor);
    if (dump.isEmpty())
        return QStringLiteral("pg_dump is not installed (Debian: apt-get install postgresql-client-%1)")
            .arg(majorText(serverMajor));
    const Ran version = run(dump, {QStringLiteral("--version")});
    const int dumpMajor = majorOf(version.out);
    if (!version.ok || dumpMajor == 0)
        return QStringLiteral("%1 does not say its version: %2").arg(dump, version.err.isEmpty() ? version.out : version.err);
    // An older pg_dump is refused. A newer one may run, and the note tells which pg_restore can
    // read its output.
    if (dumpMajor < serverMajor)
        return QStringLiteral("%1 is of PostgreSQL %2 and cannot back up the server, which runs PostgreSQL %3: "
                              "install postgresql-client-%3, or name its pg_dump in CALDERIS_PG_DUMP")
            .arg(dump, majorText(dumpMajor), majorText(serverMajor));
    if (dumpMajor > serverMajor && note)
        *note = QStringLiteral("%1 is of PostgreSQL %2 and the server runs PostgreSQL %3: restore this backup with "
                               "pg_restore %2 or newer")
                    .arg(dump, majorText(dumpMajor), majorText(serverMajor));

    // The connection's coordinates and password reach pg_dump through its
    // environment alone, never its command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), QString::fromUtf8(PQhost(c)));
    env.insert(QStringLiteral("PGPORT"), QString::fromUtf8(PQport(c)));
    env.insert(QStringLiteral("PGDATABASE"), QString::fromUtf8(PQdb(c)));
    env.insert(QStringLiteral("PGUSER"), QString::fromUtf8(PQuser(c)));
    const QString password = QString::fromUtf8(PQpass(c) ? PQpass(c) : "");
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("calderis-backup"));
    // pg_dump writes to FILE.part, and a leftover from an earlier run is removed first. FILE
    // appears only after the dump has been read back.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    // Every failure after this point removes the partial file and masks the password in the
    // message.
    const auto clean = [&](QString why) {
        QFile::remove(part);
        if (!password.isEmpty())
            why.replace(password, QStringLiteral("********"));
        return why;
    };
    // --no-password keeps pg_dump from asking, since it has no terminal. Locks wait at most 60 s.
    const Ran dumped = run(dump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                  QStringLiteral("--lock-wait-timeout=60000"), QStringLiteral("--file=") + part},
                           env);
    if (!dumped.ok)
        return clean(QStringLiteral("pg_dump failed: %1").arg(dumped.err));
    // The backup reads back as a whole before it counts.
    QString restore = QFileInfo(dump).absoluteDir().filePath(QStringLiteral("pg_restore"));
    // pg_restore is taken from beside pg_dump first. When none is found, the read-back check is
    // skipped.
    if (!QFileInfo(restore).isExecutable())
        restore = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
    if (!restore.isEmpty()) {
        const Ran listed = run(restore, {QStringLiteral("--list"), part});
        if (!listed.ok)
            return clean(QStringLiteral("the backup does not read back: %1").arg(listed.err));
    }
    // An empty text is success.
    if (!QFile::rename(part, file))
        return clean(QStringLiteral("cannot rename %1 to %2").arg(part, file));
    return QString();
}

}  // namespace

// Backs up whatever the shared connection has open. Returns an empty text on success, or the
// reason for failure.
QString backupTo(const QString &file, QString *note)
{
    // An existing file is never overwritten.
    if (QFileInfo::exists(file))
        return QStringLiteral("%1 exists already").arg(file);
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return QStringLiteral("%1 is not a directory").arg(QFileInfo(file).absolutePath());
    if (dialect::onServer()) {
        PGconn *c = db::serverHandle();
        if (!c)
            return QStringLiteral("no database is open");
        return backupServer(c, file, note);
    }
    sqlite3 *h = db::handle();
    if (!h)
        return QStringLiteral("no database is open");
    const QString part = file + QStringLiteral(".part");
    // filemark writes the copy to FILE.part. On success it is renamed to FILE; otherwise the part
    // file and its journal are removed.
    QString error = filemark::backupTo(h, part);
    if (error.isEmpty() && !QFile::rename(part, file))
        error = QStringLiteral("cannot rename %1 to %2").arg(part, file);
    if (!error.isEmpty())
        for (const char *suffix : {"", "-journal"})
            QFile::remove(part + QLatin1String(suffix));
    return error;
}

}  // namespace transfer
