#include "masterdata/password_ops.h"

#include "data/query.h"

namespace password {

bool changePassword(const QString &oldPassword, const QString &newPassword)
{
    Transaction tx;
    {
        Query q(QStringLiteral("Select * from tbl_qx where password=:p1"));
        q.bind(QStringLiteral(":p1"), oldPassword.trimmed());
        if (!q.first())
            return false;
    }
    Query up(QStringLiteral("Update tbl_qx set password=:p1"));
    up.bind(QStringLiteral(":p1"), newPassword.trimmed()).exec();
    tx.commit();
    return true;
}

}  // namespace password
