#pragma once
// Runs the real calderis-admin for the tests of tests/tools.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run {
    int code;  // -1 when it did not end normally
    QString out;
    QString err;
};

// calderis-admin ARGS in WORKINGDIR (empty: this one) with ENV.
inline Run admin(const QStringList &args, const QString &workingDir = QString(),
                 const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral(CALDERIS_ADMIN), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The whole of PATH; empty when it cannot be read.
inline QByteArray whole(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
