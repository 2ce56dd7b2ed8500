/*
 * CsvWriter collects each row as UTF-8 bytes in m_buffer. It writes the buffer to its QSaveFile
 * only when a row ends with at least kFlushAt bytes waiting, and once more in commit(). A short
 * write sets m_failed; after that flush() writes nothing and commit() discards the temporary file.
 * The order of calls is open(), then field()/endRow() or row(), then commit() or cancel().
 */
#include "reports/csv_ops.h"

#include <QDateTime>

namespace {

// Written to the file whenever this much is waiting.
constexpr qsizetype kFlushAt = 256 * 1024;

bool needsQuotes(QStringView text)
{
    for (const QChar c : text)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

}  // namespace

CsvWriter::CsvWriter(const QString &path) : m_file(path) {}

bool CsvWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_failed = true;
        return false;
    }
    // The buffer is flushed only at the end of a row, so it may grow past kFlushAt; the extra
    // reserve covers the row that crosses it.
    m_buffer.reserve(kFlushAt + 4096);
    m_buffer.append("\xEF\xBB\xBF");
    return true;
}

CsvWriter &CsvWriter::field(QStringView text)
{
    // A comma goes before every field except the first of the row.
    if (m_inRow)
        m_buffer.append(',');
    m_inRow = true;
    if (!needsQuotes(text)) {
        m_buffer.append(text.toUtf8());
        return *this;
    }
    m_buffer.append('"');
    // Example: the text say "hi" is written as "say ""hi""".
    m_buffer.append(text.toString().replace(u'"', QStringLiteral("\"\"")).toUtf8());
    m_buffer.append('"');
    return *this;
}

void CsvWriter::endRow()
{
    m_buffer.append("\r\n");
    m_inRow = false;
    ++m_rows;
    if (m_buffer.size() >= kFlushAt)
        flush();
}

void CsvWriter::row(const QStringList &fields)
{
    for (const QString &f : fields)
        field(f);
    endRow();
}

void CsvWriter::flush()
{
    if (m_buffer.isEmpty() || m_failed)
        return;
    if (m_file.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

bool CsvWriter::commit()
{
    flush();
    if (m_failed) {
        m_file.cancelWriting();
        m_file.commit();  // only removes the temporary file
        return false;
    }
    return m_file.commit();
}

void CsvWriter::cancel()
{
    m_buffer.clear();
    m_file.cancelWriting();
    m_file.commit();
}

QString CsvWriter::error() const { return m_file.errorString(); }

QString CsvWriter::time(const QString &stored)
{
    static const QString kForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    // A time already in this form (19 characters, with a space at index 10) is returned without
    // parsing.
    if (stored.size() == kForm.size() && stored.at(10) == u' ')
        return stored;
    // The forms are tried in this order, and the first valid one wins; a day alone becomes that
    // day at 00:00:00.
    for (const QString &form : {QStringLiteral("yyyy-MM-ddThh:mm:ss"), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"),
                                QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime t = QDateTime::fromString(stored, form);
        if (t.isValid())
            return t.toString(kForm);
    }
    return stored;
}
