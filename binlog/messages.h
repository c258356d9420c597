// The binlog reader's messages, in one place.
//
// Their wording is kept exactly as it is on purpose: tools and users match on these texts, so
// changing a word changes an interface. New messages go here too, in the same plain style.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quillon::binlog::messages {

// --- The file and its framing ---------------------------------------------------------------

// An empty file.
Error EndOfFile();
// A file of 1 to 3 bytes, or one that does not begin with the magic.
Error NotABinlog(const std::string& name);
// An event header whose event size is below the header's own 19 bytes.
Error InvalidEventSize(uint32_t event_size);
// An event cut inside its body: `cause` is "EOF" or the read error, `body_bytes` what the input
// still held after the header.
Error EventCut(std::string_view cause, uint32_t event_size, size_t body_bytes);
// A read error inside an event header, after `header_bytes` of it.
Error HeaderReadFailed(std::string_view cause, size_t header_bytes);
// A Format Description event that gives another header length than 19.
Error InvalidHeaderLength(unsigned header_length);

// --- Bodies that cannot be decoded ----------------------------------------------------------

// "<Type> event (type N) at offset O: <cause>", the form of every decode error; <Type> is
// EventTypeName (binlog/reader.h), whose names are defined with these messages.
Error BodyError(uint8_t type, uint64_t offset, std::string_view cause);

// Causes of BodyError.
inline constexpr std::string_view kBeforeFormatDescription = "comes before any Format Description event";
inline constexpr std::string_view kShorterThanChecksum = "body is shorter than its checksum";
inline constexpr std::string_view kEncrypted =
    "the binlog is encrypted; the events after this one cannot be read without the encryption key";
inline constexpr std::string_view kNoPostHeaderLength =
    "the Format Description event gives no post-header length for this type";
inline constexpr std::string_view kShorterThanFixedPart = "body is shorter than its fixed part";
inline constexpr std::string_view kNoRoomForChecksumAlgorithm =
    "body is too short for its checksum algorithm and checksum";
inline constexpr std::string_view kQueryPostHeaderTooShort = "post-header is shorter than 13 bytes";
inline constexpr std::string_view kStatusVariablesPastEnd =
    "status variables and default database run past the end of the body";
inline constexpr std::string_view kDatabaseNotZeroTerminated = "default database is not followed by a zero byte";
inline constexpr std::string_view kNamePastEnd = "database or table name runs past the end of the body";
inline constexpr std::string_view kNameNotZeroTerminated = "name is not followed by a zero byte";
inline constexpr std::string_view kColumnTypesPastEnd = "column types run past the end of the body";
inline constexpr std::string_view kColumnMetadataPastEnd = "column metadata runs past the end of the body";
inline constexpr std::string_view kExtraDataPastEnd = "extra data runs past the end of the body";
inline constexpr std::string_view kColumnCountMissing = "column count is missing";
inline constexpr std::string_view kColumnBitmapsPastEnd = "column bitmaps run past the end of the body";
inline constexpr std::string_view kCompressedDataMissing = "compressed data is missing";
inline constexpr std::string_view kCompressedDataCut = "compressed data is cut short";
inline constexpr std::string_view kImpossibleOriginalLength = "compressed data claims an impossible original length";
inline constexpr std::string_view kDecompressedTooShort = "compressed data is shorter than its stated length";

// A rows event whose table id no Table Map event since the last statement end has mapped.
std::string UnmappedTableId(uint64_t table_id);
// A compressed block whose header byte names no known algorithm or length width.
std::string UnknownCompressionHeader(uint8_t header_byte);
// A compressed block that zlib rejects with `zlib_status`.
std::string CannotDecompress(int zlib_status);

}  // namespace quillon::binlog::messages
