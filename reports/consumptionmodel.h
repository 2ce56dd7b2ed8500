#pragma once
// The line list of the consumption statistics, read from the database as
// the view scrolls.

#include <functional>
#include <memory>
#include <optional>

#include "reports/consumption_ops.h"
#include "reports/statementmodel.h"

class QColor;

// The line list: columns "编号" (hidden), "号码牌", "金额", "项目", "时间",
// "是否挂账", "技师姓名", "技师编号" (hidden), "流水账号" (the visit key).
// Text colour by section and on-account state: men green, men on account
// aqua, women red, women on account yellow.
class ConsumptionModel : public ChunkedModel<ConsumptionLine> {
public:
    enum Column { ColId, ColPlate, ColAmount, ColItem, ColTime, ColOnAccount, ColName, ColJsno, ColKeyid };
    // The visit's section of a row as stored, "0" or "1" (it has no column).
    static constexpr int SexRole = Qt::UserRole + 1;
    explicit ConsumptionModel(QObject *parent = nullptr);
    // Lines charged from START to END whose visit exists, by visit. The
    // first rows come from the visits of ConsumptionVisitRange; FIRSTSCREEN
    // (when given) runs as soon as they are read, so that the window can
    // show them, and then the lines of the period outside that range, if
    // any, are looked for and put in their places.
    void load(const QDateTime &start, const QDateTime &end, const std::function<void()> &firstScreen = {});

    static QColor colourOf(std::optional<Section> section, bool onAccount);

    void release() override;
    bool hasPending() const override;

protected:
    bool readRow(ConsumptionLine *out) override;
    QVariant cell(const ConsumptionLine &r, int column, int role) const override;

private:
    std::unique_ptr<ConsumptionReader> m_reader;
};
