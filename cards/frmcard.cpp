/*
 * Builds a modal card window with four tabs and connects their fields and buttons to handlers that
 * look cards up, top them up, report them lost, and open the card list or ledger windows. Every
 * card-number field goes through the same steps. fullCardNo yields a number only once its length
 * equals the station's CardNoLength, then IsValidCard checks it, and refuseCard handles a failure,
 * so lookups start only when a number is whole. FormShow runs on each non-spontaneous show: it
 * clears the form and sets CardNoLength as the maximum length. The constructor makes the form the
 * event filter of the digit fields, whose key presses end in Edit1KeyPress.
 */
#include "cards/frmcard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "cards/card_ops.h"
#include "cards/frmcardlog.h"
#include "cards/frmsearchcard.h"
#include "data/dberror.h"
#include "data/format.h"
#include "data/settings.h"
#include "ui/fields.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kSwipeHint = QStringLiteral("(刷卡或者手工输入)");
const QString kAmountCaption = QStringLiteral("充值金额");

// Creates a named line edit on PARENT. Large ones get a 16-pixel font; the card-number fields at
// the head of the first three tabs use it.
QLineEdit *edit(const QString &name, QWidget *parent, bool large = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (large) {
        QFont f = e->font();
        f.setPixelSize(16);
        e->setFont(f);
    }
    return e;
}

// A read-only display field: disabled like the others of its kind.
QLineEdit *display(const QString &name, QWidget *parent)
{
    QLineEdit *e = edit(name, parent);
    e->setEnabled(false);
    return e;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter belongs to the card reader, it must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLabel *text(const QString &s, QWidget *parent) { return new QLabel(s, parent); }

// A balance as it is stored: 100 -> "100", 12.5 -> "12.5"; NULL -> "".
QString balanceText(const std::optional<Money> &balance) { return balance ? balance->plain() : QString(); }

// The gray swipe hint, placed in the note column beside each card-number field.
QLabel *hint(QWidget *parent)
{
    auto *l = new QLabel(kSwipeHint, parent);
    l->setStyleSheet(QStringLiteral("color: gray;"));
    return l;
}

// label | field | note, one row of a tab's form.
void row(QGridLayout *g, int r, const QString &caption, QWidget *field, QWidget *note = nullptr)
{
    // The caption label gets the field's own parent, is right-aligned in column 0, and the field
    // goes in column 1 and the optional note in column 2.
    QWidget *parent = field->parentWidget();
    g->addWidget(text(caption, parent), r, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(field, r, 1);
    if (note)
        g->addWidget(note, r, 2);
}

// Adds an empty named page to PAGES under CAPTION; formOf gives the page its layout later.
QWidget *tab(QTabWidget *pages, const QString &name, const QString &caption)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    pages->addTab(w, caption);
    return w;
}

// The grid of a tab's fields above its buttons.
QGridLayout *formOf(QWidget *page, QHBoxLayout *buttons)
{
    // The page's own layout has the grid on top, then a stretch that pushes the optional button
    // row to the bottom of the page.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(40, 30, 40, 20);
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(14);
    // Column 1 holds the fields and is at least 220 pixels wide; column 3 takes all spare width,
    // so columns 0 to 2 keep their natural widths.
    g->setColumnMinimumWidth(1, 220);
    g->setColumnStretch(3, 1);
    outer->addLayout(g);
    outer->addStretch(1);
    if (buttons)
        outer->addLayout(buttons);
    return g;
}

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> list)
{
    auto *h = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge; each button is at least 96 pixels
    // wide.
    h->addStretch(1);
    for (QPushButton *b : list) {
        b->setMinimumWidth(96);
        h->addWidget(b);
    }
    return h;
}

}  // namespace

