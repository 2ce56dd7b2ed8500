#pragma once
// Chargeable items (tbl_param) and their stock: receipts, stocktaking and
// stock initialisation. Texts typed by the user are trimmed here; every
// failed statement throws DbError.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/money.h"

namespace items {

struct Item {
    QString id;
    QString no;
    QString name;
    Money price;
    QString remark;
    int ifkc = 0;        // 1: takes part in stock keeping
    QString inikc;       // current stock as text
    QString pandiankc;   // count of the last stocktaking as text
};

// Every item, in the order the database returns them.
QList<Item> all();
// The stock-kept items (Ifkc=1).
QList<Item> stockKept();
// The entries of the receipt drop-down: "number_name" per stock-kept item.
QStringList stockChoice();
// The item with this number, if any.
std::optional<Item> byNumber(const QString &no);

// The number of a drop-down entry: its text up to the first "_".
QString numberOfChoice(const QString &entry);

enum class Check { Done, NameTaken, NumberTaken };

// Adds an item after checking that neither its name nor its number is used;
// the name is checked first. New items start with stock 0.
Check addItem(const QString &no, const QString &name, Money price, const QString &remark, int ifkc);
// The same for the item ID; the checks leave the item itself out.
Check updateItem(const QString &id, const QString &no, const QString &name, Money price, const QString &remark,
                 int ifkc);
void deleteItem(const QString &id);

// Records the item's current stock as its stocktaking count and returns it
// (0 when the item is not found).
int takeStock(const QString &no);
// Sets current stock and stocktaking count of the item to VALUE.
void initialiseStock(const QString &no, const QString &value);

struct Receipt {
    QString id;
    QString no;
    QString name;
    Money price;
    QString remark;      // the item's remark
    QString inputs;      // quantity received as text
    QDate date;
};

// Every receipt whose item still exists.
QList<Receipt> receipts();
// The receipts of the item with this number.
QList<Receipt> itemReceipts(const QString &no);

// Records a receipt of QTY for the item ITEMID on DATE and raises the item's
// stock by QTY, both or neither. False, with nothing written, when no item
// has that key (it was deleted since it was chosen).
bool addReceipt(const QString &itemId, const QString &qty, const QDate &date, const QString &remark);
// Removes receipt ID and lowers the stock of the item numbered NO by QTY,
// both or neither. The stock may go below zero.
void deleteReceipt(const QString &id, const QString &qty, const QString &no);

}  // namespace items
