#pragma once
// Report lists that read their rows as the view scrolls to them. The source
// stays open and rows are read in chunks, so a month of a busy house shows
// at once; release() finishes it early (before anything writes), fetchAll()
// reads the rest. The model keeps the rows as read; the texts of a row are
// made when the view asks for them.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

#include "data/query.h"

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

    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && hasPending(); }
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
        m_rows.append(chunk);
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
};

// A list over the rows of a statement, or of several one after the other.
template <class Row>
class StatementModel : public ChunkedModel<Row> {
public:
    using ChunkedModel<Row>::ChunkedModel;

    void release() override
    {
        m_query.reset();
        m_waiting.clear();
    }
    bool hasPending() const override { return m_query || !m_waiting.empty(); }

protected:
    // Starts QUERY (bound, not executed) in place of the current rows and
    // reads its first chunk.
    void run(std::unique_ptr<Query> query)
    {
        std::vector<std::unique_ptr<Query>> one;
        one.push_back(std::move(query));
        run(std::move(one));
    }
    // The same for the rows of QUERIES one after the other; each statement
    // runs when the one before it has given its last row.
    void run(std::vector<std::unique_ptr<Query>> queries)
    {
        this->clear();
        for (auto &q : queries)
            m_waiting.push_back(std::move(q));
        this->fetchMore(QModelIndex());
    }
    // Adds the rows of QUERY after those of the statements given so far.
    void append(std::unique_ptr<Query> query) { m_waiting.push_back(std::move(query)); }

    virtual Row read(const Query &q) const = 0;

    bool readRow(Row *out) override
    {
        for (;;) {
            if (!m_query) {
                if (m_waiting.empty())
                    return false;
                m_query = std::move(m_waiting.front());
                m_waiting.pop_front();
                m_query->exec();
            }
            if (m_query->next()) {
                *out = read(*m_query);
                return true;
            }
            m_query.reset();
        }
    }

private:
    std::unique_ptr<Query> m_query;                 // being read
    std::deque<std::unique_ptr<Query>> m_waiting;   // to read after it
};
