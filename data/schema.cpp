#include "data/schema.h"

#include <QRegularExpression>
#include <QSet>

#include "data/query.h"

namespace {

// Date-time columns hold "yyyy-mm-dd hh:mm:ss" only, so that `between` on
// text bounds orders them correctly; anything else fails the statement.
QString stampCheck(const char *col)
{
    return QStringLiteral("CHECK (%1 IS NULL OR %1 GLOB "
                          "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')")
        .arg(QLatin1String(col));
}

struct Table {
    const char *name;
    QString body;
};

QList<Table> tables()
{
    const QString now = QStringLiteral("DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now','localtime'))");
    return {
        {"tbl_lib", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, cardno TEXT, sex INTEGER, "
                                   "libflag INTEGER, libmoney REAL, libtime TEXT %1 %2, gotime TEXT %3, jsno TEXT")
                        .arg(now, stampCheck("libtime"), stampCheck("gotime"))},
        {"tbl_detail", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, keyid INTEGER, cardno TEXT, jsno TEXT, "
                                      "dotail TEXT, domoney REAL, dotime TEXT %1, flag INTEGER DEFAULT 0")
                           .arg(stampCheck("dotime"))},
        {"tbl_detail_back", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, jsno TEXT, cardno TEXT, dotail TEXT, "
                                           "domoney REAL, dotime TEXT %1, keyid INTEGER")
                                .arg(stampCheck("dotime"))},
        {"tbl_detail_hz", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, keyid INTEGER, cardno TEXT, jsno TEXT, "
                                         "dotail TEXT, domoney REAL, dotime TEXT %1, flag INTEGER, hztail INTEGER")
                              .arg(stampCheck("dotime"))},
        {"tbl_lib_js", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, KEYID INTEGER, cardno TEXT, jsno TEXT, "
                                      "domoney REAL, dotime TEXT %1, flagdata TEXT, flag INTEGER DEFAULT 0")
                           .arg(stampCheck("dotime"))},
        {"tbl_js", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, jsno TEXT, jsname TEXT, remark TEXT")},
        {"tbl_param", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, ParamNO TEXT, ParamName TEXT, "
                                     "ParamPrice REAL, Remark TEXT, Ifkc INTEGER, inikc INTEGER DEFAULT 0, "
                                     "pandiankc INTEGER DEFAULT 0")},
        {"tbl_service", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, servicename TEXT, serviceprice REAL, "
                                       "remark TEXT")},
        {"tbl_input", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, ParamID INTEGER, Inputs INTEGER, "
                                     "InputsTime TEXT %1, remark TEXT")
                          .arg(stampCheck("InputsTime"))},
        {"tbl_output", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, ParamID INTEGER, Outputs INTEGER, "
                                      "OutputsTime TEXT %1")
                           .arg(stampCheck("OutputsTime"))},
        {"tbl_card", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, cardno TEXT, cardmoney REAL, "
                                    "cardstate INTEGER DEFAULT 0, havename TEXT, havemobile TEXT")},
        {"tbl_cardlib", QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT, cardno TEXT, card TEXT, dotail TEXT, "
                                       "domoney REAL, dotime TEXT %1, jsno TEXT, flag INTEGER")
                            .arg(stampCheck("dotime"))},
        // One row per day and section at most.
        {"tbl_mycount", QStringLiteral("mydate TEXT CHECK (mydate GLOB "
                                       "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'), "
                                       "sex INTEGER, mycount INTEGER, UNIQUE (sex, mydate)")},
        {"tbl_qx", QStringLiteral("password TEXT")},
    };
}

struct Index {
    const char *name;
    const char *sql;
};

