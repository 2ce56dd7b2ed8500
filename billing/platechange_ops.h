#pragma once
// Moving an open visit to another plate number (换号).

#include <QString>

// Whether PLATE has an open visit in section SEX.
bool PlateInUse(const QString &plate, const QString &sex);

// Rewrites the open visit VISITID of OLDPLATE in section SEX, its open
// lines and its open service records to NEWPLATE, stored as the decimal
// text of its value; one transaction. Returns false, changing nothing,
// when NEWPLATE is already open in that section.
bool ChangePlate(const QString &visitId, const QString &oldPlate, const QString &sex, int newPlate);