// Lays out the four tabs, makes the card-number, amount and mobile fields digit-only, connects
// every handler, and starts with Button3 disabled.
TFrmCard::TFrmCard(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmCard"));
    setCaption(QStringLiteral("会员卡管理"));

    PageControl1 = new QTabWidget(panClient);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *lay = new QVBoxLayout(panClient);
    lay->addWidget(PageControl1);

    // 会员充值
    TabSheet1 = tab(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("会员充值"));
    Edit1 = edit(QStringLiteral("Edit1"), TabSheet1, true);
    Edit2 = edit(QStringLiteral("Edit2"), TabSheet1);
    Edit3 = edit(QStringLiteral("Edit3"), TabSheet1);
    // The name is limited to 20 characters and the mobile to 11; the card-number fields get their
    // limit only in FormShow, from the station settings.
    Edit3->setMaxLength(20);
    Edit4 = edit(QStringLiteral("Edit4"), TabSheet1);
    Edit4->setMaxLength(11);
    Label15 = new QLabel(TabSheet1);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setStyleSheet(QStringLiteral("color: blue;"));
    // The fields below stay where they are when the balance appears.
    Label15->setText(QStringLiteral("当前余额："));
    // Setting sample text first lets sizeHint measure one line of it, and that height stays as the
    // minimum once the text is cleared.
    Label15->setMinimumHeight(Label15->sizeHint().height());
    Label15->clear();
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("确认充值"), TabSheet1);
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("退出"), TabSheet1);
    {
        QGridLayout *g = formOf(TabSheet1, buttonRow({Button1, Button2}));
        row(g, 0, QStringLiteral("会员卡号"), Edit1, hint(TabSheet1));
        // The balance label spans the field and note columns of row 1, between the card number and
        // the amount.
        g->addWidget(Label15, 1, 1, 1, 2);
        row(g, 2, kAmountCaption, Edit2, text(QStringLiteral("元"), TabSheet1));
        row(g, 3, QStringLiteral("会员姓名"), Edit3);
        row(g, 4, QStringLiteral("手机号码"), Edit4);
    }

    // 挂失/锁卡
    TabSheet2 = tab(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("挂失/锁卡"));
    Edit5 = edit(QStringLiteral("Edit5"), TabSheet2, true);
    CheckBox1 = new QCheckBox(TabSheet2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label11 = new QLabel(QStringLiteral("是否挂失"), TabSheet2);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setStyleSheet(QStringLiteral("color: red;"));
    Label13 = new QLabel(QStringLiteral("余额"), TabSheet2);
    Label13->setObjectName(QStringLiteral("Label13"));
    // Label14 holds ￥ plus the stored balance of the card in Edit5, and goes back to ￥0 whenever
    // that number is not whole.
    Label14 = new QLabel(QStringLiteral("￥0"), TabSheet2);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setStyleSheet(QStringLiteral("color: blue;"));
    // Name and mobile of the card in Edit5 are shown here, filled by Edit5Change and not editable.
    Edit7 = display(QStringLiteral("Edit7"), TabSheet2);
    Edit8 = display(QStringLiteral("Edit8"), TabSheet2);
    Button3 = button(QStringLiteral("Button3"), QStringLiteral("确认"), TabSheet2);
    Button4 = button(QStringLiteral("Button4"), QStringLiteral("退出"), TabSheet2);
    {
        QGridLayout *g = formOf(TabSheet2, buttonRow({Button3, Button4}));
        row(g, 0, QStringLiteral("会员卡号"), Edit5, hint(TabSheet2));
        auto *state = new QHBoxLayout;
        state->addWidget(CheckBox1);
        state->addWidget(Label11);
        state->addSpacing(30);
        state->addWidget(Label13);
        state->addWidget(Label14);
        state->addStretch(1);
        g->addLayout(state, 1, 1, 1, 2);
        row(g, 2, QStringLiteral("会员姓名"), Edit7);
        row(g, 3, QStringLiteral("手机号码"), Edit8);
    }

    // 余额查询
    TabSheet3 = tab(PageControl1, QStringLiteral("TabSheet3"), QStringLiteral("余额查询"));
    Edit6 = edit(QStringLiteral("Edit6"), TabSheet3, true);
    Edit9 = display(QStringLiteral("Edit9"), TabSheet3);
    // The balance of the card in Edit6, in red and without the ￥ sign.
    Edit9->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    Edit10 = display(QStringLiteral("Edit10"), TabSheet3);
    Edit11 = display(QStringLiteral("Edit11"), TabSheet3);
    Button6 = button(QStringLiteral("Button6"), QStringLiteral("退出"), TabSheet3);
    {
        QGridLayout *g = formOf(TabSheet3, buttonRow({Button6}));
        row(g, 0, QStringLiteral("会员卡号"), Edit6, hint(TabSheet3));
        row(g, 1, QStringLiteral("卡余额为"), Edit9, text(QStringLiteral("元"), TabSheet3));
        row(g, 2, QStringLiteral("会员姓名"), Edit10);
        row(g, 3, QStringLiteral("手机号码"), Edit11);
    }

    // 卡清单查询
    TabSheet4 = tab(PageControl1, QStringLiteral("TabSheet4"), QStringLiteral("卡清单查询"));
    Button7 = button(QStringLiteral("Button7"), QStringLiteral("查询所有开卡信息"), TabSheet4);
    Edit12 = edit(QStringLiteral("Edit12"), TabSheet4);
    SpeedButton1 = new QToolButton(TabSheet4);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("查询"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setMinimumWidth(60);
    Button7->setMinimumWidth(180);
    Button8 = button(QStringLiteral("Button8"), QStringLiteral("会员卡流水"), TabSheet4);
    Button8->setMinimumWidth(180);
    {
        // The list tab has no bottom button row: Button7, the card-number search and Button8 all
        // sit in the grid, with SpeedButton1 in column 3 beside the hint.
        QGridLayout *g = formOf(TabSheet4, nullptr);
        g->addWidget(Button7, 0, 1, Qt::AlignLeft);
        row(g, 1, QStringLiteral("卡号"), Edit12, hint(TabSheet4));
        g->addWidget(SpeedButton1, 1, 3, Qt::AlignLeft);
        g->addWidget(Button8, 2, 1, Qt::AlignLeft);
    }

    for (QLineEdit *e : {Edit1, Edit5, Edit6, Edit12})
        e->setToolTip(kSwipeHint);

    // Card numbers, amount and mobile take digits only.
    m_digitFields = {Edit1, Edit5, Edit6, Edit12, Edit2, Edit4};
    // Each digit field gets the form as its key filter (see eventFilter) and digitsOnly. Input
    // methods are switched off, so typing reaches the field as plain key presses.
    for (QLineEdit *e : m_digitFields) {
        e->installEventFilter(this);
        digitsOnly(e);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setInputMethodHints(Qt::ImhDigitsOnly);
    }

    // Text changes on the four card-number fields start the lookups; CheckBox1's toggled signal
    // decides whether Button3 is enabled.
    connectHandler(Edit1, &QLineEdit::textChanged, this, &TFrmCard::Edit1Change);
    connectHandler(Edit5, &QLineEdit::textChanged, this, &TFrmCard::Edit5Change);
    connectHandler(Edit6, &QLineEdit::textChanged, this, &TFrmCard::Edit6Change);
    connectHandler(Edit12, &QLineEdit::textChanged, this, &TFrmCard::Edit12Change);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmCard::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmCard::Button2Click);
    connectHandler(Button3, &QPushButton::clicked, this, &TFrmCard::Button3Click);
    connectHandler(Button4, &QPushButton::clicked, this, &TFrmCard::Button4Click);
    connectHandler(Button6, &QPushButton::clicked, this, &TFrmCard::Button6Click);
    connectHandler(Button7, &QPushButton::clicked, this, &TFrmCard::Button7Click);
    connectHandler(SpeedButton1, &QToolButton::clicked, this, &TFrmCard::SpeedButton1Click);
    connectHandler(Button8, &QPushButton::clicked, this, &TFrmCard::Button8Click);
    connectHandler(CheckBox1, &QCheckBox::toggled, this, &TFrmCard::CheckBox1Click);

    // Reporting a card lost stays impossible until CheckBox1 is ticked.
    Button3->setEnabled(false);
    resize(640, 480);
}

