// Technicians: the operations and the window.
#include <QtTest>

#include "masterdata/frmjs.h"
#include "masterdata/technician_ops.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

const QString kTitle = QStringLiteral("系统提示");

QString addTech(const QString &no, const QString &name, const QString &password)
{
    // The password goes into the remark column. The generated ID is looked up by jsno, so each
    // call must use a number that is not already in the table.
    TestDb::exec(QStringLiteral("insert into tbl_js(jsno,jsname,remark) values(:p1,:p2,:p3)"),
                 {{QStringLiteral(":p1"), no}, {QStringLiteral(":p2"), name}, {QStringLiteral(":p3"), password}});
    return TestDb::scalar(QStringLiteral("select ID from tbl_js where jsno=:p1"), {{QStringLiteral(":p1"), no}})
        .toString();
}

QVariant techField(const QString &id, const QString &column)
{
    // The column name is pasted into the SQL, so only the fixed column names used in these tests
    // are passed. When no row has this ID the result is an invalid QVariant, and deleteAsksFirst
    // checks for that.
    return TestDb::scalar(QStringLiteral("select ") + column + QStringLiteral(" from tbl_js where ID=:p1"),
                          {{QStringLiteral(":p1"), id}});
}

QTreeWidgetItem *rowWith(QTreeWidget *list, const QString &no)
{
    // Column 1 holds the technician number. Column 0 holds the hidden ID.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == no)
            return list->topLevelItem(i);
    return nullptr;
}

void select(QTreeWidget *list, const QString &no)
{
    QTreeWidgetItem *row = rowWith(list, no);
    // A failing QVERIFY2 returns only from this helper, but the failure is still recorded against
    // the running test. The number is printed with it.
    QVERIFY2(row, qPrintable(no));
    list->setCurrentItem(row);
}

void typeInto(QLineEdit *e, const QString &text)
{
    // keyClicks() is used only when every character is below 128. Names with other characters,
    // such as the Chinese ones here, go in through insert().
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

QString lastBox(const Msg::ScriptedAnswerer &ans)
{
    const QList<Msg::Record> b = ans.boxes();
    // With no box recorded this returns an empty string. The comparison then fails instead of
    // calling last() on an empty list.
    if (b.isEmpty())
        return QString();
    return b.last().text + QLatin1Char('|') + QString::number(b.last().flags) + QLatin1Char('|') + b.last().title;
}

// Builds the expected value in the same text|flags|title form as lastBox(), with the title fixed
// to kTitle.
QString box(const QString &text, int flags) { return text + QLatin1Char('|') + QString::number(flags) + QLatin1Char('|') + kTitle; }

// 添加 编辑 删除 取消 保存 as "10100".
QString buttons(const TFrmJS &w)
{
    // For example, "10100" right after show means only btnadd and Button2 are enabled.
    QString s;
    for (QPushButton *b : {w.btnadd, w.btnedit, w.Button2, w.btncancel, w.btnsave})
        s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

}  // namespace

class TestTechnicians : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void addRefusesTakenNumber_data();
    void addRefusesTakenNumber();
    void updateRefusesAnotherTechniciansNumber_data();
    void updateRefusesAnotherTechniciansNumber();
    void updateKeepsOrReplacesThePassword();

    void showingListsTechnicians();
    void buttonStates_data();
    void buttonStates();
    void addFromTheWindow();
    void duplicateNumberFromTheWindow_data();
    void duplicateNumberFromTheWindow();
    void editWithoutRetypingKeepsThePassword();
    void editWithRetypedPasswordReplacesIt();
    void deleteAsksFirst();
    void failedSaveKeepsTheEditorAsItWas_data();
    void failedSaveKeepsTheEditorAsItWas();
};

void TestTechnicians::cleanup()
{
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestTechnicians::addRefusesTakenNumber_data()
{
    // "  07 " is refused as well, so the number is trimmed before it is checked against existing
    // ones.
    QTest::addColumn<QString>("no");
    QTest::addColumn<bool>("added");
    QTest::newRow("new number") << "08" << true;
    QTest::newRow("taken") << "07" << false;
    QTest::newRow("taken, blanks around") << "  07 " << false;
}

void TestTechnicians::addRefusesTakenNumber()
{
    QFETCH(QString, no);
    QFETCH(bool, added);
    TestDb t;
    addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("1"));
    // The name and password are passed padded. The checks below expect them stored trimmed.
    QCOMPARE(technicians::addTechnician(no, QStringLiteral(" 小李 "), QStringLiteral(" pw ")), added);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), added ? 2 : 1);
    if (added) {
        QCOMPARE(TestDb::scalar(QStringLiteral("select jsname from tbl_js where jsno='08'")).toString(),
                 QStringLiteral("小李"));
        QCOMPARE(TestDb::scalar(QStringLiteral("select remark from tbl_js where jsno='08'")).toString(),
                 QStringLiteral("pw"));
    }
}

