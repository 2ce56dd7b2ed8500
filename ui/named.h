#pragma once
#include <QLatin1String>

// Gives W its designer name as objectName(), so code, tests and readers find
// a control by the same word: named(new QLabel(panClient), "Label3").
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
