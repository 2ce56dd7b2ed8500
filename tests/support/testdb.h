#pragma once
// A fresh tepa.dll in a temporary directory, made by the program's own
// schema code and opened as the shared connection, for one test.

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "data/money.h"
#include "data/section.h"
#include "data/settings.h"

// Amounts read plainly in a failed comparison: "12.5".
inline char *toString(const Money &m) { return qstrdup(m.plain().toUtf8().constData()); }
// A visit reference as "男部 12 #7".
inline char *toString(const VisitRef &v)
{
    return qstrdup(QStringLiteral("%1 %2 #%3").arg(sectionName(v.section), v.plate).arg(v.id).toUtf8().constData());
}

class TestDb {
public:
    // Creates DIR/tepa.dll with the schema and the starter rows (password
    // "531864", admission item "5xz" at 5 yuan) and opens it. Station
    // settings are reset to their defaults.
    TestDb();
    ~TestDb();
    QString dir() const { return m_dir.path(); }
    QString file() const;

    // One value of a query (first column of the first row; invalid if none).
    static QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // Runs SQL with named parameters.
    static void exec(const QString &sql, const QVariantMap &params = {});
    static qint64 count(const QString &table, const QString &where = QString());

private:
    QTemporaryDir m_dir;
};