void TestTechnicians::updateRefusesAnotherTechniciansNumber_data()
{
    QTest::addColumn<QString>("no");
    QTest::addColumn<bool>("updated");
    // A technician may keep or re-enter its own number, padded or not, so the check skips its own
    // row. Another technician's number is refused and nothing is written.
    QTest::newRow("own number") << "07" << true;
    QTest::newRow("own number, blanks around") << " 07 " << true;
    QTest::newRow("new number") << "09" << true;
    QTest::newRow("other's number") << "08" << false;
    QTest::newRow("other's number, blanks around") << " 08  " << false;
}

void TestTechnicians::updateRefusesAnotherTechniciansNumber()
{
    QFETCH(QString, no);
    QFETCH(bool, updated);
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("1"));
    addTech(QStringLiteral("08"), QStringLiteral("小李"), QStringLiteral("2"));
    // std::nullopt as the password means "leave remark as it is".
    QCOMPARE(technicians::updateTechnician(id, no, QStringLiteral("王五"), std::nullopt), updated);
    // On success the number is stored trimmed: " 07 " gives "07".
    QCOMPARE(techField(id, QStringLiteral("jsno")).toString(), updated ? no.trimmed() : QStringLiteral("07"));
    QCOMPARE(techField(id, QStringLiteral("jsname")).toString(), updated ? QStringLiteral("王五") : QStringLiteral("小王"));
}

void TestTechnicians::updateKeepsOrReplacesThePassword()
{
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    // With nullopt the remark stays "secret". A given value replaces it, trimmed: " new " is
    // stored as "new".
    QVERIFY(technicians::updateTechnician(id, QStringLiteral("07"), QStringLiteral("小王"), std::nullopt));
    QCOMPARE(techField(id, QStringLiteral("remark")).toString(), QStringLiteral("secret"));
    QVERIFY(technicians::updateTechnician(id, QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral(" new ")));
    QCOMPARE(techField(id, QStringLiteral("remark")).toString(), QStringLiteral("new"));
}

void TestTechnicians::showingListsTechnicians()
{
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    addTech(QStringLiteral("08"), QStringLiteral("小李"), QStringLiteral("x"));
    TFrmJS w;
    w.show();
    QCOMPARE(w.caption(), QStringLiteral("技 师 维 护"));
    QCOMPARE(w.Label1->text(), QStringLiteral("技 师 维 护"));
    QCOMPARE(w.ListView1->columnCount(), 4);
    // Column 0 holds the ID but is hidden. Column 3 shows "***" instead of the stored password.
    QVERIFY(w.ListView1->isColumnHidden(0));
    QCOMPARE(w.ListView1->headerItem()->text(0), QStringLiteral("序号"));
    QCOMPARE(w.ListView1->headerItem()->text(1), QStringLiteral("技师编号"));
    QCOMPARE(w.ListView1->headerItem()->text(2), QStringLiteral("技师姓名"));
    QCOMPARE(w.ListView1->headerItem()->text(3), QStringLiteral("备注"));
    QCOMPARE(w.ListView1->topLevelItemCount(), 2);
    QTreeWidgetItem *row = rowWith(w.ListView1, QStringLiteral("07"));
    QCOMPARE(row->text(0), id);
    QCOMPARE(row->text(2), QStringLiteral("小王"));
    QCOMPARE(row->text(3), QStringLiteral("***"));
    QCOMPARE(w.edtmemo->echoMode(), QLineEdit::Password);
    QCOMPARE(buttons(w), QStringLiteral("10100"));
    // All three fields are read-only until an add or an edit starts.
    QVERIFY(w.edtno->isReadOnly() && w.edtname->isReadOnly() && w.edtmemo->isReadOnly());
    // findChild() confirms that each member carries its own name as object name.
    for (const char *name : {"ListView1", "edtno", "edtname", "edtmemo", "btnadd", "btnedit", "Button2", "btncancel",
                             "btnsave", "btnexit"})
        QVERIFY2(w.findChild<QWidget *>(QLatin1String(name)), name);
}

