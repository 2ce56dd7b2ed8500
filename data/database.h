#pragma once
// The one connection of the program, ADOCon, and the data module that owns it.

#include <QObject>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;
struct pg_conn;
struct DatabaseSettings;

namespace db {
inline constexpr const char *kConnection = "ADOCon";

// The shared connection (not necessarily open).
QSqlDatabase connection();
bool isOpen();

enum class OpenMode { Existing, Create };
// Opens PATH through the marking shim as the shared connection: WAL journal,
// synchronous FULL (a committed entry survives a power cut), a read of the
// schema so that a file that is not a database fails here, and the write
// lock taken and let go so that one SQLite can read but not write fails here
// too. An Existing file must hold the program's tables; one that does not is
// refused before anything is written to it, and closed without a
// checkpoint. Throws DbError.
void open(const QString &path, OpenMode mode = OpenMode::Existing);
// Closes the shared connection after moving everything committed from the
// -wal into the file and emptying the -wal.
void close();
// Copies what was committed since the last checkpoint from the -wal into the
// file itself (a passive checkpoint: it waits for nothing), so that the file
// alone is current. Does nothing inside a transaction or when nothing was
// written since the last one. Returns whether it ran.
bool checkpointIfWritten();
// Checks PATH's header, that its folder can be written, and a -wal beside
// it together with the file (read whole on a connection that cannot write),
// then opens it and marks it on disk if it was never marked. Returns an
// empty text on success, otherwise the reason; a file that fails is left
// byte-for-byte as it was, its -wal too.
QString openFile(const QString &path);
// Connects the shared connection to the PostgreSQL database that SETTINGS
// name (Driver QPSQL). An Existing database must hold the program's tables;
// one that does not is refused and nothing is written to it. The program
// never creates anything on the server except through schema::create.
// Throws DbError; its text never holds the password.
void connect(const DatabaseSettings &settings, OpenMode mode = OpenMode::Existing);
// The same for the start-up: empty on success, otherwise the reason.
QString openServer(const DatabaseSettings &settings);
// Between two operations (no transaction open): when the server has
// dropped the shared connection (a restart, a network cut), connects it
// again with its session settings, and lets the list reader go. Returns
// whether it did; false on a file, inside a transaction and while the
// connection is whole. Throws DbError when the server cannot be reached.
bool reconnectIfLost();
// Whether the server dropped the shared connection and it is not made again
// yet (false on a file).
bool serverConnectionLost();
// A connection named NAME to the server database that SETTINGS name, set up
// as the program's own (host, port, database, user, password, a connect
// timeout of 10 seconds) but not opened; for a second connection beside the
// shared one.
QSqlDatabase addServerConnection(const QString &name, const DatabaseSettings &settings);
// PostgreSQL: a second connection to the shared connection's database,
// opened on first use and closed with the shared one, from which long lists
// read their rows through cursors while the shared connection goes on
// writing. Throws DbError.
QSqlDatabase reader();
// A number that changes whenever the reader connection is made or closed:
// what was opened on it under another number is gone.
int readerEpoch();
// What the engine's own check finds wrong with the open database's storage
// (SQLite's integrity_check; the server keeps its own and reports nothing
// here). Empty when all is well. Throws DbError.
QStringList integrityProblems();
// The SQLite handle behind the connection, for backups (null on PostgreSQL).
sqlite3 *handle();
// The libpq handle behind the connection (null on SQLite).
pg_conn *serverHandle();
// The file the connection works on (empty on PostgreSQL).
QString path();
}  // namespace db

// The data module: created once at start-up, owns ADOCon for the whole run
// and closes it when the program ends.
class TFrmDM : public QObject {
    Q_OBJECT
public:
    explicit TFrmDM(QObject *parent = nullptr);
    ~TFrmDM() override;

    QSqlDatabase ADOCon() const { return db::connection(); }
};
