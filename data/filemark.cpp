/*
 * Registers an SQLite VFS that wraps the default one. Each file object is a ShimFile header
 * followed by the default VFS's own object, and every call is forwarded to that object. The
 * exceptions: reads of the main database's first 16 bytes get the SQLite signature laid over them,
 * and writes of those bytes get the marker. Memory mapping of the main database is refused, so no
 * read can skip that overlay. inspect judges a file on disk from its header, its size and its
 * -wal, while writeMarker and backupTo produce marked files.
 */
#include "data/filemark.h"

#include <QFile>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <mutex>

namespace filemark {

const QByteArray &signature()
{
    static const QByteArray s("SQLite format 3\0", 16);
    return s;
}

const QByteArray &marker()
{
    // The explicit length keeps the embedded and trailing zero bytes that a C-string constructor
    // would stop at.
    static const QByteArray m("QR\0CALDERISDB\0  ", 16);
    return m;
}

namespace {

// Filled once by registerVfs and only read afterwards. g_base is the default VFS that every call
// forwards to.
sqlite3_vfs g_vfs;
sqlite3_vfs *g_base = nullptr;

// Our file object: the header of the shim followed by the real file object.
struct ShimFile {
    // Must stay the first member, so the sqlite3_file pointer SQLite holds and the ShimFile
    // pointer from shim() address the same object.
    sqlite3_file base;
    // True only for the main database file; journals, the -wal and temporary files pass through
    // unaltered.
    bool mainDb;
    // The default VFS's object lives directly after this struct, in the extra szOsFile bytes that
    // registerVfs reserved.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

ShimFile *shim(sqlite3_file *f) { return reinterpret_cast<ShimFile *>(f); }

// Copies the part of the 16-byte VALUE that falls into [offset, offset+amount).
void overlay(void *buf, int amount, sqlite3_int64 offset, const QByteArray &value)
{
    if (offset >= 16)
        return;
    // Example: a 4-byte read at offset 10 copies value[10..13] into buf[0..3]. A 100-byte read at
    // offset 0 copies all 16 bytes.
    const int from = int(offset);
    const int n = std::min<sqlite3_int64>(16 - offset, amount);
    std::memcpy(buf, value.constData() + from, size_t(n));
}

int xClose(sqlite3_file *f)
{
    ShimFile *s = shim(f);
    int rc = SQLITE_OK;
    if (s->real()->pMethods)
        rc = s->real()->pMethods->xClose(s->real());
    return rc;
}

int xRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    ShimFile *s = shim(f);
    const int rc = s->real()->pMethods->xRead(s->real(), buf, amount, offset);
    // Only a successful read gets the overlay. Any other code passes through with buf as the real
    // VFS left it.
    if (s->mainDb && (rc == SQLITE_OK) && offset < 16)
        overlay(buf, amount, offset, signature());
    return rc;
}

int xWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset)
{
    ShimFile *s = shim(f);
    // Writes past byte 15, or to any file other than the main database, go through as given.
    if (!s->mainDb || offset >= 16)
        return s->real()->pMethods->xWrite(s->real(), buf, amount, offset);
    // Written from a copy because SQLite's buffer is const and its cached page 1 must keep showing
    // the signature.
    QByteArray copy(static_cast<const char *>(buf), amount);
    overlay(copy.data(), amount, offset, marker());
    return s->real()->pMethods->xWrite(s->real(), copy.constData(), amount, offset);
}

int xTruncate(sqlite3_file *f, sqlite3_int64 size) { return shim(f)->real()->pMethods->xTruncate(shim(f)->real(), size); }
int xSync(sqlite3_file *f, int flags) { return shim(f)->real()->pMethods->xSync(shim(f)->real(), flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return shim(f)->real()->pMethods->xFileSize(shim(f)->real(), size); }
int xLock(sqlite3_file *f, int lock) { return shim(f)->real()->pMethods->xLock(shim(f)->real(), lock); }
int xUnlock(sqlite3_file *f, int lock) { return shim(f)->real()->pMethods->xUnlock(shim(f)->real(), lock); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return shim(f)->real()->pMethods->xCheckReservedLock(shim(f)->real(), out); }
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    // Memory-mapped reads would bypass the header overlay.
    if (op == SQLITE_FCNTL_MMAP_SIZE && shim(f)->mainDb) {
        // Setting the value to 0 and reporting success without forwarding leaves the real file
        // unmapped.
        if (arg)
            *static_cast<sqlite3_int64 *>(arg) = 0;
        return SQLITE_OK;
    }
    return shim(f)->real()->pMethods->xFileControl(shim(f)->real(), op, arg);
}
int xSectorSize(sqlite3_file *f) { return shim(f)->real()->pMethods->xSectorSize(shim(f)->real()); }
int xDeviceCharacteristics(sqlite3_file *f) { return shim(f)->real()->pMethods->xDeviceCharacteristics(shim(f)->real()); }
int xShmMap(sqlite3_file *f, int pg, int sz, int extend, void volatile **pp) { return shim(f)->real()->pMethods->xShmMap(shim(f)->real(), pg, sz, extend, pp); }
int xShmLock(sqlite3_file *f, int offset, int n, int flags) { return shim(f)->real()->pMethods->xShmLock(shim(f)->real(), offset, n, flags); }
void xShmBarrier(sqlite3_file *f) { shim(f)->real()->pMethods->xShmBarrier(shim(f)->real()); }
int xShmUnmap(sqlite3_file *f, int del) { return shim(f)->real()->pMethods->xShmUnmap(shim(f)->real(), del); }

// Version 2: shared memory for WAL, but no xFetch, so SQLite never reads the
// header through a memory map.
const sqlite3_io_methods kMethods = {
    2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics,
    xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr,
};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    ShimFile *s = shim(f);
    // Stays null until the very end, so after any failure SQLite does not call this shim's xClose;
    // the real object is closed here instead.
    s->base.pMethods = nullptr;
    s->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Zeroed so that a base xOpen that fails before setting pMethods leaves it null for the check
    // below.
    std::memset(s->real(), 0, size_t(g_base->szOsFile));
    const int rc = g_base->xOpen(g_base, name, s->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // The real object may still need closing.
        if (s->real()->pMethods)
            s->real()->pMethods->xClose(s->real());
        return rc;
    }
    // Objects below version 2 lack the shared-memory methods that kMethods forwards to
    // unconditionally.
    if (s->real()->pMethods->iVersion < 2) {
        s->real()->pMethods->xClose(s->real());
        return SQLITE_CANTOPEN;
    }
    s->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return g_base->xAccess(g_base, name, flags, out); }
