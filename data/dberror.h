#pragma once
#include <QString>
#include <stdexcept>

// A statement the database refused. what() carries the database's own text
// (UTF-8), which the general error handler shows to the cashier; code() the
// engine's result code (0 when the refusal did not come from the engine).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, int code = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code) {}
    const QString &text() const { return m_text; }
    int code() const { return m_code; }

    // The file could not be written or read: the disk is full, the device
    // failed, the file is read-only or cannot be opened. Nothing of the
    // refused work was stored; typing it again changes nothing.
    bool isStorageFailure() const
    {
        // SQLite's primary codes (the low byte of an extended code).
        enum { Perm = 3, ReadOnly = 8, IoErr = 10, Full = 13, CantOpen = 14 };
        switch (m_code & 0xff) {
        case Perm:
        case ReadOnly:
        case IoErr:
        case Full:
        case CantOpen:
            return true;
        default:
            return false;
        }
    }

private:
    QString m_text;
    int m_code = 0;
};
