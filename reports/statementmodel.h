#pragma once
// Report lists that read their rows as the view scrolls to them. The source
// stays open and rows are read in chunks, so a month of a busy house shows
// at once; release() finishes it early (before anything writes), fetchAll()
// reads the rest. The model keeps the rows as read; the texts of a row are
// made when the view asks for them.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include <sqlite3.h>

#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"

// A statement that reads a long list straight from SQLite on the shared
// connection: fields as stored, texts as their UTF-8 bytes. Reading a month
// of lines through the query helper turns every field of every row into a
// QVariant first, which costs more than the statement itself; a list keeps
// what it needs and makes texts when they are shown. Named parameters are
// bound by name; a failure throws DbError with the engine's text. Only for
// statements that read.
class RowStatement {
public:
    explicit RowStatement(const QString &sql)
    {
        // On the server the query helper carries the statement; the fields
        // are read from its row.
        if (dialect::onServer()) {
            m_server = std::make_unique<Query>(sql);
            m_serverRerun = true;  // the first row opens the cursor
            return;
        }
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db::handle(), text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~RowStatement()
    {
        closeCursor();
        sqlite3_finalize(m_stmt);
    }
    RowStatement(const RowStatement &) = delete;
    RowStatement &operator=(const RowStatement &) = delete;

    RowStatement &bind(const char *name, qint64 value)
    {
        if (m_server) {
            m_server->bind(QLatin1String(name), value);
            return *this;
        }
        return check(sqlite3_bind_int64(m_stmt, index(name), value));
    }
    RowStatement &bind(const char *name, const QString &value)
    {
        if (m_server) {
            m_server->bind(QLatin1String(name), value);
            return *this;
        }
        const QByteArray text = value.toUtf8();
        return check(sqlite3_bind_text(m_stmt, index(name), text.constData(), int(text.size()), SQLITE_TRANSIENT));
    }
    // Runs the statement from its first row again, with the values bound
    // by the time the first row is read: values may still be bound after
    // exec(), as SQLite takes them until its first step.
    RowStatement &exec()
    {
        if (m_server)
            m_serverRerun = true;
        else
            sqlite3_reset(m_stmt);
        return *this;
    }
    // The next row; false after the last one.
    bool next()
    {
        if (m_server) {
            m_texts.clear();
            if (m_serverRerun) {
                m_serverRerun = false;
                openCursor();
            }
            while (m_fetch) {
                if (m_fetch->next()) {
                    ++m_chunkRows;
                    return true;
                }
                if (m_chunkRows < m_chunk) {
                    closeCursor();
                    return false;
                }
                m_chunk = std::min(m_chunk * 8, kLargestChunk);
                fetchChunk();
            }
            return false;
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }

    bool isNull(int column) const
    {
        return m_server ? m_fetch->at(column).isNull() : sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
    }
    qint64 integer(int column) const
    {
        return m_server ? m_fetch->at(column).toLongLong() : sqlite3_column_int64(m_stmt, column);
    }
    double real(int column) const
    {
        return m_server ? m_fetch->at(column).toDouble() : sqlite3_column_double(m_stmt, column);
    }
    // The text of the field, valid until the next row.
    QByteArrayView utf8(int column) const
    {
        if (m_server) {
            if (m_texts.size() <= size_t(column))
                m_texts.resize(size_t(column) + 1);
            m_texts[size_t(column)] = m_fetch->at(column).toString().toUtf8();
            return QByteArrayView(m_texts[size_t(column)]);
        }
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QByteArrayView(p, sqlite3_column_bytes(m_stmt, column));
    }
    QString text(int column) const
    {
        return m_server ? m_fetch->at(column).toString() : QString::fromUtf8(utf8(column));
    }

private:
    // On the server a list reads through a cursor on the reader connection,
    // a chunk at a time, so that its first screen does not wait for the
    // whole result: the first chunk fills a screen, later ones grow. The
    // open cursors share one read-only transaction on that connection,
    // which ends when the last of them is closed; each reads the house as
    // it was when it was opened (READ COMMITTED gives each its own
    // snapshot).
    static constexpr int kFirstChunk = 256;
    static constexpr int kLargestChunk = 16384;
    struct Cursors {
        int open = 0;
        int made = 0;
        int generation = 0;  // a failed transaction ends every cursor in it
        int epoch = -1;      // the reader connection they are open on
    };
    static Cursors &cursors()
    {
        static Cursors c;
        return c;
    }
    void openCursor()
    {
        closeCursor();
        const QString text = m_server->serverText();
        const QSqlDatabase reader = db::reader();
        Cursors &c = cursors();
        if (c.epoch != db::readerEpoch()) {
            // A new reader connection: nothing is open on it.
            c.open = 0;
            ++c.generation;
            c.epoch = db::readerEpoch();
        }
        try {
            if (c.open == 0)
                Query(QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY"), reader).exec();
            ++c.open;
            m_generation = c.generation;
            m_cursor = QStringLiteral("calderis_list_%1").arg(++c.made);
            Query(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(m_cursor) + text, reader).exec();
            m_chunk = kFirstChunk;
            fetchChunk();
        } catch (const DbError &) {
            abandonCursors();
            throw;
        }
    }
    void fetchChunk()
    {
        m_chunkRows = 0;
        m_fetch = std::make_unique<Query>(QStringLiteral("FETCH %1 FROM %2").arg(m_chunk).arg(m_cursor), db::reader());
        try {
            m_fetch->exec();
        } catch (const DbError &) {
            abandonCursors();
            throw;
        }
    }
    void closeCursor()
    {
        m_fetch.reset();
        if (m_cursor.isEmpty())
            return;
        Cursors &c = cursors();
        // A cursor whose connection was closed went with it.
        if (m_generation == c.generation && c.epoch == db::readerEpoch()) {
            try {
                const QSqlDatabase reader = db::reader();
                Query(QStringLiteral("CLOSE ") + m_cursor, reader).exec();
                if (--c.open == 0)
                    Query(QStringLiteral("COMMIT"), reader).exec();
            } catch (const DbError &) {
                abandonCursors();
            }
        }
        m_cursor.clear();
    }
    // After a failure on the reader: its transaction is rolled back with
    // every cursor in it; the lists that still hold one end at their next
    // chunk.
    void abandonCursors()
    {
        m_fetch.reset();
        m_cursor.clear();
        Cursors &c = cursors();
        c.open = 0;
        ++c.generation;
        try {
            Query(QStringLiteral("ROLLBACK"), db::reader()).exec();
        } catch (const DbError &) {
        }
    }

    int index(const char *name) const
    {
        const int i = sqlite3_bind_parameter_index(m_stmt, name);
        if (i == 0)
            throw DbError(QStringLiteral("no parameter %1 in: %2")
                              .arg(QLatin1String(name), QString::fromUtf8(sqlite3_sql(m_stmt))));
        return i;
    }
    RowStatement &check(int rc)
    {
        if (rc != SQLITE_OK)
            fail();
        return *this;
    }
    [[noreturn]] void fail() const
    {
        sqlite3 *h = db::handle();
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)), sqlite3_extended_errcode(h));
    }

