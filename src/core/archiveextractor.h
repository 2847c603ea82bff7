#pragma once
// The extractor of the project's packed archives (".zvc"): a gzip-compressed ustar archive
// with GNU long names, or one gzip-compressed file under the name stored in its header.
#include <QByteArray>
#include <QString>
#include <cstdint>

// Results of extractArchive.
enum ExtractResult : int {
    ExtractDone = 1,       // end-of-archive block, end of the data, or a malformed entry stopped the walk
    ExtractOpenFailed = 0, // the archive could not be opened
    ExtractReadError = -2, // the compressed data failed while a tar block was read
    ExtractEntryRefused =
        -3, // an entry would leave the folder, is a link or device, or its file failed to write
    ExtractLongNameError = -4, // the compressed data failed while a long-name block was read
};

// Unpacks `archivePath` below `destination`. Entry names never leave the destination.
int extractArchive(const QString &archivePath, const QString &destination);

// Creates, from the left, every folder before each "/" of `path` that is not a folder yet;
// the text after the last "/" is not created.
void createFolderPath(const QString &path);

// The file name stored in a gzip header (FNAME), read from the compressed file itself;
// empty when there is none. A name without its terminator inside 260 bytes comes back
// 260 bytes long, so the path-length rule refuses it.
QString readGzipFileName(const QString &archivePath);

// An octal tar field: spaces skipped, a NUL ends it, digits 0-7 accumulate, anything else
// gives -1; at most `length` bytes are looked at.
int64_t parseOctalField(const char *field, int length);

// The checksum rule that tells a tar header from compressed data: every byte as a signed
// value except the checksum field, plus 256, against the octal checksum field.
bool tarChecksumMatches(const char *block512);

// Stored 8-bit names become Unicode explicitly: UTF-8 when the bytes are valid UTF-8,
// otherwise each byte as its Latin-1 character. The process locale is never consulted.
QString decodeStoredName(const QByteArray &bytes);

// Longest destination + "/" + name accepted, in UTF-16 units.
inline constexpr int kMaxArchivePathChars = 259;
// Bytes asked of the decompressor at a time.
inline constexpr int kExtractReadBytes = 256 * 1024;
