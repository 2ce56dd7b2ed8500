#include "data/query.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include "data/database.h"
#include "data/format.h"

namespace {

QString errorText(const QSqlError &e)
{
    const QString t = e.databaseText();
    return t.isEmpty() ? e.text() : t;
}

DbError dbError(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return DbError(errorText(e), ok ? code : 0);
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
            return v.value<Money>().toStored();
        if (v.metaType() == QMetaType::fromType<Section>())
            return sexCode(v.value<Section>());
        return v;
    }
}

int g_depth = 0;
int g_savepoints = 0;
// Whether the engine took up our outermost BEGIN (a connection whose
// authorizer ignores transaction statements never does).
bool g_began = false;
// The failure after which the engine ended the transaction by itself.
QString g_lostText;
int g_lostCode = 0;

// Whether the engine still holds a transaction (true when there is no
// connection to ask).
bool engineInTransaction()
{
    sqlite3 *h = db::handle();
    return !h || sqlite3_get_autocommit(h) == 0;
}

// A statement of an operation whose transaction the engine has rolled back
// would run on its own and commit at once: it is refused with the failure
// that ended the transaction.
void refuseWhenLost()
{
    if (Transaction::lost())
        throw DbError(g_lostText.isEmpty() ? QStringLiteral("the transaction was rolled back by the database")
                                           : g_lostText,
                      g_lostCode);
}

// A failed statement; remembers it when it ended the transaction.
DbError failed(const QSqlError &e)
{
    DbError error = dbError(e);
    if (Transaction::lost()) {
        g_lostText = error.text();
        g_lostCode = error.code();
    }
    return error;
}

}  // namespace

QString Query::positional(const QString &sql, QStringList *names)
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
        const bool identStart = i + 1 < sql.size() &&
                                (sql.at(i + 1).isLetterOrNumber() || sql.at(i + 1) == u'_');
        const bool afterIdent = i > 0 && (sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == u'_');
        if (c == u':' && identStart && !afterIdent) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toLower());
            out += u'?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

Query::Query(const QString &sql)
    : m_q(db::connection()), m_sql(sql)
{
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

Query &Query::bind(const QString &name, Money value) { return bind(name, QVariant(value.toStored())); }
Query &Query::bind(const QString &name, Section value) { return bind(name, QVariant(sexCode(value))); }

Query &Query::exec()
{
    for (int i = 0; i < m_names.size(); ++i) {
        const auto it = m_values.constFind(m_names.at(i));
        if (it == m_values.constEnd())
            throw DbError(QStringLiteral("parameter :%1 has no value in: %2").arg(m_names.at(i), m_sql));
        m_q.bindValue(i, *it);
    }
    m_columns.clear();
    refuseWhenLost();
    if (!m_q.exec())
        throw failed(m_q.lastError());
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

QVariant Query::value(const QString &field) const { return m_q.value(column(field)); }
QVariant Query::at(int column) const { return m_q.value(column); }
QString Query::text(const QString &field) const { return value(field).toString(); }
double Query::number(const QString &field) const { return value(field).toDouble(); }
Money Query::money(const QString &field) const { return Money::fromStored(value(field).toDouble()); }
qint64 Query::integer(const QString &field) const { return value(field).toLongLong(); }
bool Query::isNull(const QString &field) const { return m_q.isNull(column(field)); }
int Query::rowsAffected() const { return m_q.numRowsAffected(); }
qint64 Query::lastInsertId() const { return m_q.lastInsertId().toLongLong(); }

void execSql(const QString &sql) { Query(sql).exec(); }

Transaction::Transaction()
{
    if (g_depth == 0) {
        execSql(QStringLiteral("BEGIN IMMEDIATE"));
        g_began = engineInTransaction();
        g_lostText.clear();
        g_lostCode = 0;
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
            execSql(QStringLiteral("ROLLBACK"));
        } else {
            execSql(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            execSql(QStringLiteral("RELEASE ") + m_savepoint);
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
