#include "data/query.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "data/database.h"
#include "data/dialect.h"
#include "data/format.h"

namespace {

QString errorText(const QSqlError &e)
{
    const QString t = e.databaseText();
    return t.isEmpty() ? e.text() : t;
}

DbError dbError(const QSqlError &e)
{
    // PostgreSQL names its failures by SQLSTATE ("23505", "25P02"),
    // SQLite by a number.
    if (dialect::onServer()) {
        // A statement the lost connection could not carry has no SQLSTATE
        // of its own: it is named a connection failure.
        QString state = e.nativeErrorCode();
        if (state.isEmpty() && db::serverConnectionLost())
            state = QStringLiteral("08006");
        return DbError(errorText(e), 0, state);
    }
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return DbError(errorText(e), ok ? code : 0);
}

// Money as SQLite's REAL columns take it (the double nearest to its yuan),
// or as PostgreSQL's numeric(12,2) takes it: the exact decimal text.
QVariant storedMoney(Money m)
{
    if (dialect::onServer())
        return m.toString();
    return m.toStored();
}

QVariant storable(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return fmt::stamp(v.toDateTime());
    case QMetaType::QDate:
        return fmt::day(v.toDate());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        if (v.metaType() == QMetaType::fromType<Money>())
            return storedMoney(v.value<Money>());
        if (v.metaType() == QMetaType::fromType<Section>())
            return sexCode(v.value<Section>());
        return v;
    }
}

// A value as read, in the form SQLite gives it: PostgreSQL's timestamp and
// date columns arrive as QDateTime and QDate and are read as the stored
// texts "yyyy-mm-dd hh:mm:ss" and "yyyy-mm-dd".
QVariant asRead(const QVariant &v)
{
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return fmt::stamp(v.toDateTime());
    case QMetaType::QDate:
        return fmt::day(v.toDate());
    default:
        return v;
    }
}

// A bound value written into a PostgreSQL statement: NULL, or a quoted
// literal whose type the server infers from where it stands, as it would
// for a parameter ('12' compares with a text column and with an integer
// one). The connection runs with standard_conforming_strings on, so a quote
// doubled is the only escape.
QString literal(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::QString:
        text = v.toString();
        if (text.isNull())
            return QStringLiteral("NULL");
        break;
    default:
        text = v.toString();
    }
    // PostgreSQL's texts cannot hold a NUL: a text ends at its first one,
    // as it does in the program's entry fields.
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
        text.truncate(nul);
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

int g_depth = 0;
int g_savepoints = 0;
// Whether the engine took up our outermost BEGIN (a connection whose
// authorizer ignores transaction statements never does).
bool g_began = false;
// The failure after which the engine ended the transaction by itself.
QString g_lostText;
int g_lostCode = 0;
QString g_lostState;

// Whether the engine still holds a transaction (true when there is no
// connection to ask).
bool engineInTransaction()
{
    if (dialect::onServer()) {
        PGconn *c = db::serverHandle();
        if (!c)
            return true;
        const PGTransactionStatusType t = PQtransactionStatus(c);
        return t == PQTRANS_ACTIVE || t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
    }
    sqlite3 *h = db::handle();
    return !h || sqlite3_get_autocommit(h) == 0;
}

// PostgreSQL ends no transaction by itself when a statement fails; it
// refuses every later statement until a ROLLBACK or a ROLLBACK TO. The
// statement that failed is what the refusals report.
bool engineRefusesUntilRollback()
{
    if (!dialect::onServer())
        return false;
    PGconn *c = db::serverHandle();
    return c && PQtransactionStatus(c) == PQTRANS_INERROR;
}

// A statement of an operation whose transaction the engine has rolled back
// would run on its own and commit at once: it is refused with the failure
// that ended the transaction.
void refuseWhenLost()
{
    if (Transaction::lost() || (g_depth > 0 && engineRefusesUntilRollback()))
        throw DbError(g_lostText.isEmpty() ? QStringLiteral("the transaction was rolled back by the database")
                                           : g_lostText,
                      g_lostCode, g_lostState);
}

// A failed statement; remembers it when it ended the transaction, or (on
// PostgreSQL) when the transaction refuses everything after it.
DbError failed(const QSqlError &e)
{
    DbError error = dbError(e);
    if (Transaction::lost() || engineRefusesUntilRollback()) {
        g_lostText = error.text();
        g_lostCode = error.code();
        g_lostState = error.state();
    }
    return error;
}

