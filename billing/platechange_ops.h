#pragma once
// Moving an open visit to another plate number (换号).

#include <QString>

#include "data/section.h"

// Whether PLATE has an open visit in the section.
bool PlateInUse(Section section, const QString &plate);

enum class PlateChange {
    Done,
    BadPlate,  // the new plate is not 0 to 100 in digits
    InUse,     // the new plate is open in the visit's section
    NotMoved,  // the visit is no longer open under its old plate (settled or moved meanwhile)
};

// Rewrites the open visit, its open lines and its open service records to
// NEWPLATE as typed: 0 to 100 in digits, stored as the decimal text of its
// value ("007" -> "7"); one transaction. Any result but Done has changed
// nothing.
PlateChange ChangePlate(const VisitRef &visit, const QString &newPlate);
