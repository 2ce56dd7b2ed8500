/*
 * Builds a visit's bill tooltip from its open lines, the lines merged into it and its stored
 * total, and turns the tooltip's carriage returns into line breaks for display. It puts a visit on
 * account by first locking the open visit through LockOpenVisit and then updating three tables in
 * one transaction. It also sorts a settle field's text into the four SettleInput cases and reads a
 * list item's plate.
 */
#include "frontdesk/listaction_ops.h"

#include <algorithm>

#include "data/desklog.h"
#include "data/format.h"
#include "data/query.h"
#include "frontdesk/lookup_ops.h"

namespace {

const QChar CR(13);

// A plate that parses as a whole number after trimming is bound as that number, otherwise as the
// text, so " 12" binds 12 and "A3" binds "A3".
QVariant plateValue(const QString &plate)
{
    bool ok = false;
    const qint64 n = plate.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(plate);
}

}  // namespace

QString VisitTooltip(Section section, const QString &plate, qint64 visitId)
{
    // The section changes only the merged lines' labels and whether a blank line follows the
    // no-merge notice.
    const bool women = section == Section::Women;
    QString t = QString(CR) + CR + QStringLiteral("::: ") + sectionName(section) + QStringLiteral("  ") + plate +
                QStringLiteral(" 号 ：") + CR + CR;

    // Only lines with flag 0 under this plate and visit key are read, in ID order; the left join
    // keeps lines that have no technician.
    Query own(QStringLiteral("Select a.*,b.jsname as jsname from tbl_detail a left join tbl_js b on a.jsno=b.jsno "
                             "where a.cardno=:p1 and a.keyid=:p2 and a.flag=0 order by a.ID"));
    own.bind(QStringLiteral(":p1"), plateValue(plate)).bind(QStringLiteral(":p2"), visitId);
    while (own.next()) {
        t += QStringLiteral("【消费项】 ： ") + own.text(QStringLiteral("dotail")) + QStringLiteral("  ") +
             QStringLiteral("  【金 额】：  ") + QStringLiteral(" ￥") + fmt::money(own.money(QStringLiteral("domoney"))) +
             QStringLiteral("   【技 师】： ") + own.text(QStringLiteral("jsname")) + QStringLiteral("  ") +
             QStringLiteral("  【时 间】：") + own.text(QStringLiteral("dotime")) + CR + CR;
    }

    t += QStringLiteral("【 合 帐 部 分 】") + CR + CR;

    bool anyMerged = false;
    // A key of 0 skips the merged query, so the tooltip then always shows the no-merge notice.
    if (visitId != 0) {
        Query merged(QStringLiteral("Select a.*,b.jsname as jsname from tbl_detail_hz a left join tbl_js b "
                                    "on a.jsno=b.jsno where a.hztail=:p1 order by a.ID"));
        merged.bind(QStringLiteral(":p1"), visitId);
        while (merged.next()) {
            anyMerged = true;
            t += (women ? QStringLiteral("【号码牌】： ") : QStringLiteral(" 【号码牌】： ")) +
                 merged.text(QStringLiteral("cardno"));
            t += (women ? QStringLiteral("   消费项】： ") : QStringLiteral("   【消费项】： ")) +
                 merged.text(QStringLiteral("dotail")) + QStringLiteral("  ") + QStringLiteral("   【金 额】：") +
                 QStringLiteral("￥") + fmt::money(merged.money(QStringLiteral("domoney")));
            t += QStringLiteral("  【技 师】： ") + merged.text(QStringLiteral("jsname")) + QStringLiteral("  ") +
                 QStringLiteral("   【时 间】：") + merged.text(QStringLiteral("dotime"));
            t += QString(CR) + CR;
        }
    }
    if (!anyMerged) {
        t += QStringLiteral(" 无合帐信息！");
        if (women)
            t += QString(CR) + CR;
    }

    // The total is read again from tbl_lib, not summed from the printed lines, and is 0 when the
    // plate has no open visit in the section.
    t += QStringLiteral(" 总 计 ￥") + fmt::money(OpenVisitTotal(plate, section)) + QStringLiteral("元") + CR;
    return t;
}

QString DisplayTooltip(const QString &tooltip)
{
    QString t = tooltip;
    t.replace(CR, QChar(u'\n'));
    return t;
}

bool PutOnAccount(Section section, const QString &plate)
{
    // The lock is taken inside this transaction, so no other desk can change the visit between the
    // check and the three updates; an early false return happens before any update runs.
    Transaction tx;
    const std::optional<OpenVisit> open = LockOpenVisit(section, plate);
    if (!open)
        return false;
    const qint64 id = open->id;
    // The visit row is matched by plate, section and open flag, the same condition that
    // LockOpenVisit uses, while lines and service records are matched by the locked key.
    Query lib(QStringLiteral("Update tbl_lib set libflag=8 where cardno=:p1 and sex=:p2 and libflag=0"));
    lib.bind(QStringLiteral(":p1"), plate).bind(QStringLiteral(":p2"), section).exec();
    Query js(QStringLiteral("Update tbl_lib_js set flag=8 where keyid=:p1"));
    js.bind(QStringLiteral(":p1"), id).exec();
    Query detail(QStringLiteral("Update tbl_detail set flag=8 where keyid=:p1"));
    detail.bind(QStringLiteral(":p1"), id).exec();
    desklog::record(desklog::OnAccount, section, plate, id, open->total);
    tx.commit();
    return true;
}

SettleInput ClassifySettleInput(const QString &fieldText)
{
    // A field holding only spaces is not empty here; it trims to nothing, fails the digit test and
    // is Invalid.
    if (fieldText.isEmpty())
        return SettleInput::Ignore;
    // A plate is written in digits only: "+5" and "-1" are no plates.
    const QString typed = fieldText.trimmed();
    // Only ASCII digits pass, so "+5", "-1", "1.5" and full-width digits are Invalid.
    const bool digits = !typed.isEmpty() && std::all_of(typed.cbegin(), typed.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    if (!digits)
        return SettleInput::Invalid;
    bool ok = false;
    const qint64 plate = typed.toLongLong(&ok);
    // "201" is Refused, and so is a digit string too long for qint64, because toLongLong fails on
    // it; "0", "200" and "007" (read as 7) Settle.
    return !ok || plate > 200 ? SettleInput::Refuse : SettleInput::Settle;
}

QString SettleFailedText() { return QStringLiteral("提交数据失败，请检查数据的合法性！"); }
QString SettleFailedTitle() { return QStringLiteral("系统警告"); }

// "12_abc" gives "12"; text with no "_" is returned whole.
QString ItemPlate(const QString &subItem2) { return subItem2.section(QLatin1Char('_'), 0, 0); }
