/*
 * A password-change window with two star-masked fields, old and new password, and a visible button
 * plus a hidden one, both wired to Button1Click. Each show the application starts empties both
 * fields. A click hands both texts to password::changePassword and reports the result in a message
 * box.
 */
#include "masterdata/frmini.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "masterdata/mdwidgets.h"
#include "masterdata/password_ops.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

TFrmini::TFrmini(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("Frmini"));
    setCaption(QStringLiteral("密 码 修 改 "));

    QWidget *c = panClient;
    Edit1 = md::edit(c, QStringLiteral("Edit1"));
    md::maskWithStars(Edit1);
    Edit2 = md::edit(c, QStringLiteral("Edit2"));
    md::maskWithStars(Edit2);
    BitBtn1 = md::button(c, QStringLiteral("BitBtn1"), QStringLiteral("修 改 密 码"));
    Button1 = md::button(c, QStringLiteral("Button1"), QStringLiteral("  修 改 密 码  "));
    // Hidden, yet still connected to Button1Click below, so clicking it from code changes the
    // password just as BitBtn1 does.
    Button1->setVisible(false);

    auto *form = new QGridLayout;
    form->addWidget(md::label(c, QStringLiteral("原密码")), 0, 0);
    form->addWidget(Edit1, 0, 1);
    form->addWidget(md::label(c, QStringLiteral("新密码")), 1, 0);
    form->addWidget(Edit2, 1, 1);
    form->addWidget(BitBtn1, 2, 1, Qt::AlignRight);
    form->setColumnStretch(1, 1);

    for (QLineEdit *e : {Edit1, Edit2})
        e->setFixedWidth(220);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(form);
    row->addStretch(1);
    auto *lay = new QVBoxLayout(c);
    lay->addStretch(1);
    lay->addLayout(row);
    lay->addStretch(1);
    resize(640, 480);

    connectHandler(BitBtn1, &QPushButton::clicked, this, &TFrmini::Button1Click);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmini::Button1Click);
}

void TFrmini::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only
    // shows the application starts clear the fields, so typed text survives un-minimising.
    if (!e->spontaneous())
        FormShow();
}

void TFrmini::FormShow()
{
    Edit1->clear();
    Edit2->clear();
}

void TFrmini::Button1Click()
{
    const QString title = QStringLiteral("系统提示");
    // Any false result is reported as a wrong old password; in both outcomes the fields keep what
    // was typed.
    if (!password::changePassword(Edit1->text(), Edit2->text())) {
        Msg::box(QStringLiteral("原密码输入错误！"), title, Msg::Stop);
        return;
    }
    Msg::box(QStringLiteral("密码修改完毕！"), title, Msg::Information);
}
