#include "masterdata/service_ops.h"

#include "data/query.h"

namespace services {

QList<Service> all()
{
    QList<Service> out;
    Query q(QStringLiteral("Select * from tbl_service"));
    while (q.next())
        out << Service{q.text(QStringLiteral("ID")), q.text(QStringLiteral("servicename")),
                       q.number(QStringLiteral("serviceprice")), q.text(QStringLiteral("Remark"))};
    return out;
}

Check addService(const QString &name, const QString &price, const QString &remark)
{
    if (name.trimmed().isEmpty())
        return Check::NameMissing;
    if (price.trimmed().isEmpty())
        return Check::PriceMissing;
    Transaction tx;
    {
        Query q(QStringLiteral("Select * from tbl_service where servicename=:p"));
        q.bind(QStringLiteral(":p"), name.trimmed());
        if (q.first())
            return Check::NameTaken;
    }
    Query ins(QStringLiteral("insert into tbl_service(servicename,serviceprice,remark)values(:p1,:p2,:p3)"));
    ins.bind(QStringLiteral(":p1"), name.trimmed())
        .bind(QStringLiteral(":p2"), price.trimmed())
        .bind(QStringLiteral(":p3"), remark.trimmed())
        .exec();
    tx.commit();
    return Check::Done;
}

void deleteService(const QString &id)
{
    Query q(QStringLiteral("delete from tbl_service where id=:p"));
    q.bind(QStringLiteral(":p"), id.trimmed()).exec();
}

}  // namespace services
