// tepa.ini as stations write it: values out of range keep their defaults,
// and the file is read in the encoding it was written in; the [Database]
// section chooses the engine.

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "data/settings.h"

namespace {

// Turns text into the bytes of a file saved in the named encoding. The four labels handled first
// are UTF forms, three of them with a byte order mark. The UTF-16 encoders are built without Qt's
// WriteBom flag, so the mark is prepended here and appears once. Any other label, here only "GBK",
// is passed to QStringEncoder by name.
QByteArray encoded(const QString &text, const char *encoding)
{
    if (qstrcmp(encoding, "UTF-8") == 0)
        return text.toUtf8();
    if (qstrcmp(encoding, "UTF-8 BOM") == 0)
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (qstrcmp(encoding, "UTF-16LE BOM") == 0)
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    if (qstrcmp(encoding, "UTF-16BE BOM") == 0)
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE).encode(text);
    QStringEncoder e(encoding);
    return e.encode(text);
}

// Writes the bytes to tepa.ini inside a fresh temporary directory and returns what Settings::read
// makes of that path. The directory and file go away when dir leaves scope, which is after the
// read. Settings defaults to StationSettings, and database() passes DatabaseSettings.
template <class Settings = StationSettings>
Settings readBytes(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tepa.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    // Closing flushes the bytes before read opens the same path.
    f.close();
    return Settings::read(path);
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void ranges_data();
    void ranges();
    void encodings_data();
    void encodings();
    void receiptKeys_data();
    void receiptKeys();
    void stationName_data();
    void stationName();
    void database_data();
    void database();
};

// Each row sets one key and expects the others at their defaults: IniPrice 5, CardNoLength 6,
// UpWarn 10. A value out of range keeps its default: IniPrice and UpWarn below 0, or CardNoLength
// outside 4 to 20. Zero is accepted for IniPrice and UpWarn, and the 3/4 and 20/21 rows mark the
// length bounds.
void TestSettings::ranges_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("iniPrice");
    QTest::addColumn<int>("cardNoLength");
    QTest::addColumn<int>("upWarn");
    QTest::newRow("negative admission price") << QByteArray("[Station]\nIniPrice=-5\n") << 5 << 6 << 10;
    QTest::newRow("free admission") << QByteArray("[Station]\nIniPrice=0\n") << 0 << 6 << 10;
    QTest::newRow("negative stock warning") << QByteArray("[Station]\nUpWarn=-1\n") << 5 << 6 << 10;
    QTest::newRow("stock warning at 0") << QByteArray("[Station]\nUpWarn=0\n") << 5 << 6 << 0;
    QTest::newRow("card number of length 0") << QByteArray("[Station]\nCardNoLength=0\n") << 5 << 6 << 10;
    QTest::newRow("card number of length 3") << QByteArray("[Station]\nCardNoLength=3\n") << 5 << 6 << 10;
    QTest::newRow("card number of length 4") << QByteArray("[Station]\nCardNoLength=4\n") << 5 << 4 << 10;
    QTest::newRow("card number of length 20") << QByteArray("[Station]\nCardNoLength=20\n") << 5 << 20 << 10;
    QTest::newRow("card number of length 21") << QByteArray("[Station]\nCardNoLength=21\n") << 5 << 6 << 10;
    QTest::newRow("card number of length -6") << QByteArray("[Station]\nCardNoLength=-6\n") << 5 << 6 << 10;
    QTest::newRow("all in range") << QByteArray("[Station]\nIniPrice=8\nCardNoLength=8\nUpWarn=3\n") << 8 << 8 << 3;
}

void TestSettings::ranges()
{
    QFETCH(QByteArray, ini);
    const StationSettings s = readBytes(ini);
    QTEST(s.IniPrice, "iniPrice");
    QTEST(s.CardNoLength, "cardNoLength");
    QTEST(s.UpWarn, "upWarn");
}

