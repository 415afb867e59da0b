// layout-packer INPUT.txt OUTPUT.bin
// Parses a layout in its readable form, writes it as a component stream and packs that
// twice, the form in which the program carries its window layout.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <exception>

#include "ComponentStream.h"
#include "LayoutText.h"
#include "PackedBlock.h"

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "layout-packer: %s\n", qPrintable(message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail(QStringLiteral("usage: layout-packer INPUT.txt OUTPUT.bin"));
  const QString inputPath = QString::fromLocal8Bit(argv[1]);
  const QString outputPath = QString::fromLocal8Bit(argv[2]);

  QFile input(inputPath);
  if (!input.open(QIODevice::ReadOnly)) return Fail(inputPath + QStringLiteral(": ") + input.errorString());
  QString text = QString::fromUtf8(input.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // editors may save a byte-order mark

  QByteArray packed;
  try {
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
