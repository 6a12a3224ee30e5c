/*
 * A shim file system for SQLite that passes work on to the real default one and keeps a tally of
 * file sizes, so a write can fail for lack of space. The SmallDisk constructor captures the real
 * file system and registers the shim as default; x_open then wraps each real file and installs
 * kMethods, through which SQLite's later calls on it arrive. Writes, truncations, opens and
 * deletes update one process-wide g_disk under its mutex, which the SmallDisk methods also read
 * and set. Connections must be opened after the object is built and closed before it goes.
 */
#include "tests/support/small_disk.h"

#include <sqlite3.h>

#include <atomic>
#include <cassert>
#include <map>
#include <mutex>
#include <string>

namespace bl::test {

namespace {

// One disk at a time: SQLite's default file system is process-wide.
struct Disk {
    std::mutex mutex;
    // Keyed by path and not by handle, so two connections to one database count its bytes once.
    std::map<std::string, sqlite3_int64> sizes;  // by path, while the file exists
    // May drop below used after a resize; x_write compares the two only when a file would grow.
    std::uint64_t capacity = 0;
    std::uint64_t used = 0;
    std::size_t refused = 0;
    // Non-null exactly while a SmallDisk lives; the constructor's assert relies on it.
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
} g_disk;

// Lives in raw memory that SQLite allocates, szOsFile bytes long: this struct first, then the real
// file system's own file object straight after it.
struct File {
    sqlite3_file base;  // first: SQLite sees this
    sqlite3_file* real;
    std::string path;
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const std::string& path_of(sqlite3_file* f) { return reinterpret_cast<File*>(f)->path; }

// Call with the mutex held; it isn't recursive, so locking here would deadlock. A path not seen
// before starts at 0, so its whole size is added to used. Going from 8192 to 4096 takes 4096 off.
void set_size(const std::string& path, sqlite3_int64 size) {
    auto& old = g_disk.sizes[path];
    g_disk.used = g_disk.used - static_cast<std::uint64_t>(old) + static_cast<std::uint64_t>(size);
    old = size;
}

int x_close(sqlite3_file* f) {
    sqlite3_file* r = real_of(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    // The string was built by placement new in x_open, and SQLite frees the memory without running
    // destructors.
    reinterpret_cast<File*>(f)->path.~basic_string();
    return rc;
}
int x_read(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return real_of(f)->pMethods->xRead(real_of(f), p, n, at);
}
int x_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    // Held across the real write, so no other thread can take the same free space between the
    // check and the update.
    std::lock_guard lock(g_disk.mutex);
    const sqlite3_int64 end = at + n;
    const sqlite3_int64 size = g_disk.sizes[path_of(f)];
    // Only growth is charged. With capacity 10000 and one file of 8192 bytes, 4096 bytes at offset
    // 4096 end at 8192 and pass, while the same write at 8192 needs 12288 in total and is refused.
    // A write past the end is charged for the gap too.
    if (end > size && g_disk.used + static_cast<std::uint64_t>(end - size) > g_disk.capacity) {
        ++g_disk.refused;
        return SQLITE_FULL;
    }
    const int rc = real_of(f)->pMethods->xWrite(real_of(f), p, n, at);
    // Recorded only once the real write succeeds, so a failed one leaves the tally as it was.
    if (rc == SQLITE_OK && end > size) set_size(path_of(f), end);
    return rc;
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) {
    std::lock_guard lock(g_disk.mutex);
    const int rc = real_of(f)->pMethods->xTruncate(real_of(f), size);
    if (rc == SQLITE_OK) set_size(path_of(f), size);
    return rc;
}
int x_sync(sqlite3_file* f, int flags) { return real_of(f)->pMethods->xSync(real_of(f), flags); }
int x_file_size(sqlite3_file* f, sqlite3_int64* size) {
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
}
int x_lock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
int x_unlock(sqlite3_file* f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
int x_check_reserved(sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
}
int x_file_control(sqlite3_file* f, int op, void* arg) {
    // A size hint would grow the file behind the count's back.
    if (op == SQLITE_FCNTL_SIZE_HINT || op == SQLITE_FCNTL_CHUNK_SIZE) return SQLITE_NOTFOUND;
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
}
int x_sector_size(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int x_device(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
// Shared memory goes straight to the real file, so it never counts towards used.
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real_of(f)->pMethods->xShmMap(real_of(f), region, size, extend, out);
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) { real_of(f)->pMethods->xShmBarrier(real_of(f)); }
int x_shm_unmap(sqlite3_file* f, int del) { return real_of(f)->pMethods->xShmUnmap(real_of(f), del); }
// No memory mapping: every write goes through x_write.
int x_fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // SQLITE_OK with a null pointer makes SQLite fall back to an ordinary xRead.
    return SQLITE_OK;
}
int x_unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kMethods = {
    3,          x_close,       x_read,           x_write,        x_truncate,    x_sync,   x_file_size,
    x_lock,     x_unlock,      x_check_reserved, x_file_control, x_sector_size, x_device, x_shm_map,
    x_shm_lock, x_shm_barrier, x_shm_unmap,      x_fetch,        x_unfetch};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. It stays null until
    // the path exists, so x_close can't destroy a string that was never built.
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = g_disk.real->xOpen(g_disk.real, name, file->real, flags, out_flags);
    if (rc != SQLITE_OK || !file->real->pMethods) return rc;
    new (&file->path) std::string(name ? name : "");
    sqlite3_int64 size = 0;
    // A file that already has content takes up space as soon as it is opened.
    file->real->pMethods->xFileSize(file->real, &size);
    {
        std::lock_guard lock(g_disk.mutex);
        set_size(file->path, size);
    }
    file->base.pMethods = &kMethods;
    return SQLITE_OK;
}
int x_delete(sqlite3_vfs*, const char* name, int sync_dir) {
    const int rc = g_disk.real->xDelete(g_disk.real, name, sync_dir);
    std::lock_guard lock(g_disk.mutex);
    // Uses find, since indexing would add an entry for a path that was never opened here.
    if (auto it = g_disk.sizes.find(name); it != g_disk.sizes.end()) {
        g_disk.used -= static_cast<std::uint64_t>(it->second);
        g_disk.sizes.erase(it);
    }
    return rc;
}
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_disk.real->xAccess(g_disk.real, name, flags, out);
}
int x_full_pathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_disk.real->xFullPathname(g_disk.real, name, n, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) { return g_disk.real->xDlOpen(g_disk.real, name); }
void x_dl_error(sqlite3_vfs*, int n, char* out) { g_disk.real->xDlError(g_disk.real, n, out); }
void (*x_dl_sym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return g_disk.real->xDlSym(g_disk.real, h, sym);
}
void x_dl_close(sqlite3_vfs*, void* h) { g_disk.real->xDlClose(g_disk.real, h); }
int x_randomness(sqlite3_vfs*, int n, char* out) { return g_disk.real->xRandomness(g_disk.real, n, out); }
int x_sleep(sqlite3_vfs*, int us) { return g_disk.real->xSleep(g_disk.real, us); }
int x_current_time(sqlite3_vfs*, double* out) { return g_disk.real->xCurrentTime(g_disk.real, out); }
int x_last_error(sqlite3_vfs*, int n, char* out) { return g_disk.real->xGetLastError(g_disk.real, n, out); }
int x_current_time64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_disk.real->xCurrentTimeInt64(g_disk.real, out);
}

}  // namespace

