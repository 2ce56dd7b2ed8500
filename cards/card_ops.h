#pragma once
// Membership cards in tbl_card and their payment records in tbl_cardlib:
// the lookups, top-up and loss report of the card window and the rows of the
// card list. Every function runs its statements on the shared connection and
// throws DbError when the database refuses one.

#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "data/dberror.h"
#include "data/money.h"
#include "data/query.h"

namespace cards {

// The mobile number carried by the cards the house keeps for its own use;
// they stay out of the all-cards list and its count.
inline const QString ReservedMobileNo = QStringLiteral("00000000000");

// A card as stored. The windows show its balance as the stored value reads
// (Money::plain(): 100 -> "100", 12.5 -> "12.5"), nothing when it is NULL.
struct Card {
    QString cardno;
    QString name;
    QString mobile;
    std::optional<Money> money;  // nothing when the balance is NULL
    int state = 0;  // 0 valid, 1 reported lost
};

// True when the card exists and is not reported lost.
bool isValid(const QString &cardNo);

// The card with this number (the first one), whatever its state.
std::optional<Card> find(const QString &cardNo);

// The largest top-up, in whole yuan.
inline constexpr qint64 MaxTopUpYuan = 99'999;

// What a writing card operation did, or why it wrote nothing.
enum class Outcome {
    Done,
    NoSuchCard,   // no card has that number
    BadCardNo,    // the number is not CardNoLength digits
    BadAmount,    // a top-up that is not whole yuan from 0 to MaxTopUpYuan
};

// True when NO (blanks around it aside) is CardNoLength digits 0-9.
bool isCardNo(const QString &no);
// True when AMOUNT is whole yuan from 0 to MaxTopUpYuan.
bool isTopUpAmount(Money amount);

// Sets the balance to AMOUNT (it replaces the balance, it is not added to
// it), and the name and mobile where they are given (an empty one keeps the
// stored value). A card number or an amount that is not allowed is refused
// before anything runs. One statement: it lands whole or not at all. Throws
// DbError when the database refuses it.
Outcome topUp(const QString &cardNo, Money amount, const QString &name, const QString &mobile);

// Marks the card lost (cardstate 1); a card number that is not allowed is
// refused before anything runs. Throws DbError on failure.
Outcome reportLost(const QString &cardNo);

// Number of cards whose mobile differs from ReservedMobileNo (a NULL mobile
// is not counted, an empty one is).
int count();

// One row of the card list: the six columns 编号, 贵宾卡号, 贵宾姓名,
// 贵宾手机号码, 余额, 标识. The marker (last column) is "0" for a card row,
// "1" for a payment row under its card.
using ListRow = std::array<QString, 6>;
enum ListColumn { ColId = 0, ColCardNo, ColName, ColMobile, ColMoney, ColMarker };

// A row of the card list as read, before it is made into texts: a card,
// or one of its payments.
struct ListEntry {
    bool payment = false;
    qint64 id = 0;   // card: tbl_card.ID
    QString no;      // card: Cardno; payment: the plate (tbl_Cardlib.Cardno)
    QString name;    // card: HaveName; payment: dotail
    QString text;    // card: HaveMobile; payment: dotime
    Money money;     // card: CardMoney; payment: domoney
};

// The text of COLUMN (ListColumn) of the row as the list shows it.
QString cellText(const ListEntry &e, int column);

// Reads the rows of the card list one at a time: the cards of all cards
// (ALLCARDS, mobile other than ReservedMobileNo) or the card CARDNO, in the
// order the database returns them; with WITHPAYMENTS each card followed by
// its payments in the order returned. The statements stay open until the
// last row is read or the reader is destroyed.
class ListReader {
public:
    ListReader(bool allCards, const QString &cardNo, bool withPayments);
    ~ListReader();
    ListReader(const ListReader &) = delete;
    ListReader &operator=(const ListReader &) = delete;
    // The next row into *OUT; false after the last one. A balance or an
    // amount that is not a number (NULL) throws DbError.
    bool next(ListEntry *out);

private:
    Query m_cards;
    std::unique_ptr<Query> m_payments;  // with payments: run once per card
    bool m_inPayments = false;
    int m_cId = 0, m_cNo = 0, m_cName = 0, m_cMobile = 0, m_cMoney = 0;
};

// All rows of the list at once, as texts. Balances and payment amounts read
// "￥" + "0.00"; one that is NULL stops the load with an error.
QList<ListRow> listRows(bool allCards, const QString &cardNo, bool withPayments);

}  // namespace cards
