// layout-packer [--resources DIR] INPUT.txt OUTPUT.bin
// Parses a layout in its readable form, writes it as a component stream and packs that
// twice, the form in which the program carries its window layout.
//
// Before parsing, a line of the form
//   Name.Data = file('relative/path', Kind)
// becomes a binary value built from that file (paths relative to DIR, by default the
// input's folder). Kind "TBitmap" or "TJPEGImage" gives a picture: the kind as a short
// string, a 4-byte length and the file; without a kind the value is a glyph: the length
// and the file. Bitmaps and glyphs are stored as BMP, other image files converted.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QtEndian>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "ComponentStream.h"
#include "LayoutText.h"
#include "PackedBlock.h"

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "layout-packer: %s\n", qPrintable(message));
  return 1;
}

[[noreturn]] void Throw(int line, const QString& message) {
  throw std::runtime_error(QStringLiteral("line %1: %2").arg(line).arg(message).toStdString());
}

QByteArray WithLength(const QByteArray& data) {
  QByteArray out(4, Qt::Uninitialized);
  qToLittleEndian<quint32>(quint32(data.size()), out.data());
  return out + data;
}

QByteArray AsBitmap(const QByteArray& file, int line, const QString& path) {
  if (file.startsWith("BM")) return file;
  QImage image;
  if (!image.loadFromData(file)) Throw(line, path + QStringLiteral(": not an image"));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "BMP")) Throw(line, path + QStringLiteral(": cannot be written as BMP"));
  return bmp;
}

// The binary value of one file('…', Kind) directive.
QByteArray FileValue(const QDir& resources, const QString& path, const QString& kind, int line) {
  QFile file(resources.filePath(path));
  if (!file.open(QIODevice::ReadOnly)) Throw(line, file.fileName() + QStringLiteral(": ") + file.errorString());
  const QByteArray bytes = file.readAll();
  if (kind.isEmpty()) return WithLength(AsBitmap(bytes, line, path));
  if (kind == QLatin1String("TBitmap")) return "\x07" "TBitmap" + WithLength(AsBitmap(bytes, line, path));
  if (kind == QLatin1String("TJPEGImage")) {
    if (!bytes.startsWith("\xFF\xD8")) Throw(line, path + QStringLiteral(": not a JPEG file"));
    return "\x0A" "TJPEGImage" + WithLength(bytes);
  }
  Throw(line, QStringLiteral("unknown picture kind ") + kind);
}

// Replaces every file directive by its binary value, on the same line so that the
// parser's line numbers stay those of the source.
QString ExpandFileValues(const QString& text, const QDir& resources) {
  static const QRegularExpression directive(
      QStringLiteral(R"(^(\s*[A-Za-z_][A-Za-z0-9_.]*\s*=\s*)file\('([^']+)'(?:\s*,\s*([A-Za-z]+))?\)\s*$)"));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch m = directive.match(lines[i]);
    if (!m.hasMatch()) continue;
    const QByteArray value = FileValue(resources, m.captured(2), m.captured(3), i + 1);
    lines[i] = m.captured(1) + QLatin1Char('{') + QString::fromLatin1(value.toHex().toUpper()) + QLatin1Char('}');
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QString resourcesPath;
  if (args.size() == 4 && args[0] == QLatin1String("--resources")) {
    resourcesPath = args[1];
    args = args.mid(2);
  }
  if (args.size() != 2) return Fail(QStringLiteral("usage: layout-packer [--resources DIR] INPUT.txt OUTPUT.bin"));
  const QString inputPath = args[0];
  const QString outputPath = args[1];
  if (resourcesPath.isEmpty()) resourcesPath = QFileInfo(inputPath).absolutePath();

  QFile input(inputPath);
  if (!input.open(QIODevice::ReadOnly)) return Fail(inputPath + QStringLiteral(": ") + input.errorString());
  QString text = QString::fromUtf8(input.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // editors may save a byte-order mark

  QByteArray packed;
  try {
    text = ExpandFileValues(text, QDir(resourcesPath));
    const QByteArray stream = qelvane::WriteComponentSequence(qelvane::ParseLayoutText(text));
    packed = qelvane::PackBlock(qelvane::PackBlock(stream));
  } catch (const std::exception& error) {
    return Fail(inputPath + QStringLiteral(": ") + QString::fromUtf8(error.what()));
  }

  // Written whole or not at all, so that a failed run leaves no half resource behind.
  QSaveFile output(outputPath);
  if (!output.open(QIODevice::WriteOnly) || output.write(packed) != packed.size() || !output.commit())
    return Fail(outputPath + QStringLiteral(": ") + output.errorString());
  return 0;
}
