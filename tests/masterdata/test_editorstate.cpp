// The one state machine behind the add / edit / delete / cancel / save
// buttons of the master-data editors, taken from the real windows: for each
// editor, which buttons and fields are open after each sequence of events.
#include <QtTest>

#include <memory>

#include "masterdata/editorstate.h"
#include "masterdata/frmjs.h"
#include "masterdata/frmsystem.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

// One editor of a window: its state machine and its controls by name, in
// the order add, edit, delete, cancel, save (empty where it has none).
struct Editor {
    std::unique_ptr<QDialog> window;
    EditorState *state = nullptr;
    QStringList buttons;
    QStringList fields;
};

Editor open(const QString &name)
{
    Editor e;
    if (name == QStringLiteral("technicians")) {
        auto *w = new TFrmJS;
        e.window.reset(w);
        e.state = &w->state();
        e.buttons = {QStringLiteral("btnadd"), QStringLiteral("btnedit"), QStringLiteral("Button2"),
                     QStringLiteral("btncancel"), QStringLiteral("btnsave")};
        e.fields = {QStringLiteral("edtno"), QStringLiteral("edtname"), QStringLiteral("edtmemo")};
        return e;
    }
    auto *w = new TFrmSystem;
    e.window.reset(w);
    if (name == QStringLiteral("items")) {
        e.state = &w->TabSheet1->state();
        e.buttons = {QStringLiteral("btnadd"), QStringLiteral("btnedit"), QStringLiteral("Button1"),
                     QStringLiteral("btncancel"), QStringLiteral("btnsave")};
        e.fields = {QStringLiteral("edtno"), QStringLiteral("edtname"), QStringLiteral("edtprice"),
                    QStringLiteral("edtmemo")};
    } else if (name == QStringLiteral("services")) {
        e.state = &w->TabSheet4->state();
        e.buttons = {QStringLiteral("btnxm_add"), QString(), QStringLiteral("btnxm_delete"),
                     QStringLiteral("btnxm_cancel"), QStringLiteral("btnxm_save")};
        e.fields = {QStringLiteral("edtxm_mc"), QStringLiteral("edtxm_price"), QStringLiteral("edtxm_bz")};
    } else if (name == QStringLiteral("receipts")) {
        e.state = &w->TabSheet2->state();
        e.buttons = {QStringLiteral("btninput_add"), QString(), QString(), QStringLiteral("btninput_cancel"),
                     QStringLiteral("btninput_save")};
        e.fields = {QStringLiteral("edtinput_num")};
    } else if (name == QStringLiteral("stock initialisation")) {
        e.state = &w->TabSheet3->state();
        e.buttons = {QString(), QStringLiteral("Button4"), QString(), QStringLiteral("Button5"),
                     QStringLiteral("Button6")};
        e.fields = {QStringLiteral("Edit5")};
    }
    return e;
}

// "1" on, "0" off, "-" no such button; then "w" when every field takes
// typing, "r" when every one is read-only, "?" when they differ; then the
// mode: B browsing, A adding, E editing.
QString describe(const Editor &e)
{
    QString s;
    for (const QString &name : e.buttons) {
        if (name.isEmpty()) {
            s += QLatin1Char('-');
            continue;
        }
        auto *b = e.window->findChild<QPushButton *>(name);
        s += !b ? QLatin1Char('!') : b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    QSet<bool> readOnly;
    for (const QString &name : e.fields)
        if (auto *f = e.window->findChild<QLineEdit *>(name))
            readOnly << f->isReadOnly();
    s += readOnly.size() != 1 ? QLatin1Char('?') : *readOnly.begin() ? QLatin1Char('r') : QLatin1Char('w');
    s += QLatin1Char(' ');
    switch (e.state->mode()) {
    case EditorState::Browsing:
        return s + QLatin1Char('B');
    case EditorState::Adding:
        return s + QLatin1Char('A');
    case EditorState::Editing:
        return s + QLatin1Char('E');
    }
    return s;
}

EditorState::Event eventNamed(const QString &word)
{
    static const QHash<QString, EditorState::Event> events{
        {QStringLiteral("show"), EditorState::Show},     {QStringLiteral("select"), EditorState::Select},
        {QStringLiteral("deselect"), EditorState::Deselect}, {QStringLiteral("add"), EditorState::Add},
        {QStringLiteral("edit"), EditorState::Edit},     {QStringLiteral("cancel"), EditorState::Cancel},
        {QStringLiteral("save"), EditorState::Save}};
    return events.value(word);
}

}  // namespace

