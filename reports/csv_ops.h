#pragma once
// CSV files of the lists, as a spreadsheet on a Chinese Windows desktop
// opens them: UTF-8 with a byte-order mark, rows ended by CR LF, a field in
// double quotes when it holds a comma, a quote or a line break (its quotes
// doubled). The file is written under a temporary name beside its place
// and takes its name only when it is complete: a cancelled or failed
// export leaves no half file, and an older file of that name stays as it
// was until the new one replaces it.

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "data/money.h"

class CsvWriter {
public:
    explicit CsvWriter(const QString &path);
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;
    // A writer that was not committed removes its temporary file.
    ~CsvWriter() = default;

    // Creates the temporary file and writes the byte-order mark; false
    // (with error()) when it cannot be created.
    bool open();
    // One field of the row being written.
    CsvWriter &field(QStringView text);
    // Ends the row; the header row counts as a row.
    void endRow();
    void row(const QStringList &fields);
    // Writes what is left and gives the file its name; false (with error())
    // when any of it could not be written. Nothing is left behind then.
    bool commit();
    // Drops the temporary file; nothing is written at PATH.
    void cancel();

    qint64 rows() const { return m_rows; }
    QString error() const;

    // Money as a plain number with two decimals: "12.50", "-3.00".
    static QString amount(Money value) { return value.toString(); }
    // A stored time as "yyyy-MM-dd hh:mm:ss"; a time stored in another
    // form that reads as one (ISO with a "T", with milliseconds, a day
    // alone) is written in that form, anything else as it is stored.
    static QString time(const QString &stored);

private:
    void flush();

    QSaveFile m_file;
    QByteArray m_buffer;
    qint64 m_rows = 0;
    bool m_inRow = false;
    bool m_failed = false;
};