void TestTechnicians::buttonStates_data()
{
    // steps is a space-separated list that buildStates replays in order. For example, in "select
    // add type edit", add clears the fields, typing puts "99" into edtno, and edit refills the
    // fields from the selected row, so edtno ends as "07". After "deselect" Button2 is disabled as
    // well ("10000"), unlike right after show ("10100").
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("no");
    QTest::newRow("after show") << "" << "10100" << true << "";
    QTest::newRow("row selected") << "select" << "11100" << true << "07";
    QTest::newRow("deselected") << "select deselect" << "10000" << true << "";
    QTest::newRow("adding") << "add" << "00111" << false << "";
    QTest::newRow("editing") << "select edit" << "10111" << false << "07";
    QTest::newRow("edit after typing a new one") << "select add type edit" << "10111" << false << "07";
    QTest::newRow("cancel refills from the row") << "select edit type cancel" << "10100" << true << "07";
    QTest::newRow("cancel without a row clears") << "add type cancel" << "10100" << true << "";
    QTest::newRow("after save") << "select edit save" << "10100" << true << "07";
}

void TestTechnicians::buttonStates()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    QFETCH(bool, readOnly);
    QFETCH(QString, no);
    TestDb t;
    addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    Msg::ScriptedAnswerer ans;
    TFrmJS w;
    w.show();
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QStringLiteral("select"))
            select(w.ListView1, QStringLiteral("07"));
        else if (step == QStringLiteral("deselect"))
            w.ListView1->clearSelection();
        else if (step == QStringLiteral("add"))
            QTest::mouseClick(w.btnadd, Qt::LeftButton);
        else if (step == QStringLiteral("edit"))
            QTest::mouseClick(w.btnedit, Qt::LeftButton);
        else if (step == QStringLiteral("cancel"))
            QTest::mouseClick(w.btncancel, Qt::LeftButton);
        else if (step == QStringLiteral("save"))
            QTest::mouseClick(w.btnsave, Qt::LeftButton);
        else if (step == QStringLiteral("type"))
            QTest::keyClicks(w.edtno, QStringLiteral("99"));
    }
    QCOMPARE(buttons(w), expected);
    for (QLineEdit *e : {w.edtno, w.edtname, w.edtmemo})
        QCOMPARE(e->isReadOnly(), readOnly);
    QCOMPARE(w.edtno->text(), no);
    // Whenever a row fills the fields, the password field shows "***" and not the stored value.
    if (!no.isEmpty())
        QCOMPARE(w.edtmemo->text(), QStringLiteral("***"));
}

void TestTechnicians::addFromTheWindow()
{
    TestDb t;
    Msg::ScriptedAnswerer ans;
    TFrmJS w;
    w.show();
    QTest::mouseClick(w.btnadd, Qt::LeftButton);
    // The padded " 12 " is stored as "12", which the lookup by jsno='12' below relies on.
    QTest::keyClicks(w.edtno, QStringLiteral(" 12 "));
    typeInto(w.edtname, QStringLiteral("小张"));
    QTest::keyClicks(w.edtmemo, QStringLiteral("8888"));
    // displayText() is what the user sees. Without a digit in it, it shows that the typed "8888"
    // is masked.
    QVERIFY(!w.edtmemo->displayText().contains(QStringLiteral("8")));
    QTest::mouseClick(w.btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("技师成功添加！"), 64));
    QCOMPARE(TestDb::scalar(QStringLiteral("select remark from tbl_js where jsno='12'")).toString(), QStringLiteral("8888"));
    QTreeWidgetItem *row = rowWith(w.ListView1, QStringLiteral("12"));
    QVERIFY(row);
    QCOMPARE(row->text(3), QStringLiteral("***"));
    // A successful save ends adding: the buttons return to the after-show pattern and IsEditing()
    // is false.
    QCOMPARE(buttons(w), QStringLiteral("10100"));
    QVERIFY(!w.IsEditing());
}

void TestTechnicians::duplicateNumberFromTheWindow_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("no");
    // Both adding and editing row "08" are checked, with and without blanks around "07", so the
    // number is trimmed before the duplicate check in both modes.
    QTest::newRow("adding") << false << "07";
    QTest::newRow("adding, blanks around") << false << " 07 ";
    QTest::newRow("editing") << true << "07";
    QTest::newRow("editing, blanks around") << true << "  07";
}

