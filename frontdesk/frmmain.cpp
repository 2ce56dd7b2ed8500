#include "frontdesk/frmmain.h"

TFrmMain::TFrmMain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("CalderisV1.1"));
}
