#include "FullDiskVfs.h"

#include <atomic>
#include <sqlite3.h>
#include <stdexcept>

namespace ulklibrary::test {

namespace {

// The operating system's VFS, which every call goes on to.
sqlite3_vfs* real = nullptr;
sqlite3_vfs full{};
std::atomic<std::int64_t> room{0};

// A file of this VFS: the real file's own state follows it in memory.
struct File {
    sqlite3_file base;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* Of(sqlite3_file* file) {
    return reinterpret_cast<File*>(file);
}
const sqlite3_io_methods* RealMethods(sqlite3_file* file) {
    return Of(file)->Real()->pMethods;
}

int Close(sqlite3_file* file) {
    return RealMethods(file)->xClose(Of(file)->Real());
}
int Read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return RealMethods(file)->xRead(Of(file)->Real(), data, amount, offset);
}
int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (room.fetch_sub(amount) < amount)
        return SQLITE_FULL;
    return RealMethods(file)->xWrite(Of(file)->Real(), data, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    return RealMethods(file)->xTruncate(Of(file)->Real(), size);
}
int Sync(sqlite3_file* file, int flags) {
    return RealMethods(file)->xSync(Of(file)->Real(), flags);
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    return RealMethods(file)->xFileSize(Of(file)->Real(), size);
}
int Lock(sqlite3_file* file, int level) {
    return RealMethods(file)->xLock(Of(file)->Real(), level);
}
int Unlock(sqlite3_file* file, int level) {
    return RealMethods(file)->xUnlock(Of(file)->Real(), level);
}
int CheckReservedLock(sqlite3_file* file, int* held) {
    return RealMethods(file)->xCheckReservedLock(Of(file)->Real(), held);
}
int FileControl(sqlite3_file* file, int operation, void* argument) {
    return RealMethods(file)->xFileControl(Of(file)->Real(), operation, argument);
}
int SectorSize(sqlite3_file* file) {
    return RealMethods(file)->xSectorSize(Of(file)->Real());
}
int DeviceCharacteristics(sqlite3_file* file) {
    return RealMethods(file)->xDeviceCharacteristics(Of(file)->Real());
}
int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    return RealMethods(file)->xShmMap(Of(file)->Real(), region, size, extend, mapped);
}
int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return RealMethods(file)->xShmLock(Of(file)->Real(), offset, count, flags);
}
void ShmBarrier(sqlite3_file* file) {
    RealMethods(file)->xShmBarrier(Of(file)->Real());
}
int ShmUnmap(sqlite3_file* file, int remove) {
    return RealMethods(file)->xShmUnmap(Of(file)->Real(), remove);
}

// No memory-mapped reads (xFetch): the store turns them off anyway.
const sqlite3_io_methods kMethods{2,
                                  Close,
                                  Read,
                                  Write,
                                  Truncate,
                                  Sync,
                                  FileSize,
                                  Lock,
                                  Unlock,
                                  CheckReservedLock,
                                  FileControl,
                                  SectorSize,
                                  DeviceCharacteristics,
                                  ShmMap,
                                  ShmLock,
                                  ShmBarrier,
                                  ShmUnmap,
                                  nullptr,
                                  nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* wrapped = Of(file);
    wrapped->base.pMethods = nullptr;
    const int result = real->xOpen(real, name, wrapped->Real(), flags, outFlags);
    if (wrapped->Real()->pMethods)
        wrapped->base.pMethods = &kMethods;
    return result;
}

} // namespace

FullDiskVfs::FullDiskVfs(std::int64_t bytes) {
    real = sqlite3_vfs_find(nullptr);
    if (!real)
        throw std::runtime_error("SQLite has no VFS");
    full = *real;
    full.zName = "ulk-full-disk";
    full.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    full.xOpen = Open;
    room = bytes;
    if (sqlite3_vfs_register(&full, 1) != SQLITE_OK)
        throw std::runtime_error("cannot put a full disk under SQLite");
}

FullDiskVfs::~FullDiskVfs() {
    sqlite3_vfs_unregister(&full);
}

} // namespace ulklibrary::test