class TestEditorState : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void statesAfterEvents_data();
    void statesAfterEvents();
};

void TestEditorState::cleanup()
{
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestEditorState::statesAfterEvents_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("expected");  // add edit delete cancel save, fields, mode

    // Items and technicians: the same rules. Delete keeps its designed
    // state until a row is selected or loses its selection.
    for (const char *editor : {"items", "technicians"}) {
        const QString name = QLatin1String(editor);
        auto row = [&](const char *events, const char *expected) {
            QTest::addRow("%s: %s", editor, events) << name << QString::fromLatin1(events)
                                                    << QString::fromLatin1(expected);
        };
        row("show", "10100r B");
        row("show add", "00111w A");
        row("show add cancel", "10100r B");
        row("show add save", "10100r B");
        row("show select", "11100r B");
        // Editing closes 编辑 and opens 添加, which leaves the edit for a new row.
        row("show select edit", "10111w E");
        row("show select edit cancel", "10100r B");
        row("show select edit save", "10100r B");
        row("show select edit select", "11111r E");
        row("show select deselect", "10000r B");
        row("show select add", "01111w A");
        row("show add deselect", "00000w A");
    }

    // Services are added and deleted, never edited.
    QTest::newRow("services: show") << "services" << "show" << "1-100r B";
    QTest::newRow("services: add") << "services" << "show add" << "0-011w A";
    QTest::newRow("services: add cancel") << "services" << "show add cancel" << "1-100r B";
    QTest::newRow("services: add save") << "services" << "show add save" << "1-100r B";
    QTest::newRow("services: select") << "services" << "show select" << "1-100r B";
    QTest::newRow("services: add select") << "services" << "show add select" << "1-000w A";
    QTest::newRow("services: add deselect") << "services" << "show add deselect" << "0-000w A";

    // Receipts: a quantity is entered; any row choice returns to browsing.
    QTest::newRow("receipts: show") << "receipts" << "show" << "1--00r B";
    QTest::newRow("receipts: add") << "receipts" << "show add" << "0--11w A";
    QTest::newRow("receipts: add cancel") << "receipts" << "show add cancel" << "1--00r B";
    QTest::newRow("receipts: add save") << "receipts" << "show add save" << "1--00r B";
    QTest::newRow("receipts: add select") << "receipts" << "show add select" << "1--00r A";
    QTest::newRow("receipts: add deselect") << "receipts" << "show add deselect" << "1--00r A";

    // Stock initialisation: the three buttons start enabled.
    QTest::newRow("stock: show") << "stock initialisation" << "show" << "-1-11r B";
    QTest::newRow("stock: select") << "stock initialisation" << "show select" << "-1-00r B";
    QTest::newRow("stock: edit") << "stock initialisation" << "show select edit" << "-0-11w E";
    QTest::newRow("stock: edit cancel") << "stock initialisation" << "show select edit cancel" << "-1-00r B";
    QTest::newRow("stock: edit save") << "stock initialisation" << "show select edit save" << "-0-00r B";
    QTest::newRow("stock: deselect") << "stock initialisation" << "show select deselect" << "-1-00r B";
}

void TestEditorState::statesAfterEvents()
{
    QFETCH(QString, editor);
    QFETCH(QString, events);
    QFETCH(QString, expected);
    TestDb t;
    Msg::ScriptedAnswerer ans;
    Editor e = open(editor);
    QVERIFY(e.state);
    // Showing the window applies "show" to every editor; the rows start
    // with it so that the table reads from the start.
    e.window->show();
    for (const QString &word : events.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        e.state->apply(eventNamed(word));
    QCOMPARE(describe(e), expected);
    QVERIFY(ans.boxes().isEmpty());
}

QTEST_MAIN(TestEditorState)
#include "test_editorstate.moc"
