#pragma once
// 修改 in the statistics windows: the plate-change dialog for the visit a
// row belongs to.

#include <memory>

#include "billing/frmeditlibdate.h"

// A plate-change dialog filled for the visit VISITID (its key, plate,
// section and money caption) when the visit is still open; otherwise a
// warning that only an open visit can change its plate, and nothing.
std::unique_ptr<TFrmEditLibDate> PlateChangeFor(QWidget *parent, qint64 visitId);

// The warning shown when the visit is no longer open.
QString closedVisitWarning();