bool TFrmCard::IsValidCard(const QString &number) { return cards::isValid(number); }

// Returns the window to the first tab with every field, the lost check box and the balance label
// empty, focus in Edit1 and Button3 disabled.
void TFrmCard::FormShow()
{
    PageControl1->setCurrentIndex(0);
    // Clearing fires the text-changed handlers with empty text: Edit5Change resets Label14 to ￥0,
    // and the others clear or return.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12})
        e->clear();
    CheckBox1->setChecked(false);
    Label15->clear();
    Edit1->setFocus();
    Button3->setEnabled(false);
    // The card-number length is read again on every showing, so a changed CardNoLength applies the
    // next time the window opens.
    const int length = station().CardNoLength;
    for (QLineEdit *e : {Edit1, Edit5, Edit6, Edit12})
        e->setMaxLength(length);
}

void TFrmCard::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    // Only shows made by the program reset the form; a spontaneous show from the window system
    // keeps what was typed.
    if (!e->spontaneous())
        FormShow();
}

bool TFrmCard::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses on the digit fields go to Edit1KeyPress, whose true result swallows the key;
    // every other event takes the shell's path.
    if (event->type() == QEvent::KeyPress && m_digitFields.contains(watched))
        return Edit1KeyPress(static_cast<QKeyEvent *>(event));
    return TFrmMidShell::eventFilter(watched, event);
}

bool TFrmCard::Edit1KeyPress(QKeyEvent *e)
{
    // Pasting would bring in what the filter keeps out.
    if (e->matches(QKeySequence::Paste)) {
        Msg::beep();
        return true;
    }
    const QString t = e->text();
    // Keys that type no character (arrows, Delete, Home, function keys) pass.
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    // Tab moves on, Escape closes: they are commands, not characters.
    if (c == u'\t' || c == u'\x1b')
        return false;
    // Only a single character passes: a digit, Backspace or Enter. For example '7' passes, while
    // '.' or 'a' beeps and is dropped, so an amount such as 12.5 cannot be typed.
    if (t.size() == 1 && (c == u'\b' || c == u'\r' || (c >= u'0' && c <= u'9')))
        return false;
    Msg::beep();
    return true;
}

