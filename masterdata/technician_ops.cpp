/*
 * Reads and writes the technician table through Query. Add and update each run in one Transaction
 * that first checks whether the trimmed number is already taken. Numbers, names and passwords are
 * stored through trimmedText, while ids are bound as given. Delete runs alone, with no transaction
 * and no check.
 */
#include "masterdata/technician_ops.h"

#include "data/query.h"
#include "masterdata/trimmed.h"

namespace technicians {

QList<Technician> all()
{
    QList<Technician> out;
    Query q(QStringLiteral("Select * from Tbl_js"));
    while (q.next())
        out << Technician{q.text(QStringLiteral("ID")), q.text(QStringLiteral("JSNo")),
                          q.text(QStringLiteral("JSName"))};
    return out;
}

bool addTechnician(const QString &no, const QString &name, const QString &password)
{
    // The duplicate check and the insert share one transaction; returning false leaves before
    // commit, so nothing is written.
    Transaction tx;
    {
        // The inner scope ends the lookup Query before the insert runs.
        Query q(QStringLiteral("Select * from tbl_js where jsno=:p1"));
        q.bind(QStringLiteral(":p1"), trimmedText(no));
        if (q.first())
            return false;
    }
    // The password is stored in the remark column.
    Query ins(QStringLiteral("Insert into tbl_js(jsno,jsname,remark) values(:p1,:p2,:p4)"));
    ins.bind(QStringLiteral(":p1"), trimmedText(no))
        .bind(QStringLiteral(":p2"), trimmedText(name))
        .bind(QStringLiteral(":p4"), trimmedText(password))
        .exec();
    tx.commit();
    return true;
}

bool updateTechnician(const QString &id, const QString &no, const QString &name,
                      const std::optional<QString> &password)
{
    Transaction tx;
    {
        // id<>:p2 leaves out the row being updated, so keeping its own number passes; e.g. id 3
        // may keep "07", but taking "08" from id 5 returns false.
        Query q(QStringLiteral("Select * from tbl_js where jsno=:p1 and id<>:p2"));
        q.bind(QStringLiteral(":p1"), trimmedText(no)).bind(QStringLiteral(":p2"), id);
        if (q.first())
            return false;
    }
    // Remark is overwritten only when a password is given.
    if (password) {
        Query up(QStringLiteral("Update tbl_js set jsno=:p1,jsname=:p2,remark=:p4 where id=:p5"));
        up.bind(QStringLiteral(":p1"), trimmedText(no))
            .bind(QStringLiteral(":p2"), trimmedText(name))
            .bind(QStringLiteral(":p4"), trimmedText(*password))
            .bind(QStringLiteral(":p5"), id)
            .exec();
    } else {
        Query up(QStringLiteral("Update tbl_js set jsno=:p1,jsname=:p2 where id=:p5"));
        up.bind(QStringLiteral(":p1"), trimmedText(no))
            .bind(QStringLiteral(":p2"), trimmedText(name))
            .bind(QStringLiteral(":p5"), id)
            .exec();
    }
    tx.commit();
    return true;
}

void deleteTechnician(const QString &id)
{
    Query q(QStringLiteral("Delete from tbl_js where id=:p1"));
    q.bind(QStringLiteral(":p1"), id).exec();
}

}  // namespace technicians
