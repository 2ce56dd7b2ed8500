// Start-up: station settings from tepa.ini and the preparation and opening
// of tepa.dll, on real files in a temporary program directory.

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "app/startup.h"
#include "data/database.h"
#include "data/filemark.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/settings.h"
#include "tests/support/testdb.h"
#include "ui/msgbox.h"

namespace {

QByteArray head(const QString &path, int n = 16)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(n);
}

QByteArray whole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A database made by the program's schema code in DIR/tepa.dll, closed.
void makeDatabase(const QString &dir)
{
    db::open(QDir(dir).filePath(QStringLiteral("tepa.dll")), db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
    db::close();
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { db::close(); }

    void settings_data();
    void settings();
    void settingsFromGbkFile();

    void missingFileFailsAndCreatesNothing();
    void failureShowsTheConnectionMessage();
    void brokenFilesStayByteForByte_data();
    void brokenFilesStayByteForByte();
    void neverMarkedFileOpensAndIsMarked();
    void leftoverTempDbIsDeleted();
    void markerStaysOnDiskWhileWriting();
    void worksOnTheProgramDirectoryFromAnyWorkingDirectory();
};

void TestStartup::settings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("iniPrice");
    QTest::addColumn<QString>("rootParam");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<int>("cardNoLength");
    QTest::addColumn<int>("ifManage");
    QTest::addColumn<int>("ifShowIni");
    QTest::addColumn<int>("upWarn");
    const QString svc = QStringLiteral("服务费");
    QTest::newRow("no file") << QByteArray() << 5 << "5xz" << svc << 6 << 0 << 1 << 10;
    QTest::newRow("all keys") << QByteArray("[Station]\nIniPrice=8\nRootParam=1mp\nServiceName=Tip\nCardNoLength=8\n"
                                            "IfManage=1\nIfShowIni=0\nUpWarn=3\n")
                              << 8 << "1mp" << "Tip" << 8 << 1 << 0 << 3;
    QTest::newRow("not a whole number") << QByteArray("[Station]\nIniPrice=abc\nUpWarn=2.5\nCardNoLength=\n")
                                        << 5 << "5xz" << svc << 6 << 0 << 1 << 10;
    QTest::newRow("names in any case") << QByteArray("[STATION]\r\ninipRICE = 12 \r\nifmanage=1\r\n")
                                       << 12 << "5xz" << svc << 6 << 1 << 1 << 10;
    QTest::newRow("other sections ignored")
        << QByteArray("[Other]\nIniPrice=99\n[Station]\nUpWarn=4\n[More]\nUpWarn=7\n") << 5 << "5xz" << svc << 6 << 0 << 1 << 4;
    QTest::newRow("first of two equal keys") << QByteArray("[Station]\nIniPrice=6\nIniPrice=9\n")
                                             << 6 << "5xz" << svc << 6 << 0 << 1 << 10;
}

void TestStartup::settings()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.ini"));
    if (!ini.isEmpty())
        writeFile(path, ini);
    const StationSettings s = StationSettings::read(path);
    QTEST(s.IniPrice, "iniPrice");
    QTEST(s.RootParam, "rootParam");
    QTEST(s.ServiceName, "serviceName");
    QTEST(s.CardNoLength, "cardNoLength");
    QTEST(s.IfManage, "ifManage");
    QTEST(s.IfShowIni, "ifShowIni");
    QTEST(s.UpWarn, "upWarn");
}

void TestStartup::settingsFromGbkFile()
{
    QTemporaryDir dir;
    QStringEncoder gbk("GBK");
    QVERIFY(gbk.isValid());
    const QByteArray bytes = gbk.encode(QStringLiteral("[Station]\r\nServiceName=按摩费\r\nRootParam=门票\r\n"));
    QVERIFY(bytes != QStringLiteral("[Station]\r\nServiceName=按摩费\r\nRootParam=门票\r\n").toUtf8());
    writeFile(dir.filePath(QStringLiteral("tepa.ini")), bytes);
    const StationSettings s = StationSettings::read(dir.filePath(QStringLiteral("tepa.ini")));
    QCOMPARE(s.ServiceName, QStringLiteral("按摩费"));
    QCOMPARE(s.RootParam, QStringLiteral("门票"));
}

