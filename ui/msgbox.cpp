/*
 * Routes message boxes, input boxes and beeps either to real Qt dialogs or, while a
 * ScriptedAnswerer is installed, to that answerer's record list and answer queues, so tests run
 * without any window opening. The one global pointer g_script is set by each answerer's
 * constructor and cleared by its destructor only while it still points at that answerer, so the
 * most recently built answerer is the one in use. box reads platform-style flags: low nibble 4
 * selects the Yes/No pair, the high nibble picks the icon.
 */
#include "ui/msgbox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Null means real dialogs; box, input and beep each check it before doing anything else.
Msg::ScriptedAnswerer *g_script = nullptr;

// A box opened from inside another dialog is parented to that dialog and stays above it; otherwise
// the active window is used, which may be null.
QWidget *owner() { return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                            : QApplication::activeWindow(); }

// A box at least as wide as its whole title needs on the title bar (the
// window manager's buttons and margins take about 120 pixels more).
void roomForTitle(QMessageBox &mb, const QString &title)
{
    auto *grid = qobject_cast<QGridLayout *>(mb.layout());
    if (!grid)
        return;
    QFont f = mb.font();
    f.setBold(true);
    const int need = QFontMetrics(f).horizontalAdvance(title) + 120;
    // The spacer spans every column of a new bottom row and is 0 high, so it can only widen the
    // box, never add height.
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
}  // namespace

namespace Msg {

int box(const QString &text, const QString &title, int flags)
{
    // Worked flags: WarningYesNo 52 is 0x34, low nibble 4, so yesNo is true; Question 36 is 0x24,
    // also Yes/No; Warning 48 is 0x30, low nibble 0, so only OK.
    const bool yesNo = (flags & 0x0F) == 4;
    if (g_script) {
        g_script->records.append({Record::Box, title, text, flags, false});
        // Queued answers are returned as queued, whatever buttons the flags would have shown.
        if (!g_script->answers.isEmpty())
            return g_script->answers.takeFirst();
        return yesNo ? Yes : Ok;
    }
    QMessageBox mb(owner());
    mb.setWindowTitle(title);
    mb.setText(text);
    // The high nibble picks the icon: 52 & 0xF0 is 0x30, so WarningYesNo gets the warning icon; 36
    // gives 0x20, the question icon.
    switch (flags & 0xF0) {
    case 0x10: mb.setIcon(QMessageBox::Critical); break;
    case 0x20: mb.setIcon(QMessageBox::Question); break;
    case 0x30: mb.setIcon(QMessageBox::Warning); break;
    case 0x40: mb.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if (yesNo) {
        QPushButton *yes = mb.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton *no = mb.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        mb.setDefaultButton(yes);
        mb.setEscapeButton(no);
        roomForTitle(mb, title);
        mb.exec();
        // Escape presses 否, so every way of closing except clicking 是 returns No.
        return mb.clickedButton() == yes ? Yes : No;
    }
    QPushButton *ok = mb.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    mb.setDefaultButton(ok);
    // Escape and the close button both answer OK, and the result is Ok in every case.
    mb.setEscapeButton(ok);
    roomForTitle(mb, title);
    mb.exec();
    return Ok;
}

QString input(const QString &title, const QString &prompt, const QString &value, bool password)
{
    if (g_script) {
        g_script->records.append({Record::Input, title, prompt, 0, password});
        // The prompt goes into the record's text field; the default value is neither recorded nor
        // returned, and an empty queue answers like a cancel.
        return g_script->inputs.isEmpty() ? QString() : g_script->inputs.takeFirst();
    }
    QInputDialog dlg(owner());
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (password)
        dlg.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    // A cancel and an accepted empty text both come back as an empty string.
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.textValue();
}

void beep()
{
    if (g_script) {
        g_script->records.append({Record::Beep, QString(), QString(), 0, false});
        return;
    }
    QApplication::beep();
}

ScriptedAnswerer::ScriptedAnswerer() { g_script = this; }
ScriptedAnswerer::~ScriptedAnswerer()
{
    // Only the installed answerer uninstalls itself; destroying an older one leaves a newer one in
    // place, and no earlier answerer is reinstalled.
    if (g_script == this)
        g_script = nullptr;
}

QList<Record> ScriptedAnswerer::boxes() const
{
    QList<Record> out;
    // Keeps the records' order.
    for (const Record &r : records)
        if (r.kind == Record::Box)
            out << r;
    return out;
}

int ScriptedAnswerer::beeps() const
{
    int n = 0;
    for (const Record &r : records)
        n += r.kind == Record::Beep;
    return n;
}

}  // namespace Msg