// The same Station section, with CRLF line ends, is written in five encodings, and every one must
// read back the same two names.
void TestSettings::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("serviceName");
    QTest::addColumn<QString>("rootParam");
    const QString svc = QStringLiteral("按摩费"), root = QStringLiteral("门票");
    const QString text = QStringLiteral("[Station]\r\nServiceName=按摩费\r\nRootParam=门票\r\nIniPrice=7\r\n");
    for (const char *e : {"UTF-8", "UTF-8 BOM", "UTF-16LE BOM", "UTF-16BE BOM", "GBK"})
        QTest::newRow(e) << encoded(text, e) << svc << root;
    // 浴 is D4 A1 in GBK, which is also valid UTF-8 ("ԡ").
    const QString bath = QStringLiteral("[Station]\nServiceName=浴\nRootParam=5xz\nIniPrice=7\n");
    // Confirms that the GBK bytes really decode as UTF-8 into U+0521, so the next row tests text
    // whose encoding is ambiguous. The reader is expected to choose GBK for it.
    QVERIFY(QString::fromUtf8(encoded(bath, "GBK")).contains(QChar(0x0521)));
    QTest::newRow("GBK that is valid UTF-8 by accident") << encoded(bath, "GBK") << QStringLiteral("浴") << "5xz";
    // Real UTF-8 whose bytes GBK could read as well stays UTF-8.
    QTest::newRow("UTF-8 that GBK reads as well")
        << encoded(QStringLiteral("[Station]\nServiceName=浴资\nIniPrice=7\n"), "UTF-8") << QStringLiteral("浴资")
        << "5xz";
}

void TestSettings::encodings()
{
    QFETCH(QByteArray, bytes);
    const StationSettings s = readBytes(bytes);
    QTEST(s.ServiceName, "serviceName");
    QTEST(s.RootParam, "rootParam");
    // IniPrice=7 follows the Chinese values in every row, so this check shows the reader got past
    // them intact.
    QCOMPARE(s.IniPrice, 7);
}

// Section and key names match in any case, blanks around a value are dropped and surrounding
// double quotes are removed. PrintReceipt stays 0 unless its value is 0 or 1. Absent keys give
// empty strings and 0.
void TestSettings::receiptKeys_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("house");
    QTest::addColumn<int>("print");
    QTest::addColumn<QString>("printer");
    QTest::newRow("absent") << QByteArray("[Station]\nIniPrice=5\n") << "" << 0 << "";
    QTest::newRow("all three, names in any case")
        << QStringLiteral("[station]\nhousename = 清泉浴池 \nPRINTRECEIPT=1\nReceiptPrinter=pdf:/tmp/小票\n").toUtf8()
        << QStringLiteral("清泉浴池") << 1 << QStringLiteral("pdf:/tmp/小票");
    QTest::newRow("print neither 0 nor 1") << QByteArray("[Station]\nPrintReceipt=2\n") << "" << 0 << "";
    QTest::newRow("print not a number") << QByteArray("[Station]\nPrintReceipt=yes\n") << "" << 0 << "";
    QTest::newRow("quoted printer name") << QByteArray("[Station]\nReceiptPrinter=\"EPSON TM-T82\"\n") << ""
                                         << 0 << "EPSON TM-T82";
}

void TestSettings::receiptKeys()
{
    QFETCH(QByteArray, ini);
    const StationSettings s = readBytes(ini);
    QTEST(s.HouseName, "house");
    QTEST(s.PrintReceipt, "print");
    QTEST(s.ReceiptPrinter, "printer");
}

// Without a non-empty StationName under Station, the name falls back to the machine's host name.
// This includes an empty file and a key placed under Database.
void TestSettings::stationName_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    const QString host = QSysInfo::machineHostName();
    QTest::newRow("absent: the host name") << QByteArray("[Station]\nIniPrice=5\n") << host;
    QTest::newRow("empty file: the host name") << QByteArray() << host;
    QTest::newRow("empty: the host name") << QByteArray("[Station]\nStationName=\n") << host;
    QTest::newRow("named, any case") << QStringLiteral("[station]\nstationname = 男宾收银台 \n").toUtf8()
                                     << QStringLiteral("男宾收银台");
    QTest::newRow("in GBK") << encoded(QStringLiteral("[Station]\nStationName=女部前台\n"), "GBK")
                            << QStringLiteral("女部前台");
    QTest::newRow("in another section") << QByteArray("[Database]\nStationName=desk9\n") << host;
}

