/*
 * Hands out the SQL texts that SQLite and PostgreSQL spell differently. Each function reads the
 * one engine kept here at the moment it is called, so a text built before setEngine keeps the
 * former engine's wording.
 */
#include "data/dialect.h"

#include <QRegularExpression>

namespace {
// SQLite until setEngine runs, which matches the header's rule for when no connection is open.
dialect::Engine g_engine = dialect::Engine::SQLite;
}

namespace dialect {

Engine engine() { return g_engine; }
void setEngine(Engine e) { g_engine = e; }

QString begin()
{
    return onServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
}

// The leading blank lets callers append it directly after a where clause.
QString forUpdate() { return onServer() ? QStringLiteral(" for update") : QString(); }

QString distanceInTime(const QString &a, const QString &b)
{
    // Used only to order rows: an hour apart is 3600 here and about 0.0417 on SQLite. abs makes
    // the order of the arguments irrelevant.
    if (onServer())
        return QStringLiteral("abs(extract(epoch from (%1)::timestamp - (%2)::timestamp))").arg(a, b);
    return QStringLiteral("abs(julianday(%1)-julianday(%2))").arg(a, b);
}

QString tableColumns()
{
    if (onServer())
        return QStringLiteral("select column_name as name from information_schema.columns "
                              "where table_schema=current_schema() and table_name=lower(:p1)");
    return QStringLiteral("select name from pragma_table_info(:p1)");
}

QString indexState()
{
    if (onServer())
        return QStringLiteral("select count(*) as n, coalesce(max(case when i.indisunique then 1 else 0 end), 0) as uniq "
                              "from pg_index i join pg_class c on c.oid=i.indexrelid "
                              "where c.relname=lower(:p1) and c.relnamespace=current_schema()::regnamespace");
    return QStringLiteral("select count(*) as n, coalesce(max(\"unique\"), 0) as uniq from pragma_index_list("
                          "(select tbl_name from sqlite_master where type='index' and name=:p1)) where name=:p1");
}

QString withoutIndexHints(const QString &sql)
{
    // A plus counts as a hint only at the start, or after a blank or opening parenthesis, and only
    // before a letter or underscore. The lead is kept through \1, so "(+name" becomes "(name"
    // while "a+b" and "+5" stay.
    static const QRegularExpression hint(QStringLiteral("(^|[\\s(])\\+(?=[A-Za-z_])"));
    QString out = sql;
    return out.replace(hint, QStringLiteral("\\1"));
}

}  // namespace dialect