QString TFrmCard::fullCardNo(QLineEdit *field) const
{
    const QString no = field->text().trimmed();
    // With CardNoLength 8, " 12345678 " gives "12345678" and "1234567" gives an empty string,
    // which callers read as not yet whole.
    return no.size() == station().CardNoLength ? no : QString();
}

void TFrmCard::refuseCard(QLineEdit *field)
{
    Msg::box(QStringLiteral("此卡无效或者已被挂失!"), kTitle, Msg::Stop);
    field->setFocus();
    Msg::beep();
}

// Label15 is cleared on every change, so it never shows a balance for a number that is no longer
// in Edit1.
void TFrmCard::Edit1Change()
{
    // The balance the top-up will replace, as soon as the number is whole.
    Label15->clear();
    const QString no = fullCardNo(Edit1);
    if (no.isEmpty())
        return;
    if (!IsValidCard(no)) {
        refuseCard(Edit1);
        return;
    }
    // A card that is not found, or found without a stored balance, leaves the label empty.
    if (const auto card = cards::find(no); card && card->money)
        Label15->setText(QStringLiteral("当前余额：￥") + fmt::general(*card->money));
}

void TFrmCard::Edit5Change()
{
    const QString no = fullCardNo(Edit5);
    // Unlike the balance tab, a number that is not whole clears the name, mobile and balance, so a
    // partly retyped number is never shown with an earlier card.
    if (no.isEmpty()) {
        Edit7->clear();
        Edit8->clear();
        Label14->setText(QStringLiteral("￥0"));
        return;
    }
    if (!IsValidCard(no)) {
        refuseCard(Edit5);
        return;
    }
    if (const auto card = cards::find(no)) {
        Edit7->setText(card->name);
        Edit8->setText(card->mobile);
        // A NULL balance shows as ￥ with nothing after it.
        Label14->setText(QStringLiteral("￥") + balanceText(card->money));
    }
}

void TFrmCard::Edit6Change()
{
    // Other lengths leave the last card on display.
    const QString no = fullCardNo(Edit6);
    if (no.isEmpty())
        return;
    if (!IsValidCard(no)) {
        refuseCard(Edit6);
        return;
    }
    if (const auto card = cards::find(no)) {
        Edit10->setText(card->name);
        Edit11->setText(card->mobile);
        // Edit9 takes the stored balance without ￥; a NULL balance leaves it empty.
        Edit9->setText(balanceText(card->money));
    }
}

// Only checks validity; the lookup itself waits for SpeedButton1 or Button8.
void TFrmCard::Edit12Change()
{
    const QString no = fullCardNo(Edit12);
    if (!no.isEmpty() && !IsValidCard(no))
        refuseCard(Edit12);
}

void TFrmCard::Button1Click()
{
    // The checks run in order: card number present, card valid, top-up confirmed, amount present,
    // amount parseable. Then cards::topUp runs, and its outcome picks the message.
    const QString no = Edit1->text().trimmed();
    if (no.isEmpty()) {
        Msg::box(QStringLiteral("请刷卡或者输入会员卡号!"), kTitle, Msg::Stop);
        Edit1->setFocus();
        return;
    }
    if (!IsValidCard(no)) {
        refuseCard(Edit1);
        return;
    }
    // Any answer other than Yes returns with the dialog open and the fields as typed.
    if (Msg::box(QStringLiteral("确定要充值吗？"), kTitle, Msg::Question) != Msg::Yes)
        return;
    const QString typed = Edit2->text().trimmed();
    if (typed.isEmpty()) {
        Msg::box(QStringLiteral("请输入充值金额!"), kTitle, Msg::Stop);
        Edit2->setFocus();
        return;
    }
    // The key filter lets digits only, but a pasted, dropped or set text is
    // not filtered: it must be an amount before anything is stored, and the
    // top-up itself takes whole yuan up to 99,999 only.
    const std::optional<Money> amount = Money::parse(typed);
    if (!amount) {
        // Money::parse gives nothing for text that is not an amount; invalidMoneyText builds the
        // warning from the caption and the typed text.
        Msg::box(invalidMoneyText(kAmountCaption, typed), kTitle, Msg::Warning);
        Edit2->setFocus();
        return;
    }
    cards::Outcome done = cards::Outcome::NoSuchCard;
    // A DbError from topUp ends in the same 充值失败 message as a card that is not found.
    try {
        // The top-up also passes the name and mobile typed in Edit3 and Edit4.
        done = cards::topUp(no, *amount, Edit3->text(), Edit4->text());
    } catch (const DbError &) {
        done = cards::Outcome::NoSuchCard;
    }
    switch (done) {
    case cards::Outcome::BadCardNo:
        refuseCard(Edit1);
        return;
    case cards::Outcome::BadAmount:
        // The upper bound in the message comes from cards::MaxTopUpYuan.
        Msg::box(QStringLiteral("充值金额只能是0到%1之间的整数!").arg(cards::MaxTopUpYuan), kTitle, Msg::Warning);
        Edit2->setFocus();
        return;
    case cards::Outcome::NoSuchCard:
        Msg::box(QStringLiteral("充值失败！"), kTitle, Msg::Stop);
        return;
    case cards::Outcome::Done:
        break;
    }
    // QChar(13) breaks the confirmation into two lines, and the amount appears as plain(), so 100
    // shows as 100元.
    Msg::box(QStringLiteral("卡号") + no + QStringLiteral("充值完毕") + QChar(13) + QStringLiteral("金额为：") +
                 amount->plain() + QStringLiteral("元"),
             kTitle, Msg::Information);
    // The top-up fields are emptied before accept() closes the dialog with an accepted result.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    accept();
}

