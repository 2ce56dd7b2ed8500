/*
 * Reads and writes chargeable items in tbl_param and stock receipts in tbl_input through Query,
 * with readItem mapping the current row into an Item. Writers trim the typed texts with
 * trimmedText before binding them. The ones that run several statements open a Transaction first
 * and call commit() only at their end, so an early return leaves it uncommitted. Stock is kept in
 * the inikc column and the last count in PandianKC; receipts raise and lower inikc in SQL.
 */
#include "masterdata/items_ops.h"

#include <QDateTime>

#include "data/query.h"
#include "masterdata/trimmed.h"

namespace items {

namespace {

Item readItem(const Query &q)
{
    Item it;
    it.id = q.text(QStringLiteral("ID"));
    it.no = q.text(QStringLiteral("ParamNO"));
    it.name = q.text(QStringLiteral("ParamName"));
    it.price = q.money(QStringLiteral("ParamPrice"));
    it.remark = q.text(QStringLiteral("Remark"));
    // Ifkc is narrowed to int; the two stock columns are kept as text, exactly as stored.
    it.ifkc = int(q.integer(QStringLiteral("Ifkc")));
    it.inikc = q.text(QStringLiteral("inikc"));
    it.pandiankc = q.text(QStringLiteral("pandiankc"));
    return it;
}

QList<Item> readItems(const QString &sql)
{
    QList<Item> out;
    Query q(sql);
    while (q.next())
        out << readItem(q);
    return out;
}

QList<Receipt> readReceipts(Query &q)
{
    QList<Receipt> out;
    while (q.next()) {
        Receipt r;
        r.id = q.text(QStringLiteral("ID"));
        r.no = q.text(QStringLiteral("ParamNo"));
        r.name = q.text(QStringLiteral("ParamName"));
        r.price = q.money(QStringLiteral("Paramprice"));
        r.remark = q.text(QStringLiteral("Remark"));
        r.inputs = q.text(QStringLiteral("inputs"));
        const QString t = q.text(QStringLiteral("inputstime"));
        // Only the first ten characters are parsed as yyyy-MM-dd, so a time part is dropped; text
        // in any other form gives an invalid QDate.
        r.date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        out << r;
    }
    return out;
}

bool exists(const QString &sql, const QString &p1, const QString &p2 = QString())
{
    Query q(sql);
    q.bind(QStringLiteral(":p1"), p1);
    // The default argument is a null QString, so one-parameter checks leave :p2 unbound; an empty
    // but non-null string is still bound.
    if (!p2.isNull())
        q.bind(QStringLiteral(":p2"), p2);
    // True when the query yields at least one row.
    return q.first();
}

}  // namespace

QList<Item> all() { return readItems(QStringLiteral("Select * from Tbl_param")); }

QList<Item> stockKept() { return readItems(QStringLiteral("Select * from Tbl_param where ifkc=1")); }

QStringList stockChoice()
{
    QStringList out;
    Query q(QStringLiteral("Select * from tbl_param where Ifkc=1"));
    while (q.next())
        out << q.text(QStringLiteral("ParamNo")) + QLatin1Char('_') + q.text(QStringLiteral("Paramname"));
    return out;
}

std::optional<Item> byNumber(const QString &no)
{
    Query q(QStringLiteral("Select * from tbl_param where paramno=:p"));
    q.bind(QStringLiteral(":p"), no);
    if (!q.first())
        return std::nullopt;
    return readItem(q);
}

QString numberOfChoice(const QString &entry)
{
    const qsizetype cut = entry.indexOf(QLatin1Char('_'));
    // For example "A01_Oil" gives "A01"; an entry without '_' is returned whole.
    return cut < 0 ? entry : entry.left(cut);
}

Check addItem(const QString &no, const QString &name, Money price, const QString &remark, int ifkc)
{
    Transaction tx;
    // The name is compared as stored and the number with collate nocase, so "a01" collides with
    // "A01"; when both are taken NameTaken wins because it is checked first.
    if (exists(QStringLiteral("Select * from tbl_param where ParamName=:p1"), trimmedText(name)))
        return Check::NameTaken;
    if (exists(QStringLiteral("Select * from tbl_param where Paramno=:p1 collate nocase"), trimmedText(no)))
        return Check::NumberTaken;
    // Only these five columns are written, so inikc and PandianKC get whatever the table gives new
    // rows.
    Query ins(QStringLiteral("Insert into tbl_param(Paramno,Paramname,Paramprice,remark,Ifkc) "
                             "values(:p1,:p2,:p3,:p4,:p5)"));
    ins.bind(QStringLiteral(":p1"), trimmedText(no))
        .bind(QStringLiteral(":p2"), trimmedText(name))
        .bind(QStringLiteral(":p3"), price)
        .bind(QStringLiteral(":p4"), trimmedText(remark))
        .bind(QStringLiteral(":p5"), ifkc)
        .exec();
    tx.commit();
    return Check::Done;
}

Check updateItem(const QString &id, const QString &no, const QString &name, Money price, const QString &remark,
                 int ifkc)
{
    Transaction tx;
    // id<>:p2 leaves the item itself out, so saving it with its own name and number passes.
    if (exists(QStringLiteral("Select * from tbl_param where ParamName=:p1 and id<>:p2"), trimmedText(name), id))
        return Check::NameTaken;
    if (exists(QStringLiteral("Select * from tbl_param where Paramno=:p1 collate nocase and id<>:p2"), trimmedText(no), id))
        return Check::NumberTaken;
    Query up(QStringLiteral("Update tbl_param set paramno=:p1,paramname=:p2,paramprice=:p3,remark=:p4,"
                            "Ifkc=:p6 where id=:p5"));
    up.bind(QStringLiteral(":p1"), trimmedText(no))
        .bind(QStringLiteral(":p2"), trimmedText(name))
        .bind(QStringLiteral(":p3"), price)
        .bind(QStringLiteral(":p4"), trimmedText(remark))
        .bind(QStringLiteral(":p5"), id)
        .bind(QStringLiteral(":p6"), ifkc)
        .exec();
    tx.commit();
    return Check::Done;
}

void deleteItem(const QString &id)
{
    // A single statement with no transaction. Receipts pointing at the item stay in tbl_input, but
    // the inner joins in receipts() and itemReceipts() no longer return them.
    Query q(QStringLiteral("Delete from tbl_param where id=:p1"));
    q.bind(QStringLiteral(":p1"), id).exec();
}

int takeStock(const QString &no)
{
    Transaction tx;
    int count = 0;
    {
        // Scoped so that the select's Query is destroyed before the update runs.
        Query q(QStringLiteral("Select * from tbl_param where paramno=:p1"));
        q.bind(QStringLiteral(":p1"), trimmedText(no));
        if (q.first()) {
            bool ok = false;
            // A stock text that is not an integer counts as 0: "12" gives 12, while "" or "abc"
            // gives 0.
            count = q.value(QStringLiteral("inikc")).toInt(&ok);
            if (!ok)
                count = 0;
        }
    }
    // Runs even when no item was found; it then changes no row and 0 is returned.
    Query up(QStringLiteral("Update tbl_param set PandianKC=:p2 where paramno=:p1"));
    up.bind(QStringLiteral(":p1"), trimmedText(no)).bind(QStringLiteral(":p2"), count).exec();
    tx.commit();
    return count;
}

void initialiseStock(const QString &no, const QString &value)
{
    // Both columns take the same trimmed value; for example "20" sets both current stock and count
    // to 20.
    Query q(QStringLiteral("Update tbl_param set inikc=:p,PandianKC=:p3 where paramno=:p1"));
    q.bind(QStringLiteral(":p"), trimmedText(value))
        .bind(QStringLiteral(":p3"), trimmedText(value))
        .bind(QStringLiteral(":p1"), trimmedText(no))
        .exec();
}

QList<Receipt> receipts()
{
    // The inner join leaves out receipts whose item row is gone; Remark is the item's, not the
    // receipt's.
    Query q(QStringLiteral("SELECT a.ID,a.Inputs, a.InputsTime, b.ParamNO, b.ParamName, b.ParamPrice,b.Remark  "
                           "FROM tbl_input a INNER JOIN  tbl_param b ON a.ParamID = b.ID  "));
    return readReceipts(q);
}

QList<Receipt> itemReceipts(const QString &no)
{
    Query q(QStringLiteral("SELECT a.ID,a.Inputs, a.InputsTime, b.ParamNO, b.ParamName, b.ParamPrice,b.Remark  "
                           "FROM tbl_input a INNER JOIN  tbl_param b ON a.ParamID = b.ID where b.paramno=:p  "));
    q.bind(QStringLiteral(":p"), no);
    return readReceipts(q);
}

bool addReceipt(const QString &itemId, const QString &qty, const QDate &date, const QString &remark)
{
    Transaction tx;
    // The stock first: an item that is gone takes no receipt.
    Query up(QStringLiteral("update tbl_param set inikc=inikc+:p1 where id=:p2"));
    // inikc rises by qty in SQL; for example stock 10 with qty "5" becomes 15.
    up.bind(QStringLiteral(":p1"), trimmedText(qty)).bind(QStringLiteral(":p2"), trimmedText(itemId)).exec();
    // A rowsAffected() of 0 means no item has that ID, so the function returns before the insert
    // and before commit().
    if (up.rowsAffected() == 0)
        return false;
    // The date is stored as a date-time at midnight of DATE.
    Query ins(QStringLiteral("insert into tbl_input(paramid,inputs,inputstime,remark)values(:p1,:p2,:p3,:p4)"));
    ins.bind(QStringLiteral(":p1"), trimmedText(itemId))
        .bind(QStringLiteral(":p2"), trimmedText(qty))
        .bind(QStringLiteral(":p3"), QDateTime(date, QTime(0, 0)))
        .bind(QStringLiteral(":p4"), trimmedText(remark))
        .exec();
    tx.commit();
    return true;
}

void deleteReceipt(const QString &id, const QString &qty, const QString &no)
{
    Transaction tx;
    Query del(QStringLiteral("delete from tbl_input where id=:p"));
    del.bind(QStringLiteral(":p"), id).exec();
    // The stock change uses the item number and the untrimmed quantity; for example stock 15 minus
    // qty "5" gives 10.
    Query up(QStringLiteral("update tbl_param set inikc=inikc-:p where paramno=:p1"));
    up.bind(QStringLiteral(":p"), qty).bind(QStringLiteral(":p1"), no).exec();
    tx.commit();
}

}  // namespace items