int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return g_base->xFullPathname(g_base, name, n, out); }
void *xDlOpen(sqlite3_vfs *, const char *name) { return g_base->xDlOpen(g_base, name); }
void xDlError(sqlite3_vfs *, int n, char *msg) { g_base->xDlError(g_base, n, msg); }
void (*xDlSym(sqlite3_vfs *, void *h, const char *sym))(void) { return g_base->xDlSym(g_base, h, sym); }
void xDlClose(sqlite3_vfs *, void *h) { g_base->xDlClose(g_base, h); }
int xRandomness(sqlite3_vfs *, int n, char *out) { return g_base->xRandomness(g_base, n, out); }
int xSleep(sqlite3_vfs *, int us) { return g_base->xSleep(g_base, us); }
int xCurrentTime(sqlite3_vfs *, double *t) { return g_base->xCurrentTime(g_base, t); }
int xGetLastError(sqlite3_vfs *, int n, char *out) { return g_base->xGetLastError(g_base, n, out); }
int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) { return g_base->xCurrentTimeInt64(g_base, t); }

quint32 be32(const uchar *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
quint32 le32(const uchar *p) { return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0]; }

// SQLite's running checksum of the -wal over N bytes (a multiple of 8).
void walChecksum(bool bigEndian, const uchar *p, qint64 n, quint32 &s1, quint32 &s2)
{
    // Each 8-byte step adds two 32-bit words, wrapping modulo 2^32. s1 and s2 carry in and out, so
    // the header and every frame chain into one running sum.
    for (qint64 i = 0; i < n; i += 8) {
        s1 += (bigEndian ? be32(p + i) : le32(p + i)) + s2;
        s2 += (bigEndian ? be32(p + i + 4) : le32(p + i + 4)) + s1;
    }
}

