#include "reports/consumptionmodel.h"

#include <QColor>

ConsumptionModel::ConsumptionModel(QObject *parent)
    : StatementModel<ConsumptionLine, RowStatement>({QStringLiteral("编号"), QStringLiteral("号码牌"), QStringLiteral("金额"),
                                       QStringLiteral("项目"), QStringLiteral("时间"), QStringLiteral("是否挂账"),
                                       QStringLiteral("技师姓名"), QStringLiteral("技师编号"),
                                       QStringLiteral("流水账号")},
                                      parent)
{
}

void ConsumptionModel::load(const QDateTime &start, const QDateTime &end, const std::function<void()> &firstScreen)
{
    const VisitKeys keys = ConsumptionVisitRange(start, end);
    run(ConsumptionLinesQuery(start, end, keys));
    if (firstScreen)
        firstScreen();
    const ConsumptionStrays strays = FindConsumptionStrays(start, end, keys);
    if (strays.below) {
        // They come first: the list starts again with them.
        std::vector<std::unique_ptr<RowStatement>> parts;
        parts.push_back(ConsumptionLinesQuery(start, end, keys, ConsumptionPart::Below));
        parts.push_back(ConsumptionLinesQuery(start, end, keys, ConsumptionPart::Range));
        if (strays.above)
            parts.push_back(ConsumptionLinesQuery(start, end, keys, ConsumptionPart::Above));
        run(std::move(parts));
    } else if (strays.above) {
        append(ConsumptionLinesQuery(start, end, keys, ConsumptionPart::Above));
        if (rowCount() < kChunk)
            fetchMore(QModelIndex());
    }
}

QColor ConsumptionModel::colourOf(std::optional<Section> section, bool onAccount)
{
    if (section == Section::Women)
        return onAccount ? QColor(255, 255, 0) : QColor(255, 0, 0);
    if (section == Section::Men)
        return onAccount ? QColor(0, 255, 255) : QColor(0, 255, 0);
    return QColor();
}

ConsumptionLine ConsumptionModel::read(const RowStatement &q) const { return ReadConsumptionLine(q, m_texts); }

void ConsumptionModel::release()
{
    StatementModel::release();
    m_visit.clear();
    m_next.reset();
}

bool ConsumptionModel::hasPending() const { return StatementModel::hasPending() || !m_visit.isEmpty() || m_next; }

bool ConsumptionModel::readRow(ConsumptionLine *out)
{
    if (m_visit.isEmpty()) {
        ConsumptionLine r;
        if (m_next) {
            m_visit.append(std::move(*m_next));
            m_next.reset();
        } else if (StatementModel::readRow(&r)) {
            m_visit.append(r);
        } else {
            return false;
        }
        while (StatementModel::readRow(&r)) {
            if (r.keyid != m_visit.first().keyid) {
                m_next = r;
                break;
            }
            m_visit.append(r);
        }
        SortVisitByPlate(m_visit);
    }
    *out = m_visit.takeFirst();
    return true;
}

QVariant ConsumptionModel::cell(const ConsumptionLine &r, int column, int role) const
{
    if (role == Qt::ForegroundRole) {
        const QColor c = colourOf(r.section, r.onAccount);
        return c.isValid() ? QVariant(c) : QVariant();
    }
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