void TestTechnicians::duplicateNumberFromTheWindow()
{
    QFETCH(bool, editing);
    QFETCH(QString, no);
    TestDb t;
    addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("a"));
    const QString other = addTech(QStringLiteral("08"), QStringLiteral("小李"), QStringLiteral("b"));
    Msg::ScriptedAnswerer ans;
    TFrmJS w;
    w.show();
    if (editing) {
        select(w.ListView1, QStringLiteral("08"));
        QTest::mouseClick(w.btnedit, Qt::LeftButton);
        // edtno is cleared first because edit fills it with "08".
        w.edtno->clear();
    } else {
        QTest::mouseClick(w.btnadd, Qt::LeftButton);
    }
    QTest::keyClicks(w.edtno, no);
    QTest::mouseClick(w.btnsave, Qt::LeftButton);
    // The refusal is the only box raised and uses flags 48. The database is left as it was.
    QCOMPARE(lastBox(ans), box(QStringLiteral("此技师编号已经存在,请重新添加!"), 48));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 2);
    QCOMPARE(techField(other, QStringLiteral("jsno")).toString(), QStringLiteral("08"));
    // After this refusal the fields are read-only again and btnadd is enabled.
    // failedSaveKeepsTheEditorAsItWas shows that a save the database refuses behaves differently.
    QVERIFY(w.edtno->isReadOnly());
    QCOMPARE(buttons(w).left(1), QStringLiteral("1"));
}

void TestTechnicians::editWithoutRetypingKeepsThePassword()
{
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    Msg::ScriptedAnswerer ans;
    TFrmJS w;
    w.show();
    select(w.ListView1, QStringLiteral("07"));
    QTest::mouseClick(w.btnedit, Qt::LeftButton);
    // The password field is left at its "***" placeholder.
    w.edtname->clear();
    typeInto(w.edtname, QStringLiteral("王师傅"));
    QTest::mouseClick(w.btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("技师信息编辑成功！"), 64));
    QCOMPARE(techField(id, QStringLiteral("jsname")).toString(), QStringLiteral("王师傅"));
    // Saving with the untouched placeholder keeps the stored "secret".
    QCOMPARE(techField(id, QStringLiteral("remark")).toString(), QStringLiteral("secret"));
}

void TestTechnicians::editWithRetypedPasswordReplacesIt()
{
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    Msg::ScriptedAnswerer ans;
    TFrmJS w;
    w.show();
    select(w.ListView1, QStringLiteral("07"));
    QTest::mouseClick(w.btnedit, Qt::LeftButton);
    // selectAll() lets the typed keys replace the "***" placeholder.
    w.edtmemo->selectAll();
    QTest::keyClicks(w.edtmemo, QStringLiteral("4321"));
    QTest::mouseClick(w.btnsave, Qt::LeftButton);
    QCOMPARE(techField(id, QStringLiteral("remark")).toString(), QStringLiteral("4321"));

    // Typing the three stars on purpose stores them.
    select(w.ListView1, QStringLiteral("07"));
    QTest::mouseClick(w.btnedit, Qt::LeftButton);
    w.edtmemo->selectAll();
    // Here "***" is typed on purpose and stored, while the same text left untouched in
    // editWithoutRetypingKeepsThePassword keeps the old password. So the text alone does not
    // decide whether the password is replaced.
    QTest::keyClicks(w.edtmemo, QStringLiteral("***"));
    QTest::mouseClick(w.btnsave, Qt::LeftButton);
    QCOMPARE(techField(id, QStringLiteral("remark")).toString(), QStringLiteral("***"));
}

