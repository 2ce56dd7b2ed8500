#include "frontdesk/listactions.h"

#include "frontdesk/listaction_ops.h"
#include "ui/msgbox.h"

namespace {

QString guest(int sex) { return sex == 0 ? QStringLiteral("男宾") : QStringLiteral("女宾"); }

}  // namespace

bool PutOnAccountAction(int sex, const QString &plate)
{
    if (Msg::box(QStringLiteral("确定要对") + guest(sex) + QStringLiteral("【  ") + plate + QStringLiteral(" 】 号挂账吗？"),
                 QStringLiteral("系统提示"), Msg::Question) != Msg::Yes)
        return false;
    if (!PutOnAccount(sex, plate))
        return true;  // the visit went meanwhile; the list shows it
    Msg::box(QStringLiteral("对") + guest(sex) + QStringLiteral("【") + plate + QStringLiteral("】 号挂账成功！"),
             QStringLiteral("系统提示"), Msg::Information);
    return true;
}
