// Independent reader of a statement file: rows via hyparquet, every page header and CRC walked by hand, page index decoded.
// Usage: node check_parquet.mjs FILE [--no-rows] [--allow-invalid-utf8]
// Prints one fact per line; every inconsistency found is an "error ..." line and makes the exit code 1.
// The query column says it holds UTF-8, so every stored text (each row, and the whole values in
// chunk and page statistics) must be valid UTF-8; --allow-invalid-utf8 lets a file that stores
// other bytes on purpose pass.
import { readFileSync } from 'node:fs'
import { crc32 } from 'node:zlib'
import { parquetMetadata, parquetReadObjects, readColumnIndex, readOffsetIndex } from 'hyparquet'
import { deserializeTCompactProtocol } from 'hyparquet/src/thrift.js'
import { compressors } from 'hyparquet-compressors'

const path = process.argv[2]
const readRows = !process.argv.includes('--no-rows')
const checkUtf8 = !process.argv.includes('--allow-invalid-utf8')
const bytes = readFileSync(path)
const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)
const view = new DataView(buffer)
let errors = 0
const out = []
const say = (line) => out.push(line)
const fail = (line) => { errors++; out.push('error ' + line) }
const hex = (u8) => Buffer.from(u8).toString('hex')
// Statistics hold whole texts, which may run to megabytes: printed, they are cut.
const boundHex = (u8) => u8.length > 256 ? `${hex(u8.subarray(0, 256))}...(${u8.length} bytes)` : hex(u8)
// hyparquet's own text decoding replaces invalid sequences; a fatal decoder refuses them.
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true })
const isUtf8 = (u8) => { try { strictUtf8.decode(u8); return true } catch { return false } }
const notUtf8 = (what, u8) => {
  if (checkUtf8 && !isUtf8(u8)) fail(`${what} is not valid UTF-8: ${hex(u8.subarray(0, 32))}${u8.length > 32 ? '...' : ''}`)
}

const metadata = parquetMetadata(buffer)
const footerLength = view.getUint32(buffer.byteLength - 8, true)
const raw = deserializeTCompactProtocol({ view: new DataView(buffer, buffer.byteLength - 8 - footerLength, footerLength), offset: 0 })
say(`file version=${raw.field_1} rows=${metadata.num_rows} groups=${metadata.row_groups.length} created_by=${metadata.created_by}`)
say(`schema ${metadata.schema.map(e => [e.name, e.type ?? '-', e.repetition_type ?? '-', e.converted_type ?? '-', e.logical_type?.type ?? '-', e.num_children ?? '-'].join(':')).join(' ')}`)
say(`column_orders ${JSON.stringify(raw.field_7)}`)

