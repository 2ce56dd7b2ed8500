// libFuzzer target: the bytes of tepa.ini, read as the program reads it at
// start-up. Whatever the file holds, the settings stay within their ranges
// and two reads agree. A broken rule aborts with the file in hexadecimal.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "data/settings.h"

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("tepa.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(g_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
    }
    const StationSettings s = StationSettings::read(g_path);
    const StationSettings again = StationSettings::read(g_path);
    const bool ok = s.IniPrice >= 0 && s.UpWarn >= 0 && s.CardNoLength >= StationSettings::MinCardNoLength &&
                    s.CardNoLength <= StationSettings::MaxCardNoLength && again.IniPrice == s.IniPrice &&
                    again.UpWarn == s.UpWarn && again.CardNoLength == s.CardNoLength &&
                    again.RootParam == s.RootParam && again.ServiceName == s.ServiceName;
    if (!ok) {
        std::fprintf(stderr, "settings out of range: IniPrice %d UpWarn %d CardNoLength %d\nfile: %s\n", s.IniPrice,
                     s.UpWarn, s.CardNoLength, bytes.toHex(' ').constData());
        std::abort();
    }
    return 0;
}
