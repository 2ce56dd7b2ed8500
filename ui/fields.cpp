/*
 * Attaches regular-expression validators, owned by the field, so a line edit keeps only text
 * matching the whole pattern.
 */
#include "ui/fields.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

void acceptOnly(QLineEdit *field, const QString &pattern)
{
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
}

void digitsOnly(QLineEdit *field) { acceptOnly(field, QStringLiteral("[0-9]*")); }
