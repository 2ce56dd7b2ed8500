/*
 * Merges the plates typed into Edit1 (men) and Edit2 (women) into the open visit held in visit,
 * calling MergeInto once for each section whose list is non-empty. It first asks for confirmation,
 * checks that visit.plate parses as a number, and checks through OpenVisitId that the paying visit
 * is still open. reloadList is emitted for each section merged from, even when MergeInto throws
 * DbError; in that case both fields are cleared and the error is shown. The dialog accepts only
 * when at least one visit was merged.
 */
#include "billing/frmsum.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "billing/merge_ops.h"
#include "data/dberror.h"
#include "frontdesk/lookup_ops.h"
#include "ui/fields.h"
#include "ui/handler.h"
#include "ui/msgbox.h"
#include "ui/named.h"

namespace {

const QString kTitle = QStringLiteral("系统提示");

}  // namespace

TFrmSum::TFrmSum(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmSum"));
    setCaption(QStringLiteral("账 目 合 并"));
    Label1 = labCaption;

    QFont bigger = font();
    bigger.setPointSize(bigger.pointSize() + 3);

    Label2 = named(new QLabel(QStringLiteral("将"), panClient), "Label2");
    Label7 = named(new QLabel(panClient), "Label7");
    Label7->setStyleSheet(QStringLiteral("color: #ff0000;"));
    QFont bold = bigger;
    bold.setBold(true);
    Label7->setFont(bold);
    Label3 = named(new QLabel(QStringLiteral("与"), panClient), "Label3");
    Label4 = named(new QLabel(QStringLiteral("男宾"), panClient), "Label4");
    Edit1 = named(new QLineEdit(panClient), "Edit1");
    Label8 = named(new QLabel(QStringLiteral("号"), panClient), "Label8");
    Label5 = named(new QLabel(QStringLiteral("女宾"), panClient), "Label5");
    Edit2 = named(new QLineEdit(panClient), "Edit2");
    Label9 = named(new QLabel(QStringLiteral("号"), panClient), "Label9");
    Label6 = named(new QLabel(QStringLiteral("账目进行合并"), panClient), "Label6");
    Label10 = named(new QLabel(QStringLiteral("格式：2*5*18"), panClient), "Label10");
    Label10->setStyleSheet(QStringLiteral("color: #ff0000;"));
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, Label3, Label4, Edit1, Label8, Label5, Edit2, Label9,
                                                       Label6, Label10})
        w->setFont(bigger);

    Button1 = named(new QPushButton(QStringLiteral("合  帐"), panClient), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("退  出"), panClient), "Button2");
    // With no auto-default button, Enter in either field reaches only the event filter.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);


    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);
    grid->addWidget(Label2, 0, 0, Qt::AlignRight);
    grid->addWidget(Label7, 0, 1);
    grid->addWidget(Label3, 0, 2);
    grid->addWidget(Label4, 1, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Label8, 1, 2);
    grid->addWidget(Label5, 2, 0, Qt::AlignRight);
    grid->addWidget(Edit2, 2, 1);
    grid->addWidget(Label9, 2, 2);
    grid->addWidget(Label6, 3, 1);
    grid->addWidget(Label10, 4, 1);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);

    auto *lay = new QVBoxLayout(panClient);
    lay->setContentsMargins(60, 30, 60, 20);
    lay->addLayout(grid);
    lay->addStretch(1);
    lay->addLayout(buttons);

    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    // Plate lists: digits, "*" and blanks between them.
    acceptOnly(Edit1, QStringLiteral("[0-9* ]*"));
    acceptOnly(Edit2, QStringLiteral("[0-9* ]*"));
    connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectHandler(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

bool TFrmSum::eventFilter(QObject *watched, QEvent *event)
{
    // Edit1KeyDown / Edit2KeyDown: Enter in a filled field merges.
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter is always consumed; it merges only when the field it was pressed in is non-empty.
        // Button1->click() emits clicked, so the merge still runs through Button1Click.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (!static_cast<QLineEdit *>(watched)->text().isEmpty())
                Button1->click();
            return true;
        }
    }
    return TFrmMidShell::eventFilter(watched, event);
}

void TFrmSum::Button1Click()
{
    if (Msg::box(QStringLiteral("确定进行合帐吗？"), kTitle, Msg::Question) != Msg::Yes)
        return;

    // The number is parsed only to check it. For example "12" passes, while "" or "1a" fails; both
    // lists are then cleared and the method returns without a message.
    bool plateOk = false;
    const QString plate = visit.plate.trimmed();
    plate.toLongLong(&plateOk);
    if (!plateOk) {
        Edit1->clear();
        Edit2->clear();
        return;
    }
    // The paying visit may have been settled since the dialog was filled.
    if (OpenVisitId(visit.section, plate) == 0) {
        Msg::box(guestName(visit.section) + QStringLiteral(" ") + plate +
                     QStringLiteral(" 号已没有未结的账目，不能合帐！"),
                 kTitle, Msg::Warning);
        return;
    }

    // Edit1 lists men's plates, Edit2 women's.
    const QString lists[2] = {Edit1->text(), Edit2->text()};
    int merged = 0;
    for (Section source : AllSections) {
        // sexCode(source) picks which field's text belongs to this section, so the order of lists
        // must match those codes.
        const QString &list = lists[sexCode(source)];
        if (list.isEmpty())
            continue;
        try {
            // merged adds up the counts MergeInto returns; for example, 2 from the men's list and
            // 1 from the women's gives 3.
            merged += MergeInto(visit.section, source, plate, list);
        } catch (const DbError &e) {
            // A failure stops the loop, but this section's list is still reloaded so it shows the
            // current database state.
            emit reloadList(source);
            Edit1->clear();
            Edit2->clear();
            Msg::box(e.text(), kTitle, Msg::Stop);
            return;
        }
        emit reloadList(source);
    }
    // Nothing merged is no success: the lists stay for another try.
    if (merged == 0) {
        Msg::box(QStringLiteral("没有合并任何账目，请检查号牌！"), kTitle, Msg::Warning);
        Edit1->setFocus();
        return;
    }
    Edit1->clear();
    Edit2->clear();
    Msg::box(QStringLiteral("账目合并完毕！"), kTitle, Msg::Information);
    // The fields are emptied before accepting, so the shared instance opens clean next time.
    accept();
}

void TFrmSum::Button2Click() { reject(); }
