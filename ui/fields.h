#pragma once
// Fields that take digits only refuse everything else however it arrives:
// typed, pasted from the context menu or the keyboard, pasted with the
// middle mouse button or dropped. A validator on the field sees all of these,
// where a key filter sees only the keyboard.

class QLineEdit;
class QString;

// Only the characters PATTERN (a regular expression for the whole text)
// allows.
void acceptOnly(QLineEdit *field, const QString &pattern);
// Digits 0-9 only.
void digitsOnly(QLineEdit *field);