    sqlite3_stmt *m_stmt = nullptr;
    std::unique_ptr<Query> m_server;          // on PostgreSQL: the statement and its values
    bool m_serverRerun = false;               // on PostgreSQL: exec() waits for the first row
    std::unique_ptr<Query> m_fetch;           // on PostgreSQL: the chunk being read
    QString m_cursor;                         // on PostgreSQL: the open cursor, empty when none
    int m_generation = 0;
    int m_chunk = kFirstChunk;
    int m_chunkRows = 0;
    mutable std::vector<QByteArray> m_texts;  // the server row's texts, as UTF-8
};

// Texts that repeat down a long list (plates, items, names), made once and
// shared by the rows that show them.
class TextCache {
public:
    QString text(QByteArrayView utf8)
    {
        Slot &s = m_slots[qHash(utf8) % m_slots.size()];
        if (!s.used || QByteArrayView(s.key) != utf8) {
            s.key = utf8.toByteArray();
            s.value = QString::fromUtf8(utf8);
            s.used = true;
        }
        return s.value;
    }

private:
    struct Slot {
        QByteArray key;
        QString value;
        bool used = false;
    };
    std::array<Slot, 512> m_slots;
};

// A list over rows that a source gives one at a time.
template <class Row>
class ChunkedModel : public QAbstractTableModel {
public:
    // The first chunk fills a screen at once; later ones are larger so that
    // scrolling through a month does not stop every few pages.
    static constexpr int kChunk = 256;
    static constexpr int kMoreChunk = 2048;

