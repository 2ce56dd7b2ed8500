#include "tests/support/testdb.h"

#include "data/database.h"
#include "data/query.h"
#include "data/schema.h"

TestDb::TestDb()
{
    setStation(StationSettings());
    db::open(file(), db::OpenMode::Create);
    schema::create();
    schema::addStarterRows();
}

TestDb::~TestDb() { db::close(); }

QString TestDb::file() const { return m_dir.filePath(QStringLiteral("tepa.dll")); }

QVariant TestDb::scalar(const QString &sql, const QVariantMap &params)
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    if (!q.first())
        return QVariant();
    return q.at(0);
}

void TestDb::exec(const QString &sql, const QVariantMap &params)
{
    Query q(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

qint64 TestDb::count(const QString &table, const QString &where)
{
    return scalar(QStringLiteral("select count(*) as n from ") + table +
                  (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toLongLong();
}