// Whether the -wal beside PATH holds, in committed frames, every page from
// HAVEPAGES + 1 up to the database size of its last commit: then SQLite
// reads a whole database although the file itself is shorter (a checkpoint
// wrote page 1 and stopped before it extended the file). Reads the -wal as
// SQLite's recovery does: frames count while their salts and running
// checksums hold.
bool walCompletes(const QString &path, quint32 pageSize, qint64 havePages)
{
    QFile f(path + QStringLiteral("-wal"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wal = f.readAll();
    const auto *w = reinterpret_cast<const uchar *>(wal.constData());
    // Shorter than the 32-byte -wal header, so there is nothing to use.
    if (wal.size() < 32)
        return false;
    const quint32 magic = be32(w);
    // Only the lowest bit of the magic may vary, and it picks the checksum byte order below. A
    // page size other than the database's means this -wal cannot supply its pages.
    if ((magic & 0xFFFFFFFE) != 0x377f0682 || be32(w + 8) != pageSize)
        return false;
    const bool bigEndian = (magic & 1) != 0;
    quint32 s1 = 0, s2 = 0;
    // The header checksum covers the first 24 bytes and seeds the running sum the frames continue.
    walChecksum(bigEndian, w, 24, s1, s2);
    if (s1 != be32(w + 24) || s2 != be32(w + 28))
        return false;
    // Each frame is a 24-byte header followed by one page; a partial frame at the end is never
    // read.
    const qint64 frameSize = 24 + qint64(pageSize);
    QSet<quint32> pending, committed;
    quint32 dbPages = 0;
    for (qint64 at = 32; at + frameSize <= wal.size(); at += frameSize) {
        const uchar *h = w + at;
        // A frame counts only while its salts equal the header's salts at bytes 16..23.
        if (std::memcmp(h + 8, w + 16, 8) != 0)
            break;  // salts of an older generation
        // The frame checksum covers the first 8 header bytes (page number and commit size) and
        // then the page, continuing from the previous frame.
        walChecksum(bigEndian, h, 8, s1, s2);
        walChecksum(bigEndian, h + 24, pageSize, s1, s2);
        if (s1 != be32(h + 16) || s2 != be32(h + 20))
            break;
        // Frames stay pending until a commit frame follows, so frames after the last commit never
        // count.
        pending.insert(be32(h));
        if (be32(h + 4) != 0) {  // a commit frame: its size after the commit
            committed.unite(pending);
            pending.clear();
            // The last commit's size wins, as that is the database size a reader of the -wal sees.
            dbPages = be32(h + 4);
        }
    }
    if (dbPages == 0)
        return false;
    // Example: havePages 4 and dbPages 10 need pages 5..10 in committed frames. When dbPages is at
    // most havePages the loop is empty and the result is true.
    for (qint64 p = havePages + 1; p <= dbPages; ++p)
        if (!committed.contains(quint32(p)))
            return false;
    return true;
}

}  // namespace

void registerVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        // nullptr asks for the default VFS.
        g_base = sqlite3_vfs_find(nullptr);
        std::memset(&g_vfs, 0, sizeof g_vfs);
        // Version 2 ends at xCurrentTimeInt64; the memset leaves every other member null.
        g_vfs.iVersion = 2;
        // Room for the shim header plus the default VFS's own object, which real() reaches.
        g_vfs.szOsFile = int(sizeof(ShimFile)) + g_base->szOsFile;
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = kVfsName;
        g_vfs.xOpen = xOpen;
        g_vfs.xDelete = xDelete;
        g_vfs.xAccess = xAccess;
        g_vfs.xFullPathname = xFullPathname;
        g_vfs.xDlOpen = xDlOpen;
        g_vfs.xDlError = xDlError;
        g_vfs.xDlSym = xDlSym;
        g_vfs.xDlClose = xDlClose;
        g_vfs.xRandomness = xRandomness;
        g_vfs.xSleep = xSleep;
        g_vfs.xCurrentTime = xCurrentTime;
        g_vfs.xGetLastError = xGetLastError;
        g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        // The second argument 0 registers the shim by name only, so plain opens still use the
        // default VFS.
        sqlite3_vfs_register(&g_vfs, 0);
    });
}