metadata.row_groups.forEach((group, g) => {
  const rawGroup = raw.field_4[g]
  say(`group ${g} rows=${group.num_rows} ordinal=${rawGroup.field_7} offset=${rawGroup.field_5}`)
  let byteSize = 0n
  let compressedSize = 0n
  group.columns.forEach((chunk, c) => {
    const meta = chunk.meta_data
    const rawStats = rawGroup.field_1[c].field_3.field_12
    const statFields = Object.keys(rawStats).map(k => k.slice(6)).join(',')
    say(`chunk ${g} ${c} codec=${meta.codec} encodings=${meta.encodings.join(',')} values=${meta.num_values} ` +
        `stats=${statFields} min=${boundHex(rawStats.field_6)} max=${boundHex(rawStats.field_5)}`)
    if (c === 1) {
      notUtf8(`chunk ${g} ${c} min`, rawStats.field_6)
      notUtf8(`chunk ${g} ${c} max`, rawStats.field_5)
    }
    byteSize += BigInt(meta.total_uncompressed_size)
    compressedSize += BigInt(meta.total_compressed_size)
    if (c === 0 && BigInt(rawGroup.field_5) !== BigInt(meta.data_page_offset)) fail(`group ${g} file_offset`)

    const offsetIndex = readOffsetIndex({ view: new DataView(buffer, Number(chunk.offset_index_offset), chunk.offset_index_length), offset: 0 })
    const columnIndex = readColumnIndex({ view: new DataView(buffer, Number(chunk.column_index_offset), chunk.column_index_length), offset: 0 },
      metadata.schema[c + 1], { stringFromBytes: (b) => b })
    const rawColumnIndex = deserializeTCompactProtocol({ view: new DataView(buffer, Number(chunk.column_index_offset), chunk.column_index_length), offset: 0 })

    // Walk the chunk's pages from its first header.
    let pos = Number(meta.data_page_offset)
    const end = pos + Number(meta.total_compressed_size)
    let uncompressed = 0
    let values = 0
    let i = 0
    while (pos < end) {
      const reader = { view: new DataView(buffer, pos), offset: 0 }
      const header = deserializeTCompactProtocol(reader)
      const v2 = header.field_8
      const bodyStart = pos + reader.offset
      const body = bytes.subarray(bodyStart, bodyStart + header.field_3)
      const crcOk = (crc32(body) | 0) === header.field_4
      if (!crcOk) fail(`crc ${g} ${c} ${i}`)
      if (header.field_1 !== 3) fail(`page type ${g} ${c} ${i}`)
      if (v2.field_1 !== v2.field_3 || v2.field_2 !== 0 || v2.field_5 !== 0 || v2.field_6 !== 0 || v2.field_7 !== true) fail(`v2 header ${g} ${c} ${i}`)
      const loc = offsetIndex.page_locations[i]
      if (!loc) {
        fail(`offset index too short ${g} ${c}`)
      } else {
        if (Number(loc.offset) !== pos) fail(`page offset ${g} ${c} ${i}`)
        if (loc.compressed_page_size !== reader.offset + header.field_3) fail(`page size ${g} ${c} ${i}`)
        if (Number(loc.first_row_index) !== values) fail(`first row ${g} ${c} ${i}`)
      }
      const stats = v2.field_8
        ? `stats=${Object.keys(v2.field_8).map(k => k.slice(6)).join(',')}:${boundHex(v2.field_8.field_6)}:${boundHex(v2.field_8.field_5)}`
        : 'stats=none'
      say(`page ${g} ${c} ${i} offset=${pos} values=${v2.field_1} encoding=${v2.field_4} crc=${crcOk ? 'ok' : 'bad'} ${stats}`)
      if (c === 1 && v2.field_8) {
        notUtf8(`page ${g} ${c} ${i} min`, v2.field_8.field_6)
        notUtf8(`page ${g} ${c} ${i} max`, v2.field_8.field_5)
      }
      uncompressed += reader.offset + header.field_2
      values += v2.field_1
      pos = bodyStart + header.field_3
      i++
    }
    if (pos !== end) fail(`chunk end ${g} ${c}`)
    if (i !== offsetIndex.page_locations.length) fail(`offset index length ${g} ${c}`)
    if (uncompressed !== Number(meta.total_uncompressed_size)) fail(`total_uncompressed_size ${g} ${c}`)
    if (values !== Number(meta.num_values) || values !== Number(group.num_rows)) fail(`num_values ${g} ${c}`)
    if (meta.encoding_stats.length !== 1 || meta.encoding_stats[0].count !== i) fail(`encoding_stats ${g} ${c}`)
    if (columnIndex.min_values.length !== i || columnIndex.null_pages.some(p => p) || columnIndex.null_counts.some(n => n !== 0n)) {
      fail(`column index lists ${g} ${c}`)
    }
    const asHex = (v) => hex(v instanceof Uint8Array ? v : Buffer.from(new Int32Array([v]).buffer))
    say(`colindex ${g} ${c} order=${columnIndex.boundary_order} mins=${rawColumnIndex.field_2.map(asHex).join(',')} ` +
        `maxs=${rawColumnIndex.field_3.map(asHex).join(',')}`)
  })
  if (byteSize !== BigInt(group.total_byte_size)) fail(`total_byte_size ${g}`)
  if (compressedSize !== BigInt(group.total_compressed_size)) fail(`total_compressed_size ${g}`)
})

if (readRows) {
  const rows = await parquetReadObjects({ file: buffer, compressors, parsers: { stringFromBytes: (b) => b } })
  // Digest of every row: id as 4 bytes LE, text length as 4 bytes LE, then the text.
  let crc = 0
  for (const row of rows) {
    const head = Buffer.alloc(8)
    head.writeInt32LE(row.id, 0)
    head.writeUInt32LE(row.query.length, 4)
    crc = crc32(head, crc)
    crc = crc32(row.query, crc)
    notUtf8(`query of id ${row.id}`, row.query)
  }
  say(`rows count=${rows.length} digest=${(crc >>> 0).toString(16).padStart(8, '0')}`)
}

console.log(out.join('\n'))
// Not process.exit(): that may cut off output still on its way into a pipe.
process.exitCode = errors ? 1 : 0
