#pragma once
// Rows and checks shared by the master-data tests.

#include <QString>
#include <QVariant>

#include "data/money.h"
#include "tests/support/testdb.h"

namespace mdfixture {

// An item written straight into tbl_param; returns its ID as text.
inline QString addItem(const QString &no, const QString &name, Money price, int ifkc, int stock = 0,
                       const QString &remark = QString())
{
    TestDb::exec(QStringLiteral("insert into tbl_param(ParamNO,ParamName,ParamPrice,Remark,Ifkc,inikc,pandiankc) "
                                "values(:p1,:p2,:p3,:p4,:p5,:p6,0)"),
                 {{QStringLiteral(":p1"), no},
                  {QStringLiteral(":p2"), name},
                  {QStringLiteral(":p3"), price.toStored()},
                  {QStringLiteral(":p4"), remark},
                  {QStringLiteral(":p5"), ifkc},
                  {QStringLiteral(":p6"), stock}});
    return TestDb::scalar(QStringLiteral("select ID from tbl_param where ParamNO=:p1"), {{QStringLiteral(":p1"), no}})
        .toString();
}

inline QVariant itemField(const QString &no, const QString &column)
{
    return TestDb::scalar(QStringLiteral("select ") + column + QStringLiteral(" from tbl_param where ParamNO=:p1"),
                          {{QStringLiteral(":p1"), no}});
}

inline int stock(const QString &no) { return itemField(no, QStringLiteral("inikc")).toInt(); }
inline int counted(const QString &no) { return itemField(no, QStringLiteral("pandiankc")).toInt(); }

// Makes every OP (insert, update, delete) on TABLE fail from now on.
inline void failOn(const QString &table, const QString &op)
{
    TestDb::refuse(QStringLiteral("fail_%1_%2").arg(table, op), table, op, QStringLiteral("locked"));
}

}  // namespace mdfixture
