#pragma once
// Membership cards in tbl_card and their payment records in tbl_cardlib:
// the lookups, top-up and loss report of the card window and the rows of the
// card list. Every function runs its statements on the shared connection and
// throws DbError when the database refuses one.

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/dberror.h"
#include "data/money.h"
#include "reports/statementmodel.h"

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
// stored value), and writes the ledger row 充值 with the balance before and
// after. A card number or an amount that is not allowed is refused before
// anything runs. One transaction: it lands whole or not at all. Throws
// DbError when the database refuses it.
Outcome topUp(const QString &cardNo, Money amount, const QString &name, const QString &mobile);

// Marks the card lost (cardstate 1) and writes the ledger row 挂失 (amount
// 0, the balance as it stands) unless the card was lost already; a card
// number that is not allowed is refused before anything runs. One
// transaction. Throws DbError on failure.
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
    qint64 id = 0;     // card: tbl_card.ID
    QString no;        // card: Cardno; payment: the plate (tbl_Cardlib.Cardno)
    QString name;      // card: HaveName; payment: dotail
    QString text;      // card: HaveMobile; payment: dotime unless it is in stamp
    qint64 stamp = -1; // payment: dotime "yyyy-mm-dd hh:mm:ss" as yyyymmddhhmmss
    Money money;       // card: CardMoney; payment: domoney
};

// A time stored as "yyyy-mm-dd hh:mm:ss" as the number yyyymmddhhmmss (-1
// for any other text), and the text back: a million payment times are kept
// as numbers and made into texts when they are shown.
qint64 packStamp(QByteArrayView text);
QString stampText(qint64 packed);

// The text of COLUMN (ListColumn) of the row as the list shows it.
QString cellText(const ListEntry &e, int column);

// Reads the rows of the card list one at a time: the cards of all cards
// (ALLCARDS, mobile other than ReservedMobileNo) or the card CARDNO, in the
// order they were issued (their keys); with WITHPAYMENTS each card followed
// by its payments in the order they were written. The statements stay open
// until the last row is read or the reader is destroyed.
//
// A card's payments lie all over the payment table, so reading them card by
// card costs a jump for every payment: right for the first screens, slow for
// a million. readAhead() reads the whole payment table in key order
// instead, a slice at a time (a list does it while nothing else happens);
// once it is through, the rest of the list comes from what it read, in the
// same order.
class ListReader {
public:
    ListReader(bool allCards, const QString &cardNo, bool withPayments);
    ~ListReader();
    ListReader(const ListReader &) = delete;
    ListReader &operator=(const ListReader &) = delete;
    // The next row into *OUT; false after the last one. A balance or an
    // amount that is not a number (NULL) throws DbError.
    bool next(ListEntry *out);

    // Reads up to ROWS more payments of the table ahead; false when there
    // is nothing (left) to read ahead: the list is without payments or every
    // payment has been read.
    bool readAhead(int rows);
    bool readAheadDone() const { return m_ahead.done; }

private:
    struct Payment {
        QString plate, item;
        QString time;       // dotime unless it is in stamp
        qint64 stamp = -1;  // as in ListEntry
        Money money;
        bool noAmount = false;  // NULL: stops the list when it is reached
    };
    // The payments read ahead, by card number.
    struct Ahead {
        struct Hash {
            using is_transparent = void;
            size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
        };
        std::unique_ptr<RowStatement> all;  // every payment, in the table's order
        using ByCard = std::unordered_map<std::string, std::vector<Payment>, Hash, std::equal_to<>>;
        ByCard byCard;
        ByCard::value_type *last = nullptr;  // the card of the payment read last
        bool done = false;
    };
    Payment payment(const RowStatement &q);
    static void give(const Payment &p, ListEntry *out);

    RowStatement m_cards;
    std::unique_ptr<RowStatement> m_payments;  // with payments: run once per card
    bool m_withPayments = false;
    bool m_inPayments = false;
    QByteArray m_card;        // the card whose payments are being given
    std::size_t m_given = 0;  // how many of them so far
    Ahead m_ahead;
    TextCache m_texts;  // plates and items
};

// All rows of the list at once, as texts. Balances and payment amounts read
// "￥" + "0.00"; one that is NULL stops the load with an error.
QList<ListRow> listRows(bool allCards, const QString &cardNo, bool withPayments);

}  // namespace cards