void TFrmCard::Button2Click() { reject(); }

void TFrmCard::Button3Click()
{
    // Button3 is enabled only while CheckBox1 is ticked, so this runs only after that tick.
    const QString no = Edit5->text().trimmed();
    if (no.isEmpty()) {
        Msg::box(QStringLiteral("请刷卡或者输入会员卡号!"), kTitle, Msg::Stop);
        Edit5->setFocus();
        return;
    }
    if (!IsValidCard(no)) {
        refuseCard(Edit5);
        return;
    }
    // Answering anything but Yes rejects the whole dialog, not only the report.
    if (Msg::box(QStringLiteral("确定要挂失卡 【") + no + QStringLiteral("】 吗？"), kTitle, Msg::Question) != Msg::Yes) {
        reject();
        return;
    }
    // A failure goes to the general error handler; the window stays open.
    if (cards::reportLost(no) != cards::Outcome::Done) {
        refuseCard(Edit5);
        return;
    }
    Msg::box(QStringLiteral("操作成功!"), kTitle, Msg::Information);
    // On success the lost tab is emptied and CheckBox1 is unticked, which disables Button3 again
    // before the dialog is accepted.
    Edit5->clear();
    Edit8->clear();
    Edit7->clear();
    Label14->setText(QStringLiteral("￥0"));
    CheckBox1->setChecked(false);
    accept();
}

void TFrmCard::Button4Click() { reject(); }

void TFrmCard::Button6Click() { reject(); }

// Button3 follows the check box on every toggle, including the untick after a report.
void TFrmCard::CheckBox1Click() { Button3->setEnabled(CheckBox1->isChecked()); }

// Runs the shared search window from TFrmSearchCard::instance modally.
void TFrmCard::showSearch(TFrmSearchCard *search) { search->exec(); }

void TFrmCard::Button8Click()
{
    // The card of the list tab, when one is typed whole; every card otherwise.
    TFrmCardLog log(this);
    // An empty Edit1 makes the ledger list every card. The ledger queries on its own when shown,
    // so the number is set before exec.
    log.Edit1->setText(fullCardNo(Edit12));
    log.exec();
}

void TFrmCard::Button7Click()
{
    TFrmSearchCard *search = TFrmSearchCard::instance();
    // The search window's FormShow reads AllCards when it is shown, so the flag is set before
    // showSearch.
    search->AllCards = true;
    showSearch(search);
}

void TFrmCard::SpeedButton1Click()
{
    // Needs a whole, valid number in Edit12. A number that passes without a card being found still
    // opens the search, with empty name, mobile and balance.
    const QString no = fullCardNo(Edit12);
    if (no.isEmpty())
        return;
    if (!IsValidCard(no)) {
        refuseCard(Edit12);
        return;
    }
    const auto card = cards::find(no);
    TFrmSearchCard *search = TFrmSearchCard::instance();
    search->AllCards = false;
    // These fields fill the search window's header in its FormShow, so they must be set before it
    // is shown.
    search->CardNoText = no;
    search->NameText = card ? card->name : QString();
    search->MobileText = card ? card->mobile : QString();
    search->MoneyText = card ? balanceText(card->money) : QString();
    showSearch(search);
}
