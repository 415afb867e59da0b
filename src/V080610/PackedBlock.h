#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace qelvane {

// A packed block: the unpacked length N (unsigned 32-bit, little-endian), then a zlib
// stream whose inflated output is N bytes.

// The largest N a reader accepts; a larger one is a read error, so that a damaged length
// never turns into a huge allocation. The output grows only as data actually inflates.
inline constexpr quint32 kMaxUnpackedBlockBytes = 16u * 1024 * 1024;

// Reads N at the source's current position, inflates the zlib stream that follows into
// exactly N bytes, appends them to `dest` and moves `dest` back to its start. The source is
// left just after the compressed data that was consumed when it can seek. Any valid zlib
// stream is accepted; fewer than N bytes, damaged data or an oversized N throw
// LayoutError "Stream read error".
void ReadPackedBlock(QIODevice& source, QIODevice& dest);

// The same for a block held in memory: the N unpacked bytes.
QByteArray UnpackBlock(const QByteArray& packed);

// Packs `data` into a block at zlib's highest level (header 78 DA).
QByteArray PackBlock(QByteArrayView data);

}  // namespace qelvane
