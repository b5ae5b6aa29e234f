#pragma once

// The boundary between the installer's unpacking (Library/ZipArchive.cpp) and the archive module
// (velmo-archive.so), a shared object of ours that holds libarchive and is loaded with the first
// package unpacked: libarchive and the libraries it brings (XML, compression, hashing, ACLs) would
// otherwise be mapped by every start, though most runs install nothing. The module knows libarchive
// and nothing of ours; the unpacking keeps every rule (which entries are refused, the limits, the
// paths written to). Plain C, so no exception and no C++ object crosses.
//
// Thread rule: a reader or writer belongs to one thread at a time; libarchive converts names by
// that thread's locale.

#include <cstddef>

extern "C" {

typedef struct VelmoArchiveReader VelmoArchiveReader; // a zip archive read entry by entry
typedef struct VelmoArchiveWriter VelmoArchiveWriter; // entries written to the disk

// One entry's header as the reader gives it; valid until the reader moves on.
typedef struct VelmoArchiveEntry {
    const char* name;     // NULL when the entry has none
    unsigned fileType;    // the S_IFMT bits of its mode (S_IFREG, S_IFDIR, S_IFLNK, ...)
    unsigned permissions; // the 07777 bits of its mode
    int hardLink;         // not 0 when the entry is a hard link to another
} VelmoArchiveEntry;

typedef struct VelmoArchiveFunctions {
    // Opens the zip archive at `path`, read through its central directory; NULL when it cannot.
    VelmoArchiveReader* (*openReader)(const char* path);
    void (*closeReader)(VelmoArchiveReader* reader);
    // Reads the next entry's header into `entry`: 1 when one was read (a warning counts as read),
    // 0 at the end of the archive, -1 when it cannot be read.
    int (*nextEntry)(VelmoArchiveReader* reader, VelmoArchiveEntry* entry);
    // The next block of the current entry's data: 1 with `block` and `size` set, 0 at the end of
    // the entry, -1 when it cannot be read.
    int (*readBlock)(VelmoArchiveReader* reader, const void** block, std::size_t* size);

    // A writer that restores modification times, refuses ".." parts and never writes through a
    // link on a path; NULL when libarchive cannot make one.
    VelmoArchiveWriter* (*openWriter)(void);
    // Frees the writer, whether or not it was finished.
    void (*closeWriter)(VelmoArchiveWriter* writer);
    // Writes the reader's current entry as the file or folder `path` with `permissions`, sized by
    // what is written after it, never by the size the entry declares. 0 when written, else -1.
    int (*writeHeader)(VelmoArchiveWriter* writer, VelmoArchiveReader* reader, const char* path,
                       unsigned permissions);
    // Appends `size` bytes to the entry written last; 0 when all were written, else -1.
    int (*writeData)(VelmoArchiveWriter* writer, const void* bytes, std::size_t size);
    // Ends the entry written last; 0 when done, else -1.
    int (*finishEntry)(VelmoArchiveWriter* writer);
    // Ends the writing (the folders' times are set now); 0 when done, else -1.
    int (*finish)(VelmoArchiveWriter* writer);
} VelmoArchiveFunctions;

// The module's functions when it speaks interface `version`; NULL when it speaks another.
typedef const VelmoArchiveFunctions* (*VelmoArchiveEntryPoint)(unsigned version);
}

namespace velmo {

namespace ArchiveModule {

// The module's file name; it lies beside the program.
inline constexpr const char* fileName = "velmo-archive.so";
// The name of its VelmoArchiveEntryPoint.
inline constexpr const char* entryName = "velmoArchiveFunctions";
// The interface of this header; raised with every change to a type or function above.
inline constexpr unsigned version = 1;

} // namespace ArchiveModule

} // namespace velmo
