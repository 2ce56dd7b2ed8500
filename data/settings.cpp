#include "data/settings.h"

#include <QFile>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>

namespace {

StationSettings g_station;

QString decode(const QByteArray &raw)
{
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    if (gbk.isValid())
        return gbk.decode(bytes);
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

void readInt(const QString &text, int &target)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        target = v;
}

}  // namespace

StationSettings StationSettings::read(const QString &path)
{
    StationSettings s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    const QString text = decode(f.readAll());
    bool inStation = false;
    QSet<QString> seen;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            inStation = name.compare(QLatin1String("Station"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inStation)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (seen.contains(key))
            continue;  // the first of two equal keys counts, as on Windows
        seen.insert(key);
        const QString value = unquote(line.mid(eq + 1));
        if (key == QLatin1String("iniprice"))
            readInt(value, s.IniPrice);
        else if (key == QLatin1String("rootparam"))
            s.RootParam = value;
        else if (key == QLatin1String("servicename"))
            s.ServiceName = value;
        else if (key == QLatin1String("cardnolength"))
            readInt(value, s.CardNoLength);
        else if (key == QLatin1String("ifmanage"))
            readInt(value, s.IfManage);
        else if (key == QLatin1String("ifshowini"))
            readInt(value, s.IfShowIni);
        else if (key == QLatin1String("upwarn"))
            readInt(value, s.UpWarn);
    }
    return s;
}

const StationSettings &station() { return g_station; }
void setStation(const StationSettings &s) { g_station = s; }
