/*
 * Feeds the consumption line list from a ConsumptionReader that the model owns. load() opens the
 * reader for a period, readRow() takes one line from it, and cell() turns a line into display
 * text, a text colour or the stored section code. Once release() resets the reader, readRow() and
 * hasPending() both report false.
 */
#include "reports/consumptionmodel.h"

#include <QColor>

ConsumptionModel::ConsumptionModel(QObject *parent) : ChunkedModel<ConsumptionLine>(ConsumptionCaptions(), parent) {}

void ConsumptionModel::load(const QDateTime &start, const QDateTime &end, const std::function<void()> &firstScreen)
{
    clear();
    m_reader = std::make_unique<ConsumptionReader>(start, end);
    fetchMore(QModelIndex());
    if (firstScreen)
        firstScreen();
    // m_reader is tested again because release() resets it. When addStrays() reports true, the
    // rows read so far are thrown away. The same reader is held across clear() so that reading
    // starts again from an empty list.
    if (m_reader && m_reader->addStrays()) {
        // They come first: the list starts again with them.
        auto reader = std::move(m_reader);
        clear();
        m_reader = std::move(reader);
        fetchMore(QModelIndex());
    } else if (rowCount() < kChunk) {
        fetchMore(QModelIndex());
    }
}

QColor ConsumptionModel::colourOf(std::optional<Section> section, bool onAccount)
{
    // A missing section is unequal to both values, so the result is an invalid QColor. cell() then
    // returns an empty QVariant, and the view keeps its own text colour.
    if (section == Section::Women)
        return onAccount ? QColor(255, 255, 0) : QColor(255, 0, 0);
    if (section == Section::Men)
        return onAccount ? QColor(0, 255, 255) : QColor(0, 255, 0);
    return QColor();
}

void ConsumptionModel::release() { m_reader.reset(); }

bool ConsumptionModel::hasPending() const { return m_reader && m_reader->hasPending(); }

bool ConsumptionModel::readRow(ConsumptionLine *out) { return m_reader && m_reader->next(out); }

QVariant ConsumptionModel::cell(const ConsumptionLine &r, int column, int role) const
{
    if (role == Qt::ForegroundRole) {
        const QColor c = colourOf(r.section, r.onAccount);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    // The text is empty when the row has no section.
    if (role == SexRole)
        return r.section ? QString::number(sexCode(*r.section)) : QString();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case ColId: return QString::number(r.id);
    case ColPlate: return r.plate;
    case ColAmount: return QStringLiteral("￥") + r.amount.toString();
    case ColItem: return r.item;
    case ColTime: return r.time;
    case ColOnAccount: return r.onAccount ? QStringLiteral("是") : QStringLiteral("否");
    case ColName: return r.name;
    case ColJsno: return r.jsno;
    case ColKeyid: return QString::number(r.keyid);
    default: return QVariant();
    }
}
