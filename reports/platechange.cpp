/*
 * Builds the plate-change dialog for one visit, read through VisitOf, only when that visit exists
 * and is still open; otherwise it warns and returns nullptr.
 */
#include "reports/platechange.h"

#include "billing/dialogfill.h"
#include "reports/visit_ops.h"
#include "ui/msgbox.h"

QString closedVisitWarning() { return QStringLiteral("此单已不在消费中,只有未结帐的号牌才能换号!"); }

std::unique_ptr<TFrmEditLibDate> PlateChangeFor(QWidget *parent, qint64 visitId)
{
    const VisitState v = VisitOf(visitId);
    // Any nonzero libflag counts as no longer open.
    if (!v.exists || v.libflag != 0) {
        Msg::box(closedVisitWarning(), QStringLiteral("系统提示"), Msg::Warning);
        return nullptr;
    }
    auto dlg = std::make_unique<TFrmEditLibDate>(parent);
    FillPlateChange(*dlg, {v.section, v.plate, visitId}, QStringLiteral("￥") + v.money.plain() + QStringLiteral(" 元"));
    return dlg;
}
