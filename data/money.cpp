/*
 * Converts between whole fen, stored yuan doubles and typed or shown text. Only fromStored rounds;
 * parsing and formatting work on exact fen.
 */
#include "data/money.h"

#include <cmath>

Money Money::fromStored(double yuan)
{
    // NaN or infinity reads as zero.
    if (!std::isfinite(yuan))
        return Money();
    // Rounds rather than truncates: 0.0999999999999996 * 100 lies just under 10, and llround gives
    // 10 fen.
    return Money(std::llround(yuan * 100.0));
}

std::optional<Money> Money::parse(const QString &typed)
{
    // Full-width digits, point and blanks from a Chinese input method read
    // as their plain forms.
    const QString s = typed.normalized(QString::NormalizationForm_KC).trimmed();
    qint64 whole = 0;
    qint64 cents = 0;
    int intDigits = 0;
    int decimals = 0;
    bool point = false;
    for (const QChar c : s) {
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int d = c.unicode() - u'0';
        if (point) {
            if (++decimals > 2)
                return std::nullopt;
            cents = cents * 10 + d;
        } else {
            // Zeros after a first leading zero are skipped, so "0012.5" reads as 12.5, which is
            // 1250 fen.
            if (whole == 0 && d == 0 && intDigits > 0)
                continue;  // leading zeros
            whole = whole * 10 + d;
            ++intDigits;
            // Checked after each digit, so whole * 100 below cannot overflow.
            if (whole > MaxYuan)
                return std::nullopt;
        }
    }
    // Rejects "", "." and input of blanks only.
    if (intDigits == 0 && decimals == 0)
        return std::nullopt;
    // One decimal means tenths: in "5.3", cents 3 is scaled to 30, giving 530 fen.
    if (decimals == 1)
        cents *= 10;
    return Money(whole * 100 + cents);
}

QString Money::toString() const
{
    // Formats the absolute value with a separate sign, so -3 fen gives "-0.03".
    const qint64 a = m_fen < 0 ? -m_fen : m_fen;
    return QStringLiteral("%1%2.%3")
        .arg(m_fen < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QChar(u'0'));
}

QString Money::plain() const
{
    const qint64 a = m_fen < 0 ? -m_fen : m_fen;
    QString out = m_fen < 0 ? QStringLiteral("-") : QString();
    out += QString::number(a / 100);
    const qint64 c = a % 100;
    // Example: 1205 fen gives "12.05", 1250 gives "12.5" and 1200 gives "12".
    if (c != 0) {
        out += u'.';
        out += QChar(u'0' + int(c / 10));
        if (c % 10 != 0)
            out += QChar(u'0' + int(c % 10));
    }
    return out;
}

QString invalidMoneyText(const QString &field, const QString &typed)
{
    return QStringLiteral("%1【%2】不是有效的金额!").arg(field, typed);
}
