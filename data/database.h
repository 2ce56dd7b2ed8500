#pragma once
// The one connection of the program, ADOCon, and the data module that owns it.

#include <QObject>
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

namespace db {
inline constexpr const char *kConnection = "ADOCon";

// The shared connection (not necessarily open).
QSqlDatabase connection();
bool isOpen();

enum class OpenMode { Existing, Create };
// Opens PATH through the marking shim as the shared connection: WAL journal,
// synchronous FULL (a committed entry survives a power cut), and a read of
// the schema so that a file that is not a database fails here. Throws DbError.
void open(const QString &path, OpenMode mode = OpenMode::Existing);
void close();
// Checks PATH's header, opens it and marks it on disk if it was never
// marked. Returns an empty text on success, otherwise the reason; a file
// that fails is left byte-for-byte as it was.
QString openFile(const QString &path);
// The SQLite handle behind the connection, for backups.
sqlite3 *handle();
// The file the connection works on.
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
