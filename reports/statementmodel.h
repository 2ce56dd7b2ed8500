#pragma once
// A report list over the rows of one statement. The statement stays open
// and rows are read in chunks as the view scrolls to them, so a month of a
// busy house shows at once; release() finishes it early (before anything
// writes), fetchAll() reads the rest.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <memory>

#include "data/query.h"

template <class Row>
class StatementModel : public QAbstractTableModel {
public:
    // The first chunk fills a screen at once; later ones are larger so that
    // scrolling through a month does not stop every few pages.
    static constexpr int kChunk = 256;
    static constexpr int kMoreChunk = 2048;

    explicit StatementModel(const QStringList &headers, QObject *parent = nullptr)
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
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
            return m_headers.at(section);
        return QVariant();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return QVariant();
        return cell(m_rows.at(index.row()), index.column(), role);
    }

    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_query; }
    void fetchMore(const QModelIndex &parent) override
    {
        if (parent.isValid() || !m_query)
            return;
        const int size = m_rows.isEmpty() ? kChunk : kMoreChunk;
        QList<Row> chunk;
        chunk.reserve(size);
        bool more = true;
        try {
            while (chunk.size() < size && (more = m_query->next()))
                chunk.append(read(*m_query));
        } catch (...) {
            m_query.reset();
            throw;
        }
        if (!more)
            m_query.reset();
        if (chunk.isEmpty())
            return;
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + chunk.size() - 1));
        m_rows.append(chunk);
        endInsertRows();
    }

    void fetchAll()
    {
        while (m_query)
            fetchMore(QModelIndex());
    }
    // Finishes the statement; the rows read so far stay.
    void release() { m_query.reset(); }
    void clear()
    {
        beginResetModel();
        m_query.reset();
        m_rows.clear();
        endResetModel();
    }

    const Row &row(int i) const { return m_rows.at(i); }
    bool hasPending() const { return bool(m_query); }

protected:
    // Starts QUERY (bound, not executed) in place of the current rows and
    // reads its first chunk.
    void run(std::unique_ptr<Query> query)
    {
        beginResetModel();
        m_query.reset();
        m_rows.clear();
        endResetModel();
        query->exec();
        m_query = std::move(query);
        fetchMore(QModelIndex());
    }

    virtual Row read(const Query &q) const = 0;
    virtual QVariant cell(const Row &row, int column, int role) const = 0;

private:
    QStringList m_headers;
    QList<Row> m_rows;
    std::unique_ptr<Query> m_query;
};