// Whether TEXT may be sent again after its connection was lost: it reads,
// or it begins a transaction.
bool mayRepeat(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *word : {"select", "begin", "start transaction"})
        if (t.startsWith(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

QString Query::positional(const QString &sql, QStringList *names, QList<qsizetype> *offsets)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        // PostgreSQL's cast "x::date" is no placeholder.
        if (c == u':' && i + 1 < sql.size() && sql.at(i + 1) == u':') {
            out += QStringLiteral("::");
            ++i;
            continue;
        }
        const bool identStart = i + 1 < sql.size() &&
                                (sql.at(i + 1).isLetterOrNumber() || sql.at(i + 1) == u'_');
        const bool afterIdent = i > 0 && (sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == u'_');
        if (c == u':' && identStart && !afterIdent) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toLower());
            if (offsets)
                offsets->append(out.size());
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

Query::Query(const QString &sql) : Query(sql, db::connection()) { m_shared = true; }

Query::Query(const QString &sql, const QSqlDatabase &connection)
    : m_q(connection), m_sql(sql)
{
    if (dialect::onServer()) {
        // PostgreSQL gets the statement with its values written in (one
        // round trip; PREPARE would take three and cannot take DDL). A
        // forward-only query there streams its rows and is cut off by the
        // next statement on the connection, so the rows are read whole.
        m_text = positional(dialect::withoutIndexHints(sql), &m_names, &m_offsets);
        return;
    }
    m_q.setForwardOnly(true);
    const QString text = positional(sql, &m_names);
    if (!m_q.prepare(text))
        throw failed(m_q.lastError());
}

Query::~Query() { m_q.finish(); }

Query &Query::bind(const QString &name, const QVariant &value)
{
    QString key = name.toLower();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    m_values.insert(key, storable(value));
    return *this;
}

Query &Query::bind(const QString &name, Money value) { return bind(name, storedMoney(value)); }
Query &Query::bind(const QString &name, Section value) { return bind(name, QVariant(sexCode(value))); }

const QVariant &Query::boundValue(int i) const
{
    const auto it = m_values.constFind(m_names.at(i));
    if (it == m_values.constEnd())
        throw DbError(QStringLiteral("parameter :%1 has no value in: %2").arg(m_names.at(i), m_sql));
    return *it;
}

QString Query::serverText() const
{
    QString text;
    text.reserve(m_text.size() + 16 * m_names.size());
    qsizetype from = 0;
    for (int i = 0; i < m_names.size(); ++i) {
        text += QStringView(m_text).mid(from, m_offsets.at(i) - from);
        text += literal(boundValue(i));
        from = m_offsets.at(i) + 1;
    }
    text += QStringView(m_text).mid(from);
    return text;
}

Query &Query::exec()
{
    QString text;
    if (dialect::onServer()) {
        text = serverText();
    } else {
        for (int i = 0; i < m_names.size(); ++i)
            m_q.bindValue(i, boundValue(i));
    }
    m_columns.clear();
    if (!m_control)
        refuseWhenLost();
    if (dialect::onServer()) {
        // A connection the server dropped (a restart, a network cut) is
        // made again between two operations, and what cannot have changed
        // anything is sent again on it: a statement that only reads, or an
        // operation's BEGIN.
        if (!m_q.exec(text)) {
            const QSqlError e = m_q.lastError();
            const bool again = m_shared && g_depth == 0 && mayRepeat(text) && db::reconnectIfLost();
            if (!again || !m_q.exec(text))
                throw failed(again ? m_q.lastError() : e);
        }
    } else if (!m_q.exec()) {
        throw failed(m_q.lastError());
    }
    m_execd = true;
    return *this;
}

bool Query::next()
{
    if (!m_execd)
        exec();
    const bool ok = m_q.next();
    if (!ok && m_q.lastError().isValid())
        throw failed(m_q.lastError());
    return ok;
}

bool Query::first()
{
    if (!m_execd)
        exec();
    return next();
}

int Query::column(const QString &field) const
{
    if (m_columns.isEmpty()) {
        const QSqlRecord rec = m_q.record();
        for (int i = rec.count() - 1; i >= 0; --i)  // the first of equal names wins
            m_columns.insert(rec.fieldName(i).toLower(), i);
    }
    const auto it = m_columns.constFind(field.toLower());
    if (it == m_columns.constEnd())
        throw DbError(QStringLiteral("no field %1 in: %2").arg(field, m_sql));
    return *it;
}

QVariant Query::value(const QString &field) const { return asRead(m_q.value(column(field))); }
QVariant Query::at(int column) const { return asRead(m_q.value(column)); }
// A NULL number of PostgreSQL's would read "0".
QString Query::text(const QString &field) const { return isNull(field) ? QString() : value(field).toString(); }
double Query::number(const QString &field) const { return value(field).toDouble(); }
Money Query::money(const QString &field) const { return Money::fromStored(value(field).toDouble()); }
qint64 Query::integer(const QString &field) const { return value(field).toLongLong(); }
bool Query::isNull(const QString &field) const { return m_q.isNull(column(field)); }
int Query::rowsAffected() const { return m_q.numRowsAffected(); }
qint64 Query::lastInsertId() const { return m_q.lastInsertId().toLongLong(); }

void execSql(const QString &sql) { Query(sql).exec(); }

void Query::control(const QString &sql)
{
    Query q(sql);
    q.m_control = true;
    q.exec();
}

Transaction::Transaction()
{
    if (g_depth == 0) {
        Query::control(dialect::begin());
        g_began = engineInTransaction();
        g_lostText.clear();
        g_lostCode = 0;
        g_lostState.clear();
    } else {
        m_savepoint = QStringLiteral("sp%1").arg(++g_savepoints);
        execSql(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++g_depth;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    const bool lost = Transaction::lost();
    --g_depth;
    if (lost)
        return;  // the engine has rolled back already; nothing is left to undo
    try {
        if (m_savepoint.isEmpty()) {
            Query::control(QStringLiteral("ROLLBACK"));
        } else {
            Query::control(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            Query::control(QStringLiteral("RELEASE ") + m_savepoint);
        }
    } catch (const DbError &) {
        // A rollback that fails leaves nothing more to do here.
    }
}

void Transaction::commit()
{
    if (m_savepoint.isEmpty())
        execSql(QStringLiteral("COMMIT"));
    else
        execSql(QStringLiteral("RELEASE ") + m_savepoint);
    m_done = true;
    --g_depth;
}

int Transaction::depth() { return g_depth; }

bool Transaction::lost() { return g_depth > 0 && g_began && !engineInTransaction(); }