void TestStartup::missingFileFailsAndCreatesNothing()
{
    QTemporaryDir dir;
    QVERIFY(!prepareAndConnectQuietly(dir.path()).isEmpty());
    QVERIFY(!db::isOpen());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestStartup::failureShowsTheConnectionMessage()
{
    QTemporaryDir dir;
    Msg::ScriptedAnswerer ans;
    QVERIFY(!PrepareAndConnect(dir.path()));
    QCOMPARE(ans.boxes().size(), 1);
    QCOMPARE(ans.boxes().at(0).text, QStringLiteral("连接数据库失败,请重新配置数据库信息！"));
    QCOMPARE(ans.boxes().at(0).title, QStringLiteral("系统错误:"));
    QCOMPARE(ans.boxes().at(0).flags, 48);
}

void TestStartup::brokenFilesStayByteForByte_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty") << "empty";
    QTest::newRow("text") << "text";
    QTest::newRow("truncated, marked") << "truncated-marked";
    QTest::newRow("truncated, plain") << "truncated-plain";
    QTest::newRow("garbage after a valid header") << "garbage";
}

void TestStartup::brokenFilesStayByteForByte()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QByteArray bytes = whole(path);
    QCOMPARE(bytes.left(16), filemark::marker());
    if (kind == QLatin1String("empty"))
        bytes.clear();
    else if (kind == QLatin1String("text"))
        bytes = "[Station]\nthis is not a database\n";
    else if (kind == QLatin1String("truncated-marked"))
        bytes.truncate(bytes.size() / 2);
    else if (kind == QLatin1String("truncated-plain"))
        bytes = filemark::signature() + bytes.mid(16, bytes.size() / 2);
    else  // a plain header followed by noise where the schema should be
        bytes = filemark::signature() + bytes.mid(16, 84) + QByteArray(bytes.size() - 100, '\x5a');
    writeFile(path, bytes);

    QVERIFY(!prepareAndConnectQuietly(dir.path()).isEmpty());
    QVERIFY(!db::isOpen());
    QCOMPARE(whole(path), bytes);
}

void TestStartup::neverMarkedFileOpensAndIsMarked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    f.write(filemark::signature());
    f.close();
    QCOMPARE(head(path), filemark::signature());

    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QCOMPARE(head(path), filemark::marker());
    QCOMPARE(TestDb::scalar(QStringLiteral("select ParamName from tbl_param where paramno='5xz'")).toString(),
             QStringLiteral("浴资"));
}

void TestStartup::leftoverTempDbIsDeleted()
{
    QTemporaryDir dir;
    makeDatabase(dir.path());
    writeFile(dir.filePath(QStringLiteral("temp.db")), "left over");
    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp.db"))));
}

void TestStartup::markerStaysOnDiskWhileWriting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.dll"));
    makeDatabase(dir.path());
    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QCOMPARE(head(path), filemark::marker());
    {
        Transaction tx;
        for (int i = 0; i < 2000; ++i)
            TestDb::exec(QStringLiteral("insert into tbl_lib(cardno,libmoney,libflag,sex) values(:p1,5,0,0)"),
                         {{":p1", QString::number(i % 200)}});
        tx.commit();
    }
    // Pages move from the log into the file, page 1 among them.
    execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QCOMPARE(head(path), filemark::marker());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_lib")), 2000);
    execSql(QStringLiteral("insert into tbl_qx(password) values('x')"));
    db::close();
    QCOMPARE(head(path), filemark::marker());
    // And it opens again.
    QCOMPARE(prepareAndConnectQuietly(dir.path()), QString());
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 2);
}

void TestStartup::worksOnTheProgramDirectoryFromAnyWorkingDirectory()
{
    QTemporaryDir program, elsewhere;
    makeDatabase(program.path());
    makeDatabase(elsewhere.path());
    db::open(QDir(elsewhere.path()).filePath(QStringLiteral("tepa.dll")));
    execSql(QStringLiteral("insert into tbl_qx(password) values('elsewhere')"));
    db::close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const QString error = prepareAndConnectQuietly(program.path());
    QDir::setCurrent(before);
    QCOMPARE(error, QString());
    QCOMPARE(db::path(), QDir(program.path()).filePath(QStringLiteral("tepa.dll")));
    QCOMPARE(TestDb::count(QStringLiteral("tbl_qx")), 1);
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