QString uriFor(const QString &path)
{
    // Every character except '/' and unreserved ones is percent-encoded, so a '?', '#' or '%' in
    // PATH cannot end or alter the file part. The vfs parameter routes the open through the shim.
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/");
    return QStringLiteral("file:") + QString::fromLatin1(encoded) + QStringLiteral("?vfs=") +
           QLatin1String(kVfsName);
}

Header inspect(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        return Header::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return Header::Unreadable;
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    // A file shorter than the 100-byte database header cannot be judged as a database.
    if (head.size() < 100)
        return Header::Foreign;
    const QByteArray first = head.left(16);
    const bool marked = first == marker();
    // Both the marker and SQLite's own signature are accepted, and the result records which one
    // was found.
    if (!marked && first != signature())
        return Header::Foreign;
    // Page size: bytes 16-17, big-endian; 1 means 65536.
    const auto byte = [&](int i) { return quint32(quint8(head.at(i))); };
    quint32 pageSize = (byte(16) << 8) | byte(17);
    // Two bytes cannot hold 65536, so the header stores 1 for it.
    if (pageSize == 1)
        pageSize = 65536;
    // Valid sizes are powers of two from 512 to 65536: 4096 & 4095 is 0, while 3000 & 2999 is not.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return Header::Foreign;
    const Header whole = marked ? Header::Marked : Header::Plain;
    // The in-header page count is valid when the change counter (24-27)
    // equals the version-valid-for number (92-95).
    const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    const bool countValid = pages != 0 && std::equal(head.begin() + 24, head.begin() + 28, head.begin() + 92);
    // Example: page size 4096, count 10, file 16384 bytes. 40960 exceeds the size, havePages is 4,
    // and the -wal must commit pages 5..10. Without a valid count, only a file under one page gets
    // here, with havePages 0.
    if (size < qint64(pageSize) || (countValid && qint64(pages) * pageSize > size)) {
        // Short of its header's size: whole only when the -wal beside it
        // supplies every missing page.
        return walCompletes(path, pageSize, size / pageSize) ? whole : Header::Truncated;
    }
    return whole;
}

bool writeMarker(const QString &path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadWrite))
        return false;
    // Opened ReadWrite without Truncate, so only the first 16 bytes change.
    if (!f.seek(0) || f.write(marker()) != 16)
        return false;
    // flush hands Qt's buffer to the descriptor before fdatasync makes it durable.
    f.flush();
    const int fd = f.handle();
    return fd >= 0 && ::fdatasync(fd) == 0;
}

QString backupTo(sqlite3 *db, const QString &dest)
{
    // The destination opens through the shim, so its page 1 is written with the marker while the
    // pages are copied from DB's connection.
    registerVfs();
    sqlite3 *out = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(dest).constData(), &out,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kVfsName);
    QString error;
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(out, "main", db, "main");
        if (b) {
            // -1 copies every remaining page in one step. Failures of step and finish are read
            // back from the destination handle below.
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        }
        rc = sqlite3_errcode(out);
    }
    if (rc != SQLITE_OK)
        error = QString::fromUtf8(out ? sqlite3_errmsg(out) : sqlite3_errstr(rc));
    // Also reached when the open failed; closing a null handle does nothing.
    sqlite3_close(out);
    return error;
}

}  // namespace filemark
