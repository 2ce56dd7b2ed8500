#include "data/settings.h"

#include <QFile>
#include <QHash>
#include <QStringConverter>
#include <QStringDecoder>

#include <climits>
#include <optional>

namespace {

StationSettings g_station;

// Ideographs, CJK punctuation and full-width forms: what the non-ASCII
// text of a Chinese station's settings consists of.
bool isCjk(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Whether TEXT has non-ASCII characters and all of them are CJK.
bool cjkOnly(const QString &text)
{
    bool any = false;
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80)
            continue;
        if (!isCjk(c))
            return false;
        any = true;
    }
    return any;
}

std::optional<QString> decodeStrict(QStringDecoder decoder, QByteArrayView bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// UTF-8 with or without its byte-order mark, UTF-16 with one, otherwise
// GBK. Text without a mark that is valid UTF-8 only by accident (a few GBK
// characters whose bytes happen to form UTF-8: 浴 is D4 A1, "ԡ" in UTF-8)
// is GBK when GBK reads it as Chinese and UTF-8 does not.
QString decode(const QByteArray &bytes)
{
    using D = QStringDecoder;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return D(D::Utf8).decode(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return D(D::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return D(D::Utf16BE).decode(bytes.mid(2));
    const std::optional<QString> gbk = decodeStrict(D("GBK", D::Flag::Stateless), bytes);
    if (const std::optional<QString> utf8 = decodeStrict(D(D::Utf8, D::Flag::Stateless), bytes)) {
        const bool byAccident = gbk && cjkOnly(*gbk) && !cjkOnly(*utf8);
        if (!byAccident)
            return *utf8;
    }
    if (gbk)
        return *gbk;
    D lenient("GBK");
    if (lenient.isValid())
        return lenient.decode(bytes);
    return QString::fromLatin1(bytes);
}

// An INI value as the Windows profile reader gives it: trimmed, with one
// pair of surrounding quotes removed.
QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// A whole number from LOW to HIGH; anything else keeps the default.
void readInt(const QString &text, int &target, int low = INT_MIN, int high = INT_MAX)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && v >= low && v <= high)
        target = v;
}

// The keys of one section of an INI file, lower-cased, with their values as
// the Windows profile reader gives them; the first of two equal keys counts.
// Empty when the file cannot be read or has no such section.
QHash<QString, QString> readSection(const QString &path, QLatin1StringView section)
{
    QHash<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return keys;
    const QString text = decode(f.readAll());
    bool inSection = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (!keys.contains(key))
            keys.insert(key, unquote(line.mid(eq + 1)));
    }
    return keys;
}

}  // namespace

StationSettings StationSettings::read(const QString &path)
{
    StationSettings s;
    const QHash<QString, QString> keys = readSection(path, QLatin1StringView("Station"));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        if (key == QLatin1String("iniprice"))
            readInt(value, s.IniPrice, 0);
        else if (key == QLatin1String("rootparam"))
            s.RootParam = value;
        else if (key == QLatin1String("servicename"))
            s.ServiceName = value;
        else if (key == QLatin1String("cardnolength"))
            readInt(value, s.CardNoLength, StationSettings::MinCardNoLength, StationSettings::MaxCardNoLength);
        else if (key == QLatin1String("ifmanage"))
            readInt(value, s.IfManage);
        else if (key == QLatin1String("ifshowini"))
            readInt(value, s.IfShowIni);
        else if (key == QLatin1String("upwarn"))
            readInt(value, s.UpWarn, 0);
        else if (key == QLatin1String("housename"))
            s.HouseName = value;
        else if (key == QLatin1String("printreceipt"))
            readInt(value, s.PrintReceipt, 0, 1);
        else if (key == QLatin1String("receiptprinter"))
            s.ReceiptPrinter = value;
        else if (key == QLatin1String("stationname") && !value.isEmpty())
            s.StationName = value;
    }
    return s;
}

DatabaseSettings DatabaseSettings::read(const QString &path)
{
    DatabaseSettings s;
    const QHash<QString, QString> keys = readSection(path, QLatin1StringView("Database"));
    if (const QString driver = keys.value(QStringLiteral("driver")).trimmed(); !driver.isEmpty())
        s.Driver = driver.toUpper();
    s.Host = keys.value(QStringLiteral("host"));
    readInt(keys.value(QStringLiteral("port")), s.Port, 1, 65535);
    s.Name = keys.value(QStringLiteral("name"));
    s.User = keys.value(QStringLiteral("user"));
    s.Password = keys.value(QStringLiteral("password"));
    return s;
}

const StationSettings &station() { return g_station; }
void setStation(const StationSettings &s) { g_station = s; }