// Every lookup of a key press, of the 3-second refresh and of a report
// period has its index; nothing on those paths scans history.
const Index kIndexes[] = {
    // occupancy lists: sex=? and libflag=0 order by libtime (only open visits)
    {"ix_lib_open_list", "CREATE INDEX ix_lib_open_list ON tbl_lib(sex, libtime) WHERE libflag=0"},
    // open visit of a plate in a section: entry, settle, lookups, merge, plate change
    {"ix_lib_open_plate", "CREATE INDEX ix_lib_open_plate ON tbl_lib(cardno, sex) WHERE libflag=0"},
    // settled-bill history: libtime between today and now
    {"ix_lib_time", "CREATE INDEX ix_lib_time ON tbl_lib(libtime)"},
    // a visit's lines: bill views, settlement, deletion
    {"ix_detail_keyid", "CREATE INDEX ix_detail_keyid ON tbl_detail(keyid)"},
    // consumption statistics of a period; covers the turnover sum
    // (dotime between, flag<>8, sum(domoney)) without reading the table
    {"ix_detail_time", "CREATE INDEX ix_detail_time ON tbl_detail(dotime, flag, domoney)"},
    // copies removed with their visit
    {"ix_detail_back_keyid", "CREATE INDEX ix_detail_back_keyid ON tbl_detail_back(keyid)"},
    // merged lines shown with the absorbing visit
    {"ix_hz_tail", "CREATE INDEX ix_hz_tail ON tbl_detail_hz(hztail)"},
    // merged lines removed with the absorbed visit
    {"ix_hz_keyid", "CREATE INDEX ix_hz_keyid ON tbl_detail_hz(keyid)"},
    // a visit's service records: settlement, merge, plate change, deletion
    {"ix_libjs_keyid", "CREATE INDEX ix_libjs_keyid ON tbl_lib_js(KEYID)"},
    // technician statistics: jsno=? and dotime between
    {"ix_libjs_tech", "CREATE INDEX ix_libjs_tech ON tbl_lib_js(jsno, dotime)"},
    // technician by number: report check, joins of every bill view
    {"ix_js_no", "CREATE INDEX ix_js_no ON tbl_js(jsno)"},
    // item by code: every item typed in an entry
    {"ix_param_no", "CREATE INDEX ix_param_no ON tbl_param(ParamNO)"},
    // item name uniqueness check
    {"ix_param_name", "CREATE INDEX ix_param_name ON tbl_param(ParamName)"},
    // service name uniqueness check
    {"ix_service_name", "CREATE INDEX ix_service_name ON tbl_service(servicename)"},
    // stock-out report: receipts and issues of an item in a period
    {"ix_input_param", "CREATE INDEX ix_input_param ON tbl_input(ParamID, InputsTime)"},
    {"ix_output_param", "CREATE INDEX ix_output_param ON tbl_output(ParamID, OutputsTime)"},
    // card by number: settlement by card, card management
    {"ix_card_no", "CREATE INDEX ix_card_no ON tbl_card(cardno)"},
    // a card's payments in the card list
    {"ix_cardlib_card", "CREATE INDEX ix_cardlib_card ON tbl_cardlib(card)"},
};

}  // namespace

namespace schema {

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << QLatin1String(t.name);
    return names;
}

void create()
{
    Transaction tx;
    for (const Table &t : tables())
        execSql(QStringLiteral("CREATE TABLE %1 (%2) STRICT").arg(QLatin1String(t.name), t.body));
    for (const Index &i : kIndexes)
        execSql(QLatin1String(i.sql));
    execSql(QStringLiteral("PRAGMA user_version=1"));
    tx.commit();
}

QStringList tableProblems()
{
    QStringList out;
    for (const Table &t : tables()) {
        const QString name = QLatin1String(t.name);
        Query cols(QStringLiteral("select name from pragma_table_info(:p1)"));
        cols.bind(QStringLiteral(":p1"), name);
        QSet<QString> have;
        while (cols.next())
            have.insert(cols.text(QStringLiteral("name")).toLower());
        if (have.isEmpty()) {
            out << QStringLiteral("missing table %1").arg(name);
            continue;
        }
        // Column names: each "name TYPE" that opens a definition.
        static const QRegularExpression colDef(QStringLiteral("(?:^|,)\\s*(\\w+)\\s+(?:INTEGER|TEXT|REAL)\\b"));
        for (auto it = colDef.globalMatch(t.body); it.hasNext();) {
            const QString col = it.next().captured(1);
            if (!have.contains(col.toLower()))
                out << QStringLiteral("missing column %1.%2").arg(name, col);
        }
    }
    return out;
}

QStringList problems()
{
    QStringList out = tableProblems();
    for (const Index &i : kIndexes) {
        Query ix(QStringLiteral("select count(*) as n from sqlite_master where type='index' and name=:p1"));
        ix.bind(QStringLiteral(":p1"), QLatin1String(i.name));
        ix.first();
        if (ix.integer(QStringLiteral("n")) == 0)
            out << QStringLiteral("missing index %1").arg(QLatin1String(i.name));
    }
    return out;
}

void addStarterRows()
{
    Transaction tx;
    Query pw(QStringLiteral("insert into tbl_qx(password) values(:p1)"));
    pw.bind(QStringLiteral(":p1"), QStringLiteral("531864")).exec();
    Query item(QStringLiteral("Insert into tbl_param(Paramno,Paramname,Paramprice,remark,Ifkc) "
                              "values(:p1,:p2,:p3,:p4,:p5)"));
    item.bind(QStringLiteral(":p1"), QStringLiteral("5xz"))
        .bind(QStringLiteral(":p2"), QStringLiteral("浴资"))
        .bind(QStringLiteral(":p3"), 5)
        .bind(QStringLiteral(":p4"), QString())
        .bind(QStringLiteral(":p5"), 0)
        .exec();
    tx.commit();
}

}  // namespace schema
