// Field ids and enum values of the Parquet format that the statement-file writer emits, named as parquet.thrift names them.
#pragma once

#include <cstdint>

namespace quillon::parquet {

// Thrift field ids, one struct per Parquet struct; only the fields the writer writes.
namespace field {

// ThriftWriter needs each struct's fields in increasing id order and encodes the step from the
// previous id, so the writer emits these members in the order listed; a gap such as 3 to 6 still
// fits the one-byte header.
struct FileMetaData {
  static constexpr int16_t version = 1;
  static constexpr int16_t schema = 2;
  static constexpr int16_t num_rows = 3;
  static constexpr int16_t row_groups = 4;
  static constexpr int16_t created_by = 6;
  static constexpr int16_t column_orders = 7;
};

// logicalType follows converted_type with a step of 4, so it keeps the short header; the root
// element writes only name and num_children.
struct SchemaElement {
  static constexpr int16_t type = 1;
  static constexpr int16_t repetition_type = 3;
  static constexpr int16_t name = 4;
  static constexpr int16_t num_children = 5;
  static constexpr int16_t converted_type = 6;
  static constexpr int16_t logicalType = 10;
};

// A union: exactly one member is written.
struct LogicalType {
  // Written nested as BeginStruct(10) inside logicalType: the inner struct's ids start over from
  // 0, so INTEGER is a step of 10 and STRING a step of 1.
  static constexpr int16_t STRING = 1;
  static constexpr int16_t INTEGER = 10;
};

// bitWidth goes out through I8 as one raw byte, and isSigned as a bool carried in the field header
// itself.
struct IntType {
  static constexpr int16_t bitWidth = 1;
  static constexpr int16_t isSigned = 2;
};

// A union of one member.
struct ColumnOrder {
  static constexpr int16_t TYPE_ORDER = 1;
};

struct RowGroup {
  static constexpr int16_t columns = 1;
  static constexpr int16_t total_byte_size = 2;
  static constexpr int16_t num_rows = 3;
  static constexpr int16_t file_offset = 5;
  static constexpr int16_t total_compressed_size = 6;
  static constexpr int16_t ordinal = 7;
};

// file_offset is written as 0, and the index offsets are filled in only once FinishFile has placed
// the indexes ahead of the footer.
struct ColumnChunk {
  static constexpr int16_t file_offset = 2;
  static constexpr int16_t meta_data = 3;
  static constexpr int16_t offset_index_offset = 4;
  static constexpr int16_t offset_index_length = 5;
  static constexpr int16_t column_index_offset = 6;
  static constexpr int16_t column_index_length = 7;
};

struct ColumnMetaData {
  static constexpr int16_t type = 1;
  static constexpr int16_t encodings = 2;
  static constexpr int16_t path_in_schema = 3;
  static constexpr int16_t codec = 4;
  static constexpr int16_t num_values = 5;
  static constexpr int16_t total_uncompressed_size = 6;
  static constexpr int16_t total_compressed_size = 7;
  static constexpr int16_t data_page_offset = 9;
  static constexpr int16_t statistics = 12;
  static constexpr int16_t encoding_stats = 13;
};

struct PageEncodingStats {
  static constexpr int16_t page_type = 1;
  static constexpr int16_t encoding = 2;
  static constexpr int16_t count = 3;
};

// WriteStatistics emits max before min because field 1 must precede field 2; without the
// deprecated pair, max_value is the first field, a step of 5 from 0.
struct Statistics {
  static constexpr int16_t max = 1;  // deprecated, written beside max_value in page headers
  static constexpr int16_t min = 2;  // deprecated, written beside min_value in page headers
  static constexpr int16_t max_value = 5;
  static constexpr int16_t min_value = 6;
};

// crc holds an unsigned CRC-32 cast to a signed i32, so it may be written as a negative zigzag
// value.
struct PageHeader {
  static constexpr int16_t type = 1;
  static constexpr int16_t uncompressed_page_size = 2;
  static constexpr int16_t compressed_page_size = 3;
  static constexpr int16_t crc = 4;
  static constexpr int16_t data_page_header_v2 = 8;
};

struct DataPageHeaderV2 {
  static constexpr int16_t num_values = 1;
  static constexpr int16_t num_nulls = 2;
  static constexpr int16_t num_rows = 3;
  static constexpr int16_t encoding = 4;
  static constexpr int16_t definition_levels_byte_length = 5;
  static constexpr int16_t repetition_levels_byte_length = 6;
  static constexpr int16_t is_compressed = 7;
  static constexpr int16_t statistics = 8;
};

struct ColumnIndex {
  static constexpr int16_t null_pages = 1;
  static constexpr int16_t min_values = 2;
  static constexpr int16_t max_values = 3;
  static constexpr int16_t boundary_order = 4;
  static constexpr int16_t null_counts = 5;
};

struct OffsetIndex {
  static constexpr int16_t page_locations = 1;
};

struct PageLocation {
  static constexpr int16_t offset = 1;
  static constexpr int16_t compressed_page_size = 2;
  static constexpr int16_t first_row_index = 3;
};

}  // namespace field

// Enum values, each enum a struct of its members.
struct Type {
  // Enum values go out as zigzag-encoded i32 fields: INT32 becomes 2 and BYTE_ARRAY becomes 12.
  static constexpr int32_t INT32 = 1;
  static constexpr int32_t BYTE_ARRAY = 6;
};
struct FieldRepetitionType {
  static constexpr int32_t REQUIRED = 0;
};
struct ConvertedType {
  static constexpr int32_t UTF8 = 0;
  static constexpr int32_t INT_32 = 17;
};
// DELTA_LENGTH_BYTE_ARRAY is the query column's encoding, with its lengths DELTA_BINARY_PACKED
// ahead of the concatenated texts; the id column is PLAIN.
struct Encoding {
  static constexpr int32_t PLAIN = 0;
  static constexpr int32_t DELTA_LENGTH_BYTE_ARRAY = 6;
};
struct PageType {
  static constexpr int32_t DATA_PAGE_V2 = 3;
};
struct CompressionCodec {
  static constexpr int32_t SNAPPY = 1;
  static constexpr int32_t ZSTD = 6;
};

}  // namespace quillon::parquet
