#pragma once
#include <QString>

// What the user typed, without surrounding blanks, as a text value: an empty
// field is stored as an empty text, never as NULL.
inline QString trimmedText(const QString &s)
{
    const QString t = s.trimmed();
    return t.isNull() ? QStringLiteral("") : t;
}
