/*
 * Reads, adds and deletes tbl_service rows. The add checks name and price first, then looks for
 * the trimmed name and inserts only when it is absent, with both steps in one transaction.
 */
#include "masterdata/service_ops.h"

#include "data/query.h"
#include "masterdata/trimmed.h"

namespace services {

QList<Service> all()
{
    QList<Service> out;
    Query q(QStringLiteral("Select * from tbl_service"));
    while (q.next())
        out << Service{q.text(QStringLiteral("ID")), q.text(QStringLiteral("servicename")),
                       q.money(QStringLiteral("serviceprice")), q.text(QStringLiteral("Remark"))};
    return out;
}

Check addService(const QString &name, std::optional<Money> price, const QString &remark)
{
    // A name of only blanks counts as missing. It is checked before the price, so an empty name
    // with no price gives NameMissing.
    if (trimmedText(name).isEmpty())
        return Check::NameMissing;
    if (!price)
        return Check::PriceMissing;
    Transaction tx;
    {
        Query q(QStringLiteral("Select * from tbl_service where servicename=:p"));
        q.bind(QStringLiteral(":p"), trimmedText(name));
        // The lookup compares the trimmed name exactly; returning here leaves the transaction
        // uncommitted.
        if (q.first())
            return Check::NameTaken;
    }
    Query ins(QStringLiteral("insert into tbl_service(servicename,serviceprice,remark)values(:p1,:p2,:p3)"));
    ins.bind(QStringLiteral(":p1"), trimmedText(name))
        .bind(QStringLiteral(":p2"), *price)
        .bind(QStringLiteral(":p3"), trimmedText(remark))
        .exec();
    tx.commit();
    return Check::Done;
}

void deleteService(const QString &id)
{
    Query q(QStringLiteral("delete from tbl_service where id=:p"));
    q.bind(QStringLiteral(":p"), trimmedText(id)).exec();
}

}  // namespace services