    explicit ChunkedModel(const QStringList &headers, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_headers(headers)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
            return m_headers.at(section);
        return QVariant();
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return QVariant();
        return cell(m_rows.at(index.row()), index.column(), role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemNeverHasChildren;
    }

    // A tree view asks for more rows every time it lays out its items, and
    // so reads the whole list a chunk at a time, laying out all the rows
    // again after each. A window whose list should read only when it is
    // scrolled to its end turns that off and calls fetchMore() itself.
    void setViewsMayFetch(bool on) { m_viewsMayFetch = on; }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        return !parent.isValid() && m_viewsMayFetch && hasPending();
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid() || !hasPending())
            return;
        const int size = m_rows.isEmpty() ? kChunk : kMoreChunk;
        QList<Row> chunk;
        chunk.reserve(size);
        try {
            Row r;
            while (chunk.size() < size && readRow(&r))
                chunk.append(r);
        } catch (...) {
            release();
            throw;
        }
        if (chunk.isEmpty())
            return;
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + chunk.size() - 1));
        m_rows.append(std::move(chunk));
        endInsertRows();
    }

    void fetchAll()
    {
        while (hasPending())
            fetchMore(QModelIndex());
    }
    // Finishes the source; the rows read so far stay.
    virtual void release() = 0;
    virtual bool hasPending() const = 0;
    void clear()
    {
        beginResetModel();
        release();
        m_rows.clear();
        endResetModel();
    }

    const Row &row(int i) const { return m_rows.at(i); }

protected:
    // The next row of the source into *OUT; false (and the source finished)
    // after the last one.
    virtual bool readRow(Row *out) = 0;
    virtual QVariant cell(const Row &row, int column, int role) const = 0;

private:
    QStringList m_headers;
    QList<Row> m_rows;
    bool m_viewsMayFetch = true;
};

// Statements whose rows are read one after the other: each runs when the
// one before it has given its last row. STATEMENT is Query or RowStatement.
template <class Statement>
class StatementQueue {
public:
    void clear()
    {
        m_query.reset();
        m_waiting.clear();
    }
    bool hasPending() const { return m_query || !m_waiting.empty(); }
    // Adds the rows of QUERY (bound, not executed) after those given so far.
    void push(std::unique_ptr<Statement> query) { m_waiting.push_back(std::move(query)); }
    // The statement that stands on the next row; nullptr after the last row
    // of the last statement (each is finished once it is through).
    Statement *next()
    {
        for (;;) {
            if (!m_query) {
                if (m_waiting.empty())
                    return nullptr;
                m_query = std::move(m_waiting.front());
                m_waiting.pop_front();
                m_query->exec();
            }
            if (m_query->next())
                return m_query.get();
            m_query.reset();
        }
    }

private:
    std::unique_ptr<Statement> m_query;                 // being read
    std::deque<std::unique_ptr<Statement>> m_waiting;   // to read after it
};

// A list over the rows of a statement, or of several one after the other;
// STATEMENT is Query or RowStatement.
template <class Row, class Statement = Query>
class StatementModel : public ChunkedModel<Row> {
public:
    using ChunkedModel<Row>::ChunkedModel;

    void release() override { m_queue.clear(); }
    bool hasPending() const override { return m_queue.hasPending(); }

protected:
    // Starts QUERY (bound, not executed) in place of the current rows and
    // reads its first chunk.
    void run(std::unique_ptr<Statement> query)
    {
        this->clear();
        m_queue.push(std::move(query));
        this->fetchMore(QModelIndex());
    }

    virtual Row read(const Statement &q) const = 0;

    bool readRow(Row *out) override
    {
        const Statement *q = m_queue.next();
        if (!q)
            return false;
        *out = read(*q);
        return true;
    }

private:
    StatementQueue<Statement> m_queue;
};
