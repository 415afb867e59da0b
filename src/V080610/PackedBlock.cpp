#include "PackedBlock.h"

#include <zlib.h>

#include <QBuffer>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

#include "LayoutError.h"

namespace qelvane {
namespace {

constexpr qint64 kInputChunkBytes = 64 * 1024;
constexpr qsizetype kOutputChunkBytes = 256 * 1024;

// Owns the inflate state so that every exit path ends it.
class Inflater {
public:
  Inflater() {
    if (inflateInit(&stream_) != Z_OK) throw LayoutError::StreamReadError();
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& stream() { return stream_; }

private:
  z_stream stream_{};
};

QByteArray InflateExactly(QIODevice& source, quint32 unpackedBytes) {
  QByteArray output;
  if (unpackedBytes == 0) return output;
  Inflater inflater;
  z_stream& z = inflater.stream();
  QByteArray input;
  qsizetype produced = 0;
  while (produced < qsizetype(unpackedBytes)) {
    if (z.avail_in == 0) {
      input = source.read(kInputChunkBytes);
      if (input.isEmpty()) throw LayoutError::StreamReadError();
      z.next_in = reinterpret_cast<Bytef*>(input.data());
      z.avail_in = uInt(input.size());
    }
    if (produced == output.size())
      output.resize(std::min<qsizetype>(qsizetype(unpackedBytes), output.size() + kOutputChunkBytes));
    z.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
    z.avail_out = uInt(output.size() - produced);
    const int status = inflate(&z, Z_NO_FLUSH);
    produced = output.size() - qsizetype(z.avail_out);
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) throw LayoutError::StreamReadError();
  }
  if (produced < qsizetype(unpackedBytes)) throw LayoutError::StreamReadError();
  // Give back what was read beyond the compressed data.
  if (z.avail_in > 0 && !source.isSequential()) source.seek(source.pos() - qint64(z.avail_in));
  return output;
}

}  // namespace

void ReadPackedBlock(QIODevice& source, QIODevice& dest) {
  const QByteArray lengthBytes = source.read(4);
  if (lengthBytes.size() != 4) throw LayoutError::StreamReadError();
  const quint32 unpackedBytes = qFromLittleEndian<quint32>(lengthBytes.constData());
  if (unpackedBytes > kMaxUnpackedBlockBytes) throw LayoutError::StreamReadError();
  const QByteArray unpacked = InflateExactly(source, unpackedBytes);
  if (!dest.isOpen() && !dest.open(QIODevice::ReadWrite)) throw LayoutError::StreamReadError();
  dest.seek(dest.size());
  if (dest.write(unpacked) != unpacked.size()) throw LayoutError::StreamReadError();
  dest.seek(0);
}

QByteArray UnpackBlock(const QByteArray& packed) {
  QBuffer source;
  source.setData(packed);
  source.open(QIODevice::ReadOnly);
  QBuffer dest;
  dest.open(QIODevice::ReadWrite);
  ReadPackedBlock(source, dest);
  return dest.data();
}

QByteArray PackBlock(QByteArrayView data) {
  if (quint64(data.size()) > kMaxUnpackedBlockBytes)
    throw std::length_error("data too large for a packed block");
  uLongf packedBytes = compressBound(uLong(data.size()));
  QByteArray block(4 + qsizetype(packedBytes), Qt::Uninitialized);
  qToLittleEndian<quint32>(quint32(data.size()), block.data());
  const int status = compress2(reinterpret_cast<Bytef*>(block.data() + 4), &packedBytes,
                               reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), Z_BEST_COMPRESSION);
  if (status != Z_OK) throw std::runtime_error("zlib could not compress the data");
  block.resize(4 + qsizetype(packedBytes));
  return block;
}

}  // namespace qelvane