SmallDisk::SmallDisk(std::uint64_t bytes) {
    assert(!g_disk.real && "one SmallDisk at a time: it is SQLite's default file system");
    // Must come before the registration below, or the shim would find itself and call itself
    // without end.
    g_disk.real = sqlite3_vfs_find(nullptr);
    g_disk.capacity = bytes;
    g_disk.used = 0;
    g_disk.refused = 0;
    g_disk.sizes.clear();
    sqlite3_vfs& v = g_disk.vfs;
    v = sqlite3_vfs{};
    v.iVersion = 2;
    // Room for both objects, matching the file + 1 in x_open.
    v.szOsFile = static_cast<int>(sizeof(File)) + g_disk.real->szOsFile;
    v.mxPathname = g_disk.real->mxPathname;
    v.zName = "brisklane-small-disk";
    v.xOpen = x_open;
    v.xDelete = x_delete;
    v.xAccess = x_access;
    v.xFullPathname = x_full_pathname;
    v.xDlOpen = x_dl_open;
    v.xDlError = x_dl_error;
    v.xDlSym = x_dl_sym;
    v.xDlClose = x_dl_close;
    v.xRandomness = x_randomness;
    v.xSleep = x_sleep;
    v.xCurrentTime = x_current_time;
    v.xGetLastError = x_last_error;
    v.xCurrentTimeInt64 = x_current_time64;
    sqlite3_vfs_register(&v, 1);
}

SmallDisk::~SmallDisk() {
    sqlite3_vfs_unregister(&g_disk.vfs);
    // Makes the real file system the default again. Clearing real afterwards lets the next
    // SmallDisk be built, and x_open and x_delete can't run from then on, as they call through it.
    sqlite3_vfs_register(g_disk.real, 1);
    g_disk.real = nullptr;
}

void SmallDisk::resize(std::uint64_t bytes) {
    // Existing files keep their bytes; a smaller size shows only when a later write tries to grow
    // a file.
    std::lock_guard lock(g_disk.mutex);
    g_disk.capacity = bytes;
}

std::uint64_t SmallDisk::used() const {
    std::lock_guard lock(g_disk.mutex);
    return g_disk.used;
}

std::size_t SmallDisk::refused() const {
    std::lock_guard lock(g_disk.mutex);
    return g_disk.refused;
}

}  // namespace bl::test
