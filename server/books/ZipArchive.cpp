/*
 * Opens a zip archive through libzip, indexes its file entries by name, and inflates one entry at
 * a time under size limits. The path constructor opens a descriptor and delegates to the other
 * one, which passes it to libzip. Contains and Read look names up in the index built there, so a
 * path has to match an entry's name exactly. What Read inflates is added to a total that lasts as
 * long as the object, so an entry read twice counts twice. Failures are thrown as ImportError with
 * the archive's name in front.
 */
#include "ZipArchive.h"

#include "BookFolderReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <zip.h>

namespace ulklibrary {

namespace {

// Rounds down to whole mebibytes, so a limit below 1048576 bytes would show as "0 MiB".
std::string MiB(std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

} // namespace

ZipArchive::ZipArchive(const std::filesystem::path& file, Limits limits)
    : ZipArchive(FileDescriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), file.string(),
                 limits) {}

ZipArchive::ZipArchive(FileDescriptor file, std::string name, Limits limits)
    : name_(std::move(name)), limits_(limits) {
    if (file.Get() < 0)
        throw ImportError(Name() + ": cannot open it (" + std::strerror(errno) + ")");
    int code = 0;
    // libzip takes the descriptor over only when this succeeds, so file must keep it until the
    // result has been checked.
    archive_ = zip_fdopen(file.Get(), ZIP_CHECKCONS, &code);
    if (!archive_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ImportError(Name() + ": not a readable zip archive (" + reason + ")");
    }
    file.Release(); // libzip closes it with the archive
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits_.maxEntries) {
        // The destructor does not run when a constructor throws, so the archive has to be
        // discarded here.
        zip_discard(archive_);
        archive_ = nullptr;
        throw ImportError(Name() + ": more than " + std::to_string(limits_.maxEntries) +
                          " files in the archive");
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
        if (!name)
            continue;
        const std::string entry(name);
        if (!entry.empty() && entry.back() == '/')
            continue; // a folder
        const std::optional<std::string> normal = NormalisePath(entry);
        // A name that NormalisePath would merely rewrite is refused as well, and one such entry
        // refuses the whole archive.
        if (!normal || *normal != entry) {
            zip_discard(archive_);
            archive_ = nullptr;
            throw ImportError(Name() + ": the entry \"" + entry +
                              "\" has a path that escapes the archive");
        }
        // Of two entries with the same name the first keeps its index; emplace leaves it in place.
        entries_.emplace(entry, static_cast<std::uint64_t>(i));
    }
}

ZipArchive::~ZipArchive() {
    if (archive_)
        zip_discard(archive_);
}

std::string ZipArchive::Name() const {
    return name_;
}

bool ZipArchive::Contains(const std::string& path) const {
    return entries_.count(path) != 0;
}

void ZipArchive::Fail(const std::string& entry, const std::string& what) const {
    throw ImportError(Name() + ": " + entry + ": " + what);
}

std::string ZipArchive::Read(const std::string& path) {
    const auto found = entries_.find(path);
    if (found == entries_.end())
        Fail(path, "missing from the archive");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, found->second, 0, &stat) != 0)
        Fail(path, "cannot read its header");
    if (stat.valid & ZIP_STAT_ENCRYPTION_METHOD && stat.encryption_method != ZIP_EM_NONE)
        Fail(path, "encrypted");
    // An unknown packed size counts as 0 here and as 1 in the ratio check, which avoids a division
    // by zero.
    const std::uint64_t compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(
        zip_fopen_index(archive_, found->second, 0), zip_fclose);
    if (!entry)
        Fail(path, std::string("cannot open it (") + zip_strerror(archive_) + ")");
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), chunk, sizeof chunk);
        if (got < 0)
            Fail(path, std::string("damaged (") + zip_file_strerror(entry.get()) + ")");
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
        totalRead_ += static_cast<std::uint64_t>(got);
        // The limits are checked after each chunk, so an entry overshoots them by at most 64 KiB
        // before reading stops.
        if (bytes.size() > limits_.maxEntryBytes)
            Fail(path, "inflates to more than " + MiB(limits_.maxEntryBytes));
        if (totalRead_ > limits_.maxTotalBytes)
            Fail(path, "the archive inflates to more than " + MiB(limits_.maxTotalBytes));
        // Whole division: with a ratio limit of 200, an entry packed into 10000 bytes fails once
        // 2010000 bytes are out, where the quotient reaches 201.
        if (bytes.size() > limits_.ratioFloorBytes &&
            bytes.size() / std::max<std::uint64_t>(compressed, 1) > limits_.maxRatio)
            Fail(path, "inflates more than " + std::to_string(limits_.maxRatio) +
                           " times its packed size (a zip bomb?)");
    }
    return bytes;
}

} // namespace ulklibrary
