/*
 * Runs the 挂账 popup action: a yes/no question, then PutOnAccount, then a success box only when
 * something was written. It returns false only when the answer is not yes, so a visit that closed
 * in the meantime still reloads the list.
 */
#include "frontdesk/listactions.h"

#include "frontdesk/listaction_ops.h"
#include "ui/msgbox.h"

bool PutOnAccountAction(Section section, const QString &plate)
{
    if (Msg::box(QStringLiteral("确定要对") + guestName(section) + QStringLiteral("【  ") + plate + QStringLiteral(" 】 号挂账吗？"),
                 QStringLiteral("系统提示"), Msg::Question) != Msg::Yes)
        return false;
    if (!PutOnAccount(section, plate))
        return true;  // the visit went meanwhile; the list shows it
    Msg::box(QStringLiteral("对") + guestName(section) + QStringLiteral("【") + plate + QStringLiteral("】 号挂账成功！"),
             QStringLiteral("系统提示"), Msg::Information);
    return true;
}
