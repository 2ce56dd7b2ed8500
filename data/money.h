#pragma once
// Money as the house counts it: a whole number of fen (1 yuan = 100 fen),
// added and compared exactly. Amounts cross into the database at one
// boundary (Query::bind and Query::money): the REAL columns receive the
// double nearest to the amount in yuan, and a stored value that carries a
// binary artefact (0.0999999999999996) is taken to its nearest fen when it
// is read. Nothing else converts between yuan as doubles and Money.

#include <QMetaType>
#include <QString>
#include <compare>
#include <optional>

class Money {
public:
    constexpr Money() = default;

    static constexpr Money fromFen(qint64 fen) { return Money(fen); }
    static constexpr Money yuan(qint64 whole) { return Money(whole * 100); }
    // A value as stored in a REAL column, taken to the nearest fen.
    static Money fromStored(double yuan);

    // What a cashier or owner types: digits (full-width ones too), an
    // optional decimal point and at most two decimals, blanks around it
    // ignored, at most MaxYuan. Nothing for any other text: "12,8", "3元",
    // "1.005", "-5", "", "1e3".
    static std::optional<Money> parse(const QString &typed);
    // The largest amount parse() accepts.
    static constexpr qint64 MaxYuan = 999'999'999;

    constexpr qint64 fen() const { return m_fen; }
    // The double nearest to the amount in yuan: what the REAL columns hold.
    double toStored() const { return double(m_fen) / 100.0; }
    constexpr bool isZero() const { return m_fen == 0; }

    // "0.00": 12.5 -> "12.50", -3 -> "-3.00".
    QString toString() const;
    // The shortest plain form, as a stored value reads: 25 -> "25",
    // 12.5 -> "12.5", 0.1 -> "0.1", -0.5 -> "-0.5".
    QString plain() const;

    constexpr Money operator+(Money o) const { return Money(m_fen + o.m_fen); }
    constexpr Money operator-(Money o) const { return Money(m_fen - o.m_fen); }
    constexpr Money operator-() const { return Money(-m_fen); }
    constexpr Money operator*(qint64 n) const { return Money(m_fen * n); }
    constexpr Money &operator+=(Money o) { m_fen += o.m_fen; return *this; }
    constexpr Money &operator-=(Money o) { m_fen -= o.m_fen; return *this; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(qint64 fen) : m_fen(fen) {}
    qint64 m_fen = 0;
};

Q_DECLARE_METATYPE(Money)

// The warning shown when a field's text is not an amount:
// "单价【12,8】不是有效的金额!".
QString invalidMoneyText(const QString &field, const QString &typed);
