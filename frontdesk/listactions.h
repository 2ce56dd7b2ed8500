#pragma once
// The actions of the occupancy lists that talk to the cashier.

#include <QString>

#include "data/section.h"

// The whole 挂账 action of a list's popup menu: asks, puts the visit on
// account and tells so. Returns true when the section's list must be
// reloaded.
bool PutOnAccountAction(Section section, const QString &plate);
