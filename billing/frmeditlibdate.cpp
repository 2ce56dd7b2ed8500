/*
 * Builds the plate-change dialog and, on save, checks the typed plate, passes the move to
 * ChangePlate and turns each PlateChange result into a warning or a success. Key presses in Edit2
 * pass through eventFilter. Enter saves, editing and navigation keys go through untouched, and
 * every other key goes to Edit2KeyPress, which keeps only digits and Backspace. After a successful
 * change it emits reloadList for both the women's and the men's section, then accepts.
 */
#include "billing/frmeditlibdate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/platechange_ops.h"
#include "ui/fields.h"
#include "ui/handler.h"
#include "ui/msgbox.h"
#include "ui/named.h"

namespace {

// The one caption shared by every message box in this dialog.
const QString kTitle = QStringLiteral("系统提示");

}  // namespace

TFrmEditLibDate::TFrmEditLibDate(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmEditLibDate"));
    setCaption(QStringLiteral("数 据 修 改"));
    Label1 = labCaption;

    // The labels and fields use a font 3 points above the dialog's own; its bold copy, red, is
    // kept for the old-plate and money values the caller fills in.
    QFont bigger = font();
    bigger.setPointSize(bigger.pointSize() + 3);
    QFont red = bigger;
    red.setBold(true);

    Label4 = named(new QLabel(QStringLiteral("原号牌："), panClient), "Label4");
    Label6 = named(new QLabel(panClient), "Label6");
    Label5 = named(new QLabel(QStringLiteral("金额："), panClient), "Label5");
    Label7 = named(new QLabel(panClient), "Label7");
    for (QLabel *l : {Label6, Label7}) {
        l->setFont(red);
        l->setStyleSheet(QStringLiteral("color: #ff0000;"));
    }
    Label2 = named(new QLabel(QStringLiteral("号码牌"), panClient), "Label2");
    Edit2 = named(new QLineEdit(panClient), "Edit2");
    // Together with digitsOnly and the key filter, this limits the new plate to at most three
    // digits.
    Edit2->setMaxLength(3);
    Label3 = named(new QLabel(QStringLiteral("金 额"), panClient), "Label3");
    Edit3 = named(new QLineEdit(panClient), "Edit3");
    // Edit3 only displays the money caption set by the caller; save still refuses when it is
    // blank.
    Edit3->setReadOnly(true);
    Edit3->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{Label4, Label5, Label2, Edit2, Label3, Edit3})
        w->setFont(bigger);

    btnsave = named(new QPushButton(QStringLiteral("修   改"), panClient), "btnsave");
    btnexit = named(new QPushButton(QStringLiteral("退  出"), panClient), "btnexit");
    // With no auto-default button, Enter in Edit2 reaches only the event filter, which saves once.
    btnsave->setAutoDefault(false);
    btnexit->setAutoDefault(false);


    auto *was = new QHBoxLayout;
    was->addWidget(Label4);
    was->addWidget(Label6);
    was->addSpacing(40);
    was->addWidget(Label5);
    was->addWidget(Label7);
    was->addStretch(1);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(16);
    grid->addWidget(Label2, 0, 0, Qt::AlignRight);
    grid->addWidget(Edit2, 0, 1);
    grid->addWidget(Label3, 1, 0, Qt::AlignRight);
    grid->addWidget(Edit3, 1, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnsave);
    buttons->addWidget(btnexit);
    buttons->addStretch(1);

    auto *lay = new QVBoxLayout(panClient);
    lay->setContentsMargins(80, 30, 80, 20);
    lay->addLayout(was);
    lay->addSpacing(20);
    lay->addLayout(grid);
    lay->addStretch(1);
    lay->addLayout(buttons);

    // The filter handles Enter and per-key checks; digitsOnly guards the text in other ways as
    // well.
    Edit2->installEventFilter(this);
    digitsOnly(Edit2);
    connectHandler(btnsave, &QPushButton::clicked, this, [this] { btnsaveClick(); });
    connectHandler(btnexit, &QPushButton::clicked, this, [this] { btnexitClick(); });
}

// A key passes only if its text is a single character from '0' to '9', or if it is Backspace. For
// example "7" returns false (kept), while "a", an empty text or a two-character text returns true
// (dropped).
bool TFrmEditLibDate::Edit2KeyPress(const QString &text, int key)
{
    if (key == Qt::Key_Backspace)
        return false;
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9')
        return false;
    return true;
}

bool TFrmEditLibDate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:  // Edit2KeyDown: Enter saves
            btnsaveClick();
            return true;
        // These keys have no single-digit text, so Edit2KeyPress would drop them; returning false
        // lets QLineEdit handle them.
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
        case Qt::Key_Delete: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape:
            return false;
        default:
            return Edit2KeyPress(k->text(), k->key());
        }
    }
    return TFrmMidShell::eventFilter(watched, event);
}

// clearFirst chooses whether Edit2 is emptied and focused before the modal warning or after it.
// Either way the user returns to an empty, focused field.
void TFrmEditLibDate::refuse(const QString &text, bool clearFirst)
{
    if (clearFirst) {
        Edit2->clear();
        Edit2->setFocus();
    }
    Msg::box(text, kTitle, Msg::Warning);
    if (!clearFirst) {
        Edit2->clear();
        Edit2->setFocus();
    }
}

void TFrmEditLibDate::btnsaveClick()
{
    // Because the text is trimmed, a field holding only blanks counts as empty.
    const QString typed = Edit2->text().trimmed();
    if (typed.isEmpty() || Edit3->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("请输入号牌!"), false);
        return;
    }
    // Only Done falls through to the success path; each other result warns and leaves the dialog
    // open.
    switch (ChangePlate(visit, typed)) {
    case PlateChange::Done:
        break;
    case PlateChange::BadPlate:
        refuse(QStringLiteral("请输入正确号牌!"), true);
        return;
    case PlateChange::InUse:
        refuse(QStringLiteral("此号牌已经在使用中!"), false);
        return;
    case PlateChange::NotMoved:
        refuse(QStringLiteral("此账目已结账或已换号，未做修改！"), false);
        return;
    }
    Msg::box(QStringLiteral("换号成功！"), kTitle, Msg::Information);
    // Both sections are reloaded, whichever one the visit belongs to.
    emit reloadList(Section::Women);
    emit reloadList(Section::Men);
    accept();
}

void TFrmEditLibDate::btnexitClick() { reject(); }
