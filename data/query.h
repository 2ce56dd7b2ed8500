#pragma once
// The one way the program talks to the database: a short-lived statement on
// the shared connection, its named parameters (":p1", ":p", ":P3", matched
// regardless of case), execution, fields read by name regardless of case.
// Every failure throws DbError with the database's text; the statement is
// finished on every path.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/dberror.h"
#include "data/money.h"
#include "data/section.h"

class Query {
public:
    explicit Query(const QString &sql);
    // The same on CONNECTION instead of the shared one (on PostgreSQL: the
    // connection that long lists read from).
    Query(const QString &sql, const QSqlDatabase &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Date-times bind as "yyyy-mm-dd hh:mm:ss", dates as "yyyy-mm-dd",
    // Money as the double nearest to its yuan (SQLite's REAL columns) or
    // its exact decimal text (PostgreSQL's numeric), a Section as 0 or 1.
    // Values read back the same on either engine: date-times and dates as
    // those texts, amounts through money() to the fen.
    Query &bind(const QString &name, const QVariant &value);
    Query &bind(const QString &name, Money value);
    Query &bind(const QString &name, Section value);
    Query &exec();
    bool next();
    // exec() and move to the first row; false when there is none.
    bool first();

    QVariant value(const QString &field) const;
    QVariant at(int column) const;
    QString text(const QString &field) const;      // NULL -> ""
    double number(const QString &field) const;     // NULL -> 0
    Money money(const QString &field) const;       // to the nearest fen; NULL -> 0
    qint64 integer(const QString &field) const;    // NULL -> 0
    bool isNull(const QString &field) const;

    // PostgreSQL: the statement with its bound values written in, as exec()
    // sends it. Throws DbError when a parameter has no value.
    QString serverText() const;

    int rowsAffected() const;
    qint64 lastInsertId() const;

    // The statement with each placeholder as "?", its parameter names in
    // order and, when OFFSETS is given, where each "?" stands; exposed for
    // tests of the placeholder parsing.
    static QString positional(const QString &sql, QStringList *names, QList<qsizetype> *offsets = nullptr);

private:
    friend class Transaction;
    // Transaction's BEGIN, ROLLBACK and ROLLBACK TO: they run also while the
    // engine refuses the operation's other statements.
    static void control(const QString &sql);
    int column(const QString &field) const;

    QSqlQuery m_q;
    QString m_sql;
    QString m_text;              // PostgreSQL: the statement with "?" placeholders
    QList<qsizetype> m_offsets;  // PostgreSQL: where each "?" stands in m_text
    bool m_control = false;
    bool m_shared = false;  // on the shared connection
    // The value bound to the I-th placeholder; throws DbError when none was.
    const QVariant &boundValue(int i) const;
    QStringList m_names;  // lower-case, in order of appearance
    QHash<QString, QVariant> m_values;
    mutable QHash<QString, int> m_columns;  // lower-case field name -> index, made once per result
    bool m_execd = false;
};

// Runs one statement that returns no rows; a convenience for fixed SQL.
void execSql(const QString &sql);

// All of an operation lands or none of it. Nested transactions become
// savepoints of the outer one. Destroying an uncommitted transaction rolls
// it back. When a failure makes the engine roll back the whole transaction
// itself (a full disk, an I/O error), every later statement of the
// operation is refused with that failure, so nothing of it can commit on
// its own.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    static int depth();
    // A transaction of ours is open but the engine has ended it.
    static bool lost();

private:
    QString m_savepoint;  // empty for the outermost level
    bool m_done = false;
};

// Runs F under a savepoint: a database failure inside it is undone and
// swallowed, the surrounding transaction goes on. Returns whether F
// succeeded. A failure that ended the whole transaction is not swallowed:
// it leaves here and fails the operation.
template <class F>
bool ignoringFailure(F f)
{
    Transaction sp;
    try {
        f();
        sp.commit();
        return true;
    } catch (const DbError &) {
        if (Transaction::lost())
            throw;
        return false;
    }
}
