#pragma once
// A visit as the statistics windows need it to offer a plate change.

#include <QString>

#include "data/money.h"
#include "data/section.h"

struct VisitState {
    bool exists = false;
    int libflag = 0;    // 0 open, 1 closed, 8 on account
    QString plate;
    Section section = Section::Men;
    Money money;        // libmoney
};

VisitState VisitOf(qint64 visitId);
