// The archive module: libarchive's zip reader and disk writer behind the plain table of
// Library/ArchiveModule.h. Built as a shared object of its own (not into the core library).

#include "Library/ArchiveModule.h"

#include <archive.h>
#include <archive_entry.h>
#include <new>

struct VelmoArchiveReader {
    // Owned by this struct and released in `closeReader`.
    archive* handle = nullptr;
    archive_entry* entry = nullptr; // the current entry, owned by the handle
};

struct VelmoArchiveWriter {
    archive* handle = nullptr;
};

namespace {

VelmoArchiveReader* openReader(const char* path) {
    archive* handle = archive_read_new();
    if (!handle) return nullptr;
    // Zip is the only format enabled. This reader works from the directory at the end of the file,
    // so the input must be seekable.
    archive_read_support_format_zip_seekable(handle);
    if (archive_read_open_filename(handle, path, 64 * 1024) != ARCHIVE_OK) {
        archive_read_free(handle);
        return nullptr;
    }
    auto* reader = new (std::nothrow) VelmoArchiveReader{handle};
    // No reader took ownership of the handle, so it is freed here.
    if (!reader) archive_read_free(handle);
    return reader;
}

void closeReader(VelmoArchiveReader* reader) {
    archive_read_free(reader->handle);
    delete reader;
}

// Returns 1 with `entry` filled, 0 at the end and -1 on failure. A warning still counts as an
// entry: libarchive's codes run from ARCHIVE_WARN (-20) down to ARCHIVE_FAILED (-25) and
// ARCHIVE_FATAL (-30), and only those below the warning fail.
int nextEntry(VelmoArchiveReader* reader, VelmoArchiveEntry* entry) {
    // Cleared first, so that after the end or a failure `writeHeader` finds null and refuses
    // instead of using a stale entry.
    reader->entry = nullptr;
    archive_entry* next = nullptr;
    const int status = archive_read_next_header(reader->handle, &next);
    if (status == ARCHIVE_EOF) return 0;
    if (status < ARCHIVE_WARN) return -1;
    reader->entry = next;
    // Borrowed from libarchive's entry: the next header read ends its life, and so does
    // `writeHeader`, which sets a new path on the same entry.
    entry->name = archive_entry_pathname(next);
    entry->fileType = archive_entry_filetype(next);
    entry->permissions = archive_entry_perm(next) & 07777;
    entry->hardLink = archive_entry_hardlink(next) != nullptr;
    return 1;
}

// The block is libarchive's own buffer, valid only until the next read on this handle.
int readBlock(VelmoArchiveReader* reader, const void** block, std::size_t* size) {
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader->handle, block, size, &offset);
    if (status == ARCHIVE_EOF) return 0;
    if (status < ARCHIVE_WARN) return -1;
    return 1;
}

VelmoArchiveWriter* openWriter() {
    archive* handle = archive_write_disk_new();
    if (!handle) return nullptr;
    // ARCHIVE_EXTRACT_PERM is not set, so the process umask still applies: 0777 under a umask of
    // 022 becomes 0755.
    archive_write_disk_set_options(handle, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                               ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    auto* writer = new (std::nothrow) VelmoArchiveWriter{handle};
    if (!writer) archive_write_free(handle);
    return writer;
}

void closeWriter(VelmoArchiveWriter* writer) {
    archive_write_free(writer->handle);
    delete writer;
}

int writeHeader(VelmoArchiveWriter* writer, VelmoArchiveReader* reader, const char* path,
                unsigned permissions) {
    // The entry of the last `nextEntry` is changed in place: path and permissions come from the
    // caller, the rest, such as type and times, from the archive.
    archive_entry* entry = reader->entry;
    if (!entry) return -1;
    archive_entry_set_pathname(entry, path);
    archive_entry_set_perm(entry, permissions);
    // With a declared size the writer would extend a short file to it (a sparse file of any size)
    // and cut a longer one short without a word.
    archive_entry_unset_size(entry);
    return archive_write_header(writer->handle, entry) < ARCHIVE_WARN ? -1 : 0;
}

int writeData(VelmoArchiveWriter* writer, const void* bytes, std::size_t size) {
    // A short count and a negative error code both differ from `size`, so 0 means that every byte
    // was taken.
    return archive_write_data(writer->handle, bytes, size) == static_cast<la_ssize_t>(size) ? 0 : -1;
}

int finishEntry(VelmoArchiveWriter* writer) {
    return archive_write_finish_entry(writer->handle) < ARCHIVE_WARN ? -1 : 0;
}

// Closing also applies work that libarchive put off, such as directory times. `closeWriter` drops
// the status, so such errors show only here.
int finish(VelmoArchiveWriter* writer) {
    return archive_write_close(writer->handle) < ARCHIVE_WARN ? -1 : 0;
}

// Filled by position, so the order must match the members of the table's struct.
const VelmoArchiveFunctions functions = {
    openReader,  closeReader, nextEntry, readBlock,   openWriter,
    closeWriter, writeHeader, writeData, finishEntry, finish,
};

} // namespace

// C linkage keeps the name unmangled, so the loader can find it by its plain text.
extern "C" __attribute__((visibility("default"))) const VelmoArchiveFunctions*
velmoArchiveFunctions(unsigned version) {
    return version == velmo::ArchiveModule::version ? &functions : nullptr;
}
