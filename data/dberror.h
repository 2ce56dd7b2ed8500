#pragma once
#include <QString>
#include <stdexcept>

// A statement the database refused. what() carries the database's own text
// (UTF-8), which the general error handler shows to the cashier.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
