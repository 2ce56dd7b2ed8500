#pragma once
// The lists of the report windows as CSV files (CsvWriter): settled bills,
// a technician's records, the consumption lines, an item's issues and the
// card list. Each exporter reads the rows its window lists, through the
// same statements and in the same order, and writes the columns the window
// shows under the captions it shows; amounts without "￥" as plain numbers
// with two decimals. The windows' "导出" and `calderis-admin export` both
// run these.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace exports {

enum class Report {
    History,      // 已结帐目查询: the settled bills
    Technician,   // 技师薪酬统计: one technician's records
    Consumption,  // 数据统计: every line of the period
    StockOut,     // 商品出库查询: one item's issues
    Cards,        // 卡清单查询: the card list
};

// What to export, as the report's window asks for it.
struct Request {
    Report report = Report::Consumption;
    QDateTime start, end;        // the period (every report but the cards)
    QString technician;          // Technician: the technician's number
    QString item;                // StockOut: the item's code
    bool allCards = true;        // Cards: all cards, or the card CARDNO
    QString cardNo;
    bool withPayments = false;   // Cards: each card followed by its payments
};

// The report of a command-line name: history, technician, consumption,
// stockout, cards.
std::optional<Report> reportNamed(const QString &name);
QStringList reportNames();

// The name of the report's window without its spacing: "数据统计".
QString title(Report report);

// The name the save dialog offers: the title, what was chosen and the
// period, "数据统计-2026-11-12-2026-12-12.csv",
// "技师薪酬统计-8-2026-12-01-2026-12-31.csv"; for the cards the day of the
// export, "卡清单查询-2026-12-12.csv".
QString fileName(const Request &request);

// The header row: the captions of the columns the window shows.
QStringList captions(Report report);

// Called as the export goes on, with the rows written so far and the share
// of the work done (0 to 1; below 0 when it is not known); returning false
// cancels the export.
using Progress = std::function<bool(qint64 rows, double done)>;

struct Result {
    enum Status { Written, Cancelled, Failed };
    Status status = Failed;
    qint64 rows = 0;   // list rows written, the header not counted
    QString error;     // Failed: why the file could not be written
};

// Writes the report's list to PATH: the whole file, or nothing (a file
// already at PATH stays as it was). PROGRESS is called before the first
// row, every few thousand rows and before the file is completed. A
// statement that fails throws DbError, and nothing is written either.
Result write(const Request &request, const QString &path, const Progress &progress = {});

}  // namespace exports
