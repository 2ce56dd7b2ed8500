#pragma once
// The database file keeps a 16-byte marker where SQLite keeps its signature,
// so that the stored file does not open as a plain database outside the
// program. A small VFS shim shows SQLite the signature on every read of those
// bytes and puts the marker back on every write of them: the file on disk is
// marked at all times and nothing ever copies or rewrites it at start-up.

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace filemark {

inline constexpr const char *kVfsName = "calderis";

// "SQLite format 3" followed by a zero byte.
const QByteArray &signature();
// Two capitals, a zero byte, ten capitals, a zero byte and two blanks.
const QByteArray &marker();

// Registers the shim (once per process; later calls do nothing).
void registerVfs();

// "file:" URI that opens PATH through the shim.
QString uriFor(const QString &path);

enum class Header {
    Missing,     // no such file
    Unreadable,  // cannot be opened for reading
    Marked,      // starts with the marker
    Plain,       // starts with SQLite's own signature
    Foreign,     // starts with anything else (or is shorter than a header)
    Truncated,   // a database header whose page count the file cannot hold,
                 // and no -wal beside it that supplies the missing pages
};
// Looks at the first 100 bytes and the file size; when the file is shorter
// than its header says, also at the -wal beside it.
Header inspect(const QString &path);

// Writes the marker over the first 16 bytes (no truncation) and syncs.
// Only for a file no connection holds open.
bool writeMarker(const QString &path);

// Online backup of the open database DB into DEST through the shim, so the
// copy is marked like the original. Returns an empty string or the error.
QString backupTo(sqlite3 *db, const QString &dest);

}  // namespace filemark
