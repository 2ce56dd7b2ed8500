#include "ui/frmshell.h"

#include <QVBoxLayout>

namespace {
template <class W>
void build(W *w, QWidget *&client, QLabel *&caption)
{
    auto *lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    caption = new QLabel(w);
    caption->setObjectName(QStringLiteral("labCaption"));
    client = new QWidget(w);
    client->setObjectName(QStringLiteral("panClient"));
    lay->addWidget(caption);
    lay->addWidget(client, 1);
    w->setMinimumSize(640, 480);
}
}  // namespace

TFrmShell::TFrmShell(QWidget *parent) : QWidget(parent) { build(this, panClient, labCaption); }
void TFrmShell::setCaption(const QString &text) { labCaption->setText(text); setWindowTitle(text); }
QString TFrmShell::caption() const { return labCaption->text(); }

TFrmMidShell::TFrmMidShell(QWidget *parent) : QDialog(parent) { build(this, panClient, labCaption); }
void TFrmMidShell::setCaption(const QString &text) { labCaption->setText(text); setWindowTitle(text); }
QString TFrmMidShell::caption() const { return labCaption->text(); }
