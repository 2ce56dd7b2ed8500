/*
 * Changes the password in one transaction. The trimmed old password must match a tbl_qx row, then
 * every row gets the trimmed new one and the change is committed.
 */
#include "masterdata/password_ops.h"

#include "data/query.h"
#include "masterdata/trimmed.h"

namespace password {

bool changePassword(const QString &oldPassword, const QString &newPassword)
{
    Transaction tx;
    {
        Query q(QStringLiteral("Select * from tbl_qx where password=:p1"));
        q.bind(QStringLiteral(":p1"), trimmedText(oldPassword));
        if (!q.first())
            return false;
    }
    Query up(QStringLiteral("Update tbl_qx set password=:p1"));
    up.bind(QStringLiteral(":p1"), trimmedText(newPassword)).exec();
    tx.commit();
    return true;
}

}  // namespace password
