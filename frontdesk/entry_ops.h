#pragma once
// Check-in and consumption entry: the line the cashier types into a
// section's entry field, cut into items and written to the
// visit, its lines, the day's guest count and the stock.
//
// 录入 (items):  plate.code.code...   opens the visit when the plate has none
//                                     open in the section, charges each code
// 报账 (report): plate.amount.jsno     records a technician's service
//
// Each submitted line is one transaction: all of it lands or none of it.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "data/money.h"
#include "data/section.h"

// The entry grammar. Blanks and control characters at the start are
// skipped; an item ends at "." or at a blank or control character; after an
// item blanks are skipped and a "." is consumed together with the blanks
// after it; two "." in a row give an empty item between them and a "." as
// the very last character a final empty item; an item that begins with a
// double quote runs to the closing quote ("" inside stands for one quote)
// and loses its quotes. "12.3.5", "12 3 5" and "12. 3 .5" all give 12, 3, 5.
QStringList SplitEntry(const QString &text);

// A plate typed by the cashier: a whole number from 0 to 200 written in
// digits. Returns the decimal text of its value ("012" -> "12"), the form in
// which plates are stored, or nothing for any other text.
std::optional<QString> ParsePlate(const QString &typed);

enum class EntryResult {
    Done,
    MissingItem,  // a code without a tbl_param row: nothing was written
    BadEntry,     // no plate, or a plate that is not 0..200 in digits: nothing was written
    BadReport,    // 报账 without a whole amount of 0 to 99,999 yuan in digits: nothing was written
    UnknownTechnician,  // 报账 naming a technician that does not exist: nothing was written
    IllegalReport,  // women's 报账 of a plate and an amount alone for an open visit, or one the
                    // database refused from the technician record on: nothing was written
    PlateInUse,  // the plate had no open visit when the entry began, and another desk opened
                 // one in the section before it could: nothing was written
};

// What the cashier is told for PlateInUse: the plate of the entry TEXT,
// and that nothing of the entry was stored.
QString PlateInUseText(const QString &text);

// The technician number of a 报账 line ("" when it has none).
QString ReportedTechnician(const QString &text);

// 录入: plate followed by item codes. A plate alone opens the visit at the
// station's IniPrice with an admission line (RootParam), or adds nothing to
// a visit already open; an open visit whose lines were all deleted gets its
// admission line back and its total rises by the line's price, as it does
// for every line. Throws DbError when the database refuses; the
// entry then leaves no trace.
EntryResult EnterItems(Section section, const QString &text);

// 报账: plate, amount in whole yuan (0 to 99,999), technician number. Opens the visit at
// the amount when none is open (not counted as a guest), raises the total,
// and writes the technician record and the service line with its copy.
// Throws DbError when the database refuses before the technician record;
// in the women's section a refusal from the technician record on gives
// IllegalReport. Either way nothing is left behind.
EntryResult ReportService(Section section, const QString &text);

// The price of an item code; nothing when no tbl_param row has that code
// (a price of 2009 is an ordinary price).
std::optional<Money> ItemPrice(const QString &code);
// Whether the item takes part in stock keeping (IfKc > 0); false when unknown.
bool IsStockTracked(const QString &code);
// The item's tbl_param.ID; 0 when unknown.
qint64 ItemIdOfCode(const QString &code);

// A technician's service record in tbl_lib_js, dated today (flagdata "yyyymmdd").
void AddTechnicianRecord(const QString &jsno, const QString &plate, Money amount, const QDateTime &when,
                         qint64 visitId);

enum class LineTable { Detail, DetailBack };  // tbl_detail or its copy tbl_detail_back
// A service line of a visit in TABLE.
void AddServiceLine(LineTable table, const QString &jsno, const QString &plate, const QString &text,
                    Money amount, const QDateTime &when, qint64 visitId);