void TestTechnicians::deleteAsksFirst()
{
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    // A service row for technician "07" that is expected to stay after the technician is deleted.
    TestDb::exec(QStringLiteral("insert into tbl_lib_js(KEYID,cardno,jsno,domoney,dotime) "
                                "values(1,'12','07',50,'2024-03-01 10:00:00')"));
    Msg::ScriptedAnswerer ans;
    // The answers are used in order. The first confirmation gets No and the second gets Yes.
    ans.answers << Msg::No << Msg::Yes;
    TFrmJS w;
    w.show();
    QTest::mouseClick(w.Button2, Qt::LeftButton);  // nothing selected
    // Button2 is enabled without a selection, but it does nothing and asks nothing.
    QVERIFY(ans.boxes().isEmpty());
    select(w.ListView1, QStringLiteral("07"));
    QTreeWidgetItem *shown = w.ListView1->currentItem();
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    // The confirmation uses flags 36.
    QCOMPARE(lastBox(ans), box(QStringLiteral("确定要删除吗？"), 36));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 1);
    // No changes nothing, not even the list.
    QCOMPARE(w.ListView1->currentItem(), shown);
    QCOMPARE(w.edtno->text(), QStringLiteral("07"));
    QTest::mouseClick(w.Button2, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("删除成功!"), 64));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 0);
    QCOMPARE(w.ListView1->topLevelItemCount(), 0);
    // Deleting the technician leaves its service records in tbl_lib_js.
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib_js"), QStringLiteral("jsno='07'")), 1);
    QVERIFY(!techField(id, QStringLiteral("jsno")).isValid());
    // The row is gone: editing or deleting it again is not offered.
    QCOMPARE(buttons(w), QStringLiteral("10000"));
    QCOMPARE(w.edtno->text(), QString());
}

// A save the database refuses writes nothing and leaves the window adding or
// editing, its buttons and fields saying so; 添加 from there starts a new
// technician, and saving it inserts one while the edited one stays as it was.
void TestTechnicians::failedSaveKeepsTheEditorAsItWas_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("expected");  // 添加 编辑 删除 取消 保存
    QTest::newRow("adding") << false << "00111";
    QTest::newRow("editing") << true << "10111";
}

void TestTechnicians::failedSaveKeepsTheEditorAsItWas()
{
    QFETCH(bool, editing);
    QFETCH(QString, expected);
    TestDb t;
    const QString id = addTech(QStringLiteral("07"), QStringLiteral("小王"), QStringLiteral("secret"));
    // Only the operation the save will run is refused: update when editing, insert when adding.
    const QString op = editing ? QStringLiteral("update") : QStringLiteral("insert");
    // Makes the database reject that operation on tbl_js. The second part of the test relies on an
    // insert still succeeding in the editing case.
    TestDb::refuse(QStringLiteral("refuse"), QStringLiteral("tbl_js"), op, QStringLiteral("locked"));
    Msg::ScriptedAnswerer ans;
    TFrmJS w;
    w.show();
    if (editing) {
        select(w.ListView1, QStringLiteral("07"));
        QTest::mouseClick(w.btnedit, Qt::LeftButton);
    } else {
        QTest::mouseClick(w.btnadd, Qt::LeftButton);
    }
    // setText() is used instead of typing, which is enough because only the save's outcome is
    // checked.
    w.edtno->setText(QStringLiteral("09"));
    w.edtname->setText(QStringLiteral("小张"));
    QTest::mouseClick(w.btnsave, Qt::LeftButton);

    // The refusal is reported in one box with flags 16.
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().first().flags, 16);
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 1);
    QCOMPARE(techField(id, QStringLiteral("jsno")).toString(), QStringLiteral("07"));
    // Unlike a duplicate number, a refused save keeps the mode and leaves the fields writable with
    // "09" still in edtno.
    QCOMPARE(w.IsEditing(), editing);
    QCOMPARE(buttons(w), expected);
    for (QLineEdit *e : {w.edtno, w.edtname, w.edtmemo})
        QVERIFY(!e->isReadOnly());
    QCOMPARE(w.edtno->text(), QStringLiteral("09"));

    if (!editing)
        return;
    // btnadd is enabled while editing ("10111"), and pressing it here leaves edit mode and clears
    // the fields.
    QTest::mouseClick(w.btnadd, Qt::LeftButton);
    QVERIFY(!w.IsEditing());
    QCOMPARE(w.edtno->text(), QString());
    QTest::keyClicks(w.edtno, QStringLiteral("09"));
    typeInto(w.edtname, QStringLiteral("小张"));
    QTest::mouseClick(w.btnsave, Qt::LeftButton);
    QCOMPARE(lastBox(ans), box(QStringLiteral("技师成功添加！"), 64));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_js")), 2);
    // The insert adds a second row, and technician "07" keeps its number, name and password.
    QCOMPARE(techField(id, QStringLiteral("jsno")).toString(), QStringLiteral("07"));
    QCOMPARE(techField(id, QStringLiteral("jsname")).toString(), QStringLiteral("小王"));
    QCOMPARE(techField(id, QStringLiteral("remark")).toString(), QStringLiteral("secret"));
}

QTEST_MAIN(TestTechnicians)
#include "test_technicians.moc"
