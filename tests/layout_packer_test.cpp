// The packer's file values: images read from the resources folder into binary properties.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include "ComponentStream.h"
#include "PackedBlock.h"

using namespace qelvane;

namespace {

// Prefixes the data with its size as four little-endian bytes: kBmp has 25 bytes, so it gains 19
// 00 00 00.
QByteArray WithLength(const QByteArray& data) {
  QByteArray out(4, Qt::Uninitialized);
  qToLittleEndian<quint32>(quint32(data.size()), out.data());
  return out + data;
}

// A 3 by 2 image filled with one colour, saved as PNG. The packer must convert it, and its size
// and colour are checked after.
QByteArray Png() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(200, 10, 20));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Only the first bytes look like a JPEG. As a TJPEGImage the bytes are stored unchanged, while as
// a glyph the same file fails as not an image.
const QByteArray kJpeg("\xFF\xD8\xFF\xE0 not decoded by the packer");
const QByteArray kBmp("BM bytes kept as they are");

class LayoutPackerFiles : public ::testing::Test {
 protected:
  // The three images sit under res/img, so paths differ with and without --resources.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("res/img");
    Write("res/img/a.jpg", kJpeg);
    Write("res/img/b.bmp", kBmp);
    Write("res/img/c.png", Png());
  }

  void Write(const QString& path, const QByteArray& data) {
    QFile f(dir_.filePath(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }

  // Runs the packer on a one-object layout with the given property line; the exit code
  // and what it wrote to standard error.
  int Pack(const QString& line, const QStringList& options, QString* errors = nullptr) {
    Write("in.layout", ("object P: TImage\n" + line + "\nend\n").toUtf8());
    QProcess packer;
    // QELVANE_LAYOUT_PACKER names the packer program to run. The input and output files follow the
    // options.
    packer.start(QStringLiteral(QELVANE_LAYOUT_PACKER),
                 options + QStringList{dir_.filePath("in.layout"), dir_.filePath("out.bin")});
    packer.waitForFinished();
    if (errors) *errors = QString::fromUtf8(packer.readAllStandardError());
    return packer.exitCode();
  }

  // The output is unpacked twice, first the outer block and then the inner one, and the first
  // object's first property must hold bytes.
  QByteArray PackedValue() {
    QFile f(dir_.filePath("out.bin"));
    // A missing output yields a marker value, so a comparison fails with a readable difference
    // instead of a file error.
    if (!f.open(QIODevice::ReadOnly)) return "(no output)";
    const ComponentSequence layout = ReadComponentSequence(UnpackBlock(UnpackBlock(f.readAll())));
    return std::get<QByteArray>(layout.at(0).properties.at(0).value.data);
  }

  QTemporaryDir dir_;
};

TEST_F(LayoutPackerFiles, FileValuesBecomePicturesAndGlyphs) {
  const QStringList resources = {"--resources", dir_.filePath("res")};
  struct Case {
    const char* line;
    QByteArray expected;
  };
  // A picture kind is stored as its length byte and name before the length-prefixed file: 0x0A is
  // the length of TJPEGImage and 0x07 of TBitmap. A glyph has no kind name, only the
  // length-prefixed bytes.
  const Case cases[] = {
      {"  BackPicture.Data = file('img/a.jpg', TJPEGImage)", "\x0ATJPEGImage" + WithLength(kJpeg)},
      {"Picture.Data = file('img/b.bmp', TBitmap)", "\x07TBitmap" + WithLength(kBmp)},
      {"  Glyph.Data = file('img/b.bmp')", WithLength(kBmp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Pack(c.line, resources), 0);
    EXPECT_EQ(PackedValue().toHex(), c.expected.toHex());
  }
}

TEST_F(LayoutPackerFiles, OtherImageFilesAreStoredAsBitmaps) {
  // Both the glyph and the picture line name a PNG, and both must come out as BMP data.
  for (const char* line : {"Glyph.Data = file('res/img/c.png')", "Picture.Data = file('res/img/c.png', TBitmap)"}) {
    SCOPED_TRACE(line);
    // Without --resources, paths are relative to the layout's folder.
    ASSERT_EQ(Pack(line, {}), 0);
    QByteArray value = PackedValue();
    // Eight bytes are one length byte plus the seven letters of TBitmap. A glyph has neither.
    if (value.startsWith("\x07TBitmap")) value.remove(0, 8);
    ASSERT_GE(value.size(), 6);
    // The stored length must equal the bytes after its own four.
    EXPECT_EQ(qFromLittleEndian<quint32>(value.constData()), quint32(value.size() - 4));
    const QByteArray bmp = value.mid(4);
    EXPECT_TRUE(bmp.startsWith("BM"));
    const QImage image = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(image.size(), QSize(3, 2));
    // Pixel (2, 1) is the last of the 3 by 2 image, and it keeps the fill colour through the
    // conversion.
    EXPECT_EQ(image.pixelColor(2, 1), QColor(200, 10, 20));
  }
}

TEST_F(LayoutPackerFiles, BadFileValuesFailWithTheLineAndNoOutput) {
  const QStringList resources = {"--resources", dir_.filePath("res")};
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {"Picture.Data = file('img/missing.jpg', TJPEGImage)", "missing.jpg"},
      {"Picture.Data = file('img/b.bmp', TJPEGImage)", "not a JPEG file"},
      {"Picture.Data = file('img/a.jpg', TPngImage)", "unknown picture kind TPngImage"},
      {"Glyph.Data = file('img/a.jpg')", "not an image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Removing the output first means each case proves that its own run wrote nothing.
    QFile::remove(dir_.filePath("out.bin"));
    QString errors;
    EXPECT_NE(Pack(c.line, resources, &errors), 0);
    EXPECT_TRUE(errors.contains("line 2")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath("out.bin")));
  }
}

}  // namespace
