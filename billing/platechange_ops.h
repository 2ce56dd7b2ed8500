#pragma once
// Moving an open visit to another plate number (换号).

#include <QString>

#include "data/section.h"

// Whether PLATE has an open visit in the section.
bool PlateInUse(Section section, const QString &plate);

// Rewrites the open visit, its open lines and its open service records to
// NEWPLATE, stored as the decimal text of its value; one transaction.
// Returns false, changing nothing, when NEWPLATE is already open in the
// visit's section.
bool ChangePlate(const VisitRef &visit, int newPlate);
