#pragma once
#include <QString>
#include <stdexcept>

// A statement the database refused. what() carries the database's own text
// (UTF-8), which the general error handler shows to the cashier; code()
// SQLite's result code (0 when the refusal did not come from SQLite), state()
// PostgreSQL's SQLSTATE ("23505"; empty when it did not come from there).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, int code = 0, const QString &state = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code), m_state(state) {}
    const QString &text() const { return m_text; }
    int code() const { return m_code; }
    const QString &state() const { return m_state; }

    // The file could not be written or read: the disk is full, the device
    // failed, the file is read-only or cannot be opened. Nothing of the
    // refused work was stored; typing it again changes nothing.
    bool isStorageFailure() const
    {
        // PostgreSQL: insufficient resources (a full disk, out of memory),
        // the server's own I/O errors, a read-only transaction.
        if (!m_state.isEmpty())
            return m_state.startsWith(QLatin1String("53")) || m_state.startsWith(QLatin1String("58")) ||
                   m_state == QLatin1String("25006");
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

    // The connection to the server was lost or cannot be made: the
    // server went away (a restart, a network cut). What was refused did
    // not happen; the desk connects again at its next action.
    bool isConnectionLost() const
    {
        return m_state.startsWith(QLatin1String("08")) || m_state.startsWith(QLatin1String("57P0"));
    }

    // A unique index refused the row: on the open visits, the plate is
    // already open in its section (another desk got there first).
    bool isUniqueViolation() const
    {
        if (!m_state.isEmpty())
            return m_state == QLatin1String("23505");
        enum { Constraint = 19, ConstraintUnique = 2067 };
        return m_code == ConstraintUnique ||
               ((m_code & 0xff) == Constraint && m_text.contains(QLatin1String("UNIQUE constraint failed")));
    }

    // The server ended the transaction to break a wait of two desks for
    // each other (or one that could not be ordered): trying the whole
    // operation again is safe, nothing of it stayed.
    bool isDeadlock() const
    {
        return m_state == QLatin1String("40P01") || m_state == QLatin1String("40001");
    }

private:
    QString m_text;
    int m_code = 0;
    QString m_state;
};