void TestSettings::stationName()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    // An empty host name would make the fallback rows indistinguishable from a reader that
    // returned nothing, so the test requires one.
    QVERIFY(!QSysInfo::machineHostName().isEmpty());
    QCOMPARE(readBytes(ini).StationName, name);
}

// Defaults are driver QSQLITE and port 5432, with the other fields empty. Driver names are
// upper-cased, a port that is not a number or is out of range keeps 5432, and keys under other
// sections are ignored. In these rows isServer is true just for QPSQL, while QSQLITE and QMYSQL
// give false. Name is kept even for SQLite.
void TestSettings::database_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("server");
    QTest::newRow("no section") << QByteArray("[Station]\nIniPrice=8\n") << "QSQLITE" << "" << 5432 << "" << ""
                                << "" << false;
    QTest::newRow("section without driver") << QByteArray("[Database]\nHost=db1\n") << "QSQLITE" << "db1" << 5432
                                            << "" << "" << "" << false;
    QTest::newRow("all keys") << QByteArray("[Database]\nDriver=QPSQL\nHost=192.168.1.5\nPort=5433\nName=tepa\n"
                                            "User=desk\nPassword=s3cret\n")
                              << "QPSQL" << "192.168.1.5" << 5433 << "tepa" << "desk" << "s3cret" << true;
    QTest::newRow("names in any case") << QByteArray("[DATABASE]\r\ndriver = qpsql\r\nNAME=tepa\r\nuser=desk\r\n")
                                       << "QPSQL" << "" << 5432 << "tepa" << "desk" << "" << true;
    QTest::newRow("quoted password keeps its blanks")
        << QByteArray("[Database]\nDriver=QPSQL\nPassword=\" a b \"\n") << "QPSQL" << "" << 5432 << "" << ""
        << " a b " << true;
    // 70000 is above 65535, the largest TCP port number, and the row expects the default to
    // remain.
    QTest::newRow("port out of range") << QByteArray("[Database]\nDriver=QPSQL\nPort=70000\n") << "QPSQL" << ""
                                       << 5432 << "" << "" << "" << true;
    QTest::newRow("port not a number") << QByteArray("[Database]\nDriver=QPSQL\nPort=pg\n") << "QPSQL" << "" << 5432
                                       << "" << "" << "" << true;
    QTest::newRow("explicit SQLite") << QByteArray("[Database]\nDriver=QSQLITE\nName=ignored\n") << "QSQLITE" << ""
                                     << 5432 << "ignored" << "" << "" << false;
    QTest::newRow("another driver") << QByteArray("[Database]\nDriver=QMYSQL\n") << "QMYSQL" << "" << 5432 << ""
                                    << "" << "" << false;
    QTest::newRow("keys of other sections") << QByteArray("[Station]\nDriver=QPSQL\nName=x\n[Database]\nUser=u\n")
                                            << "QSQLITE" << "" << 5432 << "" << "u" << "" << false;
    // For repeated keys the first Driver line wins, so the later QSQLITE is ignored.
    QTest::newRow("first of two equal keys") << QByteArray("[Database]\nDriver=QPSQL\nDriver=QSQLITE\n") << "QPSQL"
                                             << "" << 5432 << "" << "" << "" << true;
}

void TestSettings::database()
{
    QFETCH(QByteArray, ini);
    // The template argument makes readBytes call DatabaseSettings::read on the same temporary-file
    // setup.
    const DatabaseSettings s = readBytes<DatabaseSettings>(ini);
    QTEST(s.Driver, "driver");
    QTEST(s.Host, "host");
    QTEST(s.Port, "port");
    QTEST(s.Name, "name");
    QTEST(s.User, "user");
    QTEST(s.Password, "password");
    QTEST(s.isServer(), "server");
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
