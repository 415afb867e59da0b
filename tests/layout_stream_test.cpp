// The packed layout's stream format: packed blocks, the component stream and its readable
// text form, and the reader's behaviour on damaged data.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <limits>
#include <random>
#include <zlib.h>

#include "ComponentStream.h"
#include "LayoutError.h"
#include "LayoutText.h"
#include "PackedBlock.h"

using namespace qelvane;

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// Declaring PrintTo in Qt's namespace lets gtest find it by argument lookup, so a failed QString
// comparison prints the text.
QT_END_NAMESPACE

namespace {

// Every value kind, flags, nesting, quoting of awkward names, in the printer's own layout.
const char* const kLayoutText = R"(object WatchForm: TPanel
  Left = 0
  Top = -129
  Width = 40000
  Height = 2147483648
  Caption = 'Hello'
  Hint = '欢迎光临 😀'
  Text = utf8'监控'
  Font.Name = 'it''s'#13#10'ok'
  Font.Height = -12
  Font.Style = []
  Anchors = [akLeft, akTop]
  Visible = True
  Enabled = False
  Color = clBtnFace
  Tag = ident('True')
  'end' = nil
  Items.Strings = (
    'first'
    ''
    (
      1
      two
    )
  )
  Columns = <
    item
      Caption = 'Name'
      Width = 120
    end
    item 3
    end
  >
  Empty = <>
  NoItems = ()
  Glyph.Data = {0A0BFF}
  Picture.Data = {
    07544269746D61700102030405060708090A0B0C0D0E0F101112131415161718
    191A1B1C
  }
  Ratio = single(1.5)
  Scale = double(0.1)
  Exact = extended(0.1)
  Price = currency(-12.3456)
  Whole = currency(7.0000)
  When = date(45000.25)
  object AlterStatePanel: TPanel
    OnClick = Button1Click
    object '': TShape
    end
  end
  inherited Base: TFrame [3]
  end
  inline Part: TFrame
  end
end
object Second: TLabel
end
)";

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// One property P of value `value` on an object L of class TLabel, as a complete sequence.
QByteArray StreamWithValue(const QByteArray& value) {
  // Bytes: "TPF0", 06 plus "TLabel" for the class, 01 plus "L" for the name, 01 plus "P" for the
  // property, making 15. After the value come three zeros: end of properties, end of children, end
  // of sequence.
  return QByteArray("TPF0\x06TLabel\x01L\x01P", 15) + value + QByteArray(3, '\0');
}

ComponentSequence OneProperty(const Value& value) {
  Object object;
  object.className = "T";
  object.properties.push_back({"P", value});
  return {object};
}

// Offset of the value's type byte in WriteComponentSequence(OneProperty(…)):
// "TPF0", class "T", empty name, property name "P".
constexpr qsizetype kValueOffset = 4 + 2 + 1 + 2;

// Compresses with zlib at the given level and trims the buffer from the worst-case bound down to
// the real size.
QByteArray Deflate(const QByteArray& data, int level) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
            level);
  out.resize(qsizetype(size));
  return out;
}

// A packed block is N, the unpacked size, as four little-endian bytes, followed by the zlib
// stream.
QByteArray Block(quint32 n, const QByteArray& zlib) {
  QByteArray block(4, Qt::Uninitialized);
  qToLittleEndian<quint32>(n, block.data());
  return block + zlib;
}

// A resource is a block whose content is itself a block, so unpacking runs twice before the stream
// is read.
ComponentSequence UnpackLayout(const QByteArray& resource) {
  return ReadComponentSequence(UnpackBlock(UnpackBlock(resource)));
}

// The text of the LayoutError that `action` throws, or a note that it threw none.
template <typename Action>
QString ErrorText(Action action) {
  // Only LayoutError is caught, so any other exception fails the test as an unexpected error.
  try {
    action();
  } catch (const LayoutError& error) {
    return error.text();
  }
  return QStringLiteral("(no error)");
}

TEST(LayoutStream, TextStreamPackedTwiceAndBackGivesTheSameLayout) {
  const QString text = QString::fromUtf8(kLayoutText);
  const ComponentSequence layout = ParseLayoutText(text);
  ASSERT_EQ(layout.size(), 2u);

  const QByteArray stream = WriteComponentSequence(layout);
  const QByteArray inner = PackBlock(stream);
  const QByteArray resource = PackBlock(inner);
  // 78 DA is the zlib header for the highest compression, so both blocks are written at that
  // level.
  EXPECT_EQ(inner.mid(4, 2), Hex("78DA"));
  EXPECT_EQ(resource.mid(4, 2), Hex("78DA"));
  // The outer block's N is the size of the whole inner block.
  EXPECT_EQ(qFromLittleEndian<quint32>(resource.constData()), quint32(inner.size()));

  // The unpacking steps of the window's creation: A → B, then B → A.
  QBuffer a;
  // Buffer a is emptied and reopened between the two reads, so the second read starts from an
  // empty buffer.
  a.setData(resource);
  a.open(QIODevice::ReadWrite);
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  ReadPackedBlock(a, b);
  a.close();
  a.setData(QByteArray());
  a.open(QIODevice::ReadWrite);
  ReadPackedBlock(b, a);
  EXPECT_EQ(a.data(), stream);

  // Reading the stream gives the parsed layout again, and printing it reproduces kLayoutText
  // character for character.
  const ComponentSequence back = ReadComponentSequence(a.data());
  EXPECT_EQ(back, layout);
  EXPECT_EQ(PrintLayoutText(back), text);
}

TEST(LayoutStream, EmptySequenceIsTheClosingZeroAlone) {
  // An empty sequence is written and read as a single zero byte, and text with only a comment
  // parses to nothing.
  EXPECT_EQ(WriteComponentSequence({}), QByteArray(1, '\0'));
  EXPECT_TRUE(ReadComponentSequence(QByteArray(1, '\0')).empty());
  EXPECT_TRUE(ParseLayoutText(QStringLiteral("  // nothing\n")).empty());
}

// Type 2 holds one byte, 3 two, 4 four and 19 eight. For example, 128 is past the one-byte range,
// so it takes type 3 with two bytes.
TEST(LayoutStream, IntegersUseTheSmallestTypeThatHoldsThem) {
  struct Case {
    qint64 value;
    quint8 type;
    qsizetype payloadBytes;
  };
  const Case cases[] = {
      {0, 2, 1},
      {127, 2, 1},
      {-128, 2, 1},
      {128, 3, 2},
      {-129, 3, 2},
      {32767, 3, 2},
      {-32768, 3, 2},
      {32768, 4, 4},
      {-32769, 4, 4},
      {std::numeric_limits<qint32>::max(), 4, 4},
      {std::numeric_limits<qint32>::min(), 4, 4},
      {qint64(std::numeric_limits<qint32>::max()) + 1, 19, 8},
      {qint64(std::numeric_limits<qint32>::min()) - 1, 19, 8},
      {std::numeric_limits<qint64>::min(), 19, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const QByteArray stream = WriteComponentSequence(OneProperty({c.value}));
    EXPECT_EQ(quint8(stream[kValueOffset]), c.type);
    // Payload, end of properties, end of children, end of sequence.
    EXPECT_EQ(stream.size(), kValueOffset + 1 + c.payloadBytes + 3);
    const ComponentSequence back = ReadComponentSequence(stream);
    EXPECT_EQ(back[0].properties[0].value, Value{c.value});
  }
}

// Type 6 is ASCII with a one-byte length, and type 12 the same with a four-byte length: 300 is 2C
// 01 00 00. Type 18 is UTF-16 with a code-unit count, and type 20 UTF-8 with a byte count.
TEST(LayoutStream, TextsAreSingleByteWhenAsciiOtherwiseUtf16OrUtf8) {
  struct Case {
    const char* name;
    Text text;
    quint8 type;
    QByteArray payload;
  };
  const QString longAscii(300, u'x');
  QByteArray longPayload = Hex("2C010000") + QByteArray(300, 'x');
  const Case cases[] = {
      {"ascii", {QStringLiteral("Hi"), false}, 6, Hex("024869")},
      {"empty", {QString(), false}, 6, Hex("00")},
      {"ascii marked utf8", {QStringLiteral("Hi"), true}, 6, Hex("024869")},
      {"ascii longer than 255", {longAscii, false}, 12, longPayload},
      {"chinese", {QStringLiteral("欢迎"), false}, 18, Hex("02000000226BCE8F")},
      {"latin-1 letter", {QStringLiteral("é"), false}, 18, Hex("01000000E900")},
      {"chinese marked utf8", {QStringLiteral("欢迎"), true}, 20, Hex("06000000E6ACA2E8BF8E")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray stream = WriteComponentSequence(OneProperty({c.text}));
    EXPECT_EQ(quint8(stream[kValueOffset]), c.type);
    EXPECT_EQ(stream.mid(kValueOffset + 1, c.payload.size()), c.payload);
    EXPECT_EQ(stream.size(), kValueOffset + 1 + c.payload.size() + 3);
    const Value back = ReadComponentSequence(stream)[0].properties[0].value;
    EXPECT_EQ(std::get<Text>(back.data).text, c.text.text);
  }
}

// Types 6, 12, 18 and 20 each spell "Hi", and all four read back to the same text.
TEST(LayoutStream, ATextReadsTheSameFromEachTextType) {
  const QByteArray encodings[] = {Hex("06024869"), Hex("0C020000004869"), Hex("120200000048006900"),
                                  Hex("14020000004869")};
  for (const QByteArray& encoding : encodings) {
    SCOPED_TRACE(encoding.toHex().toStdString());
    const ComponentSequence back = ReadComponentSequence(StreamWithValue(encoding));
    EXPECT_EQ(std::get<Text>(back[0].properties[0].value.data).text, QStringLiteral("Hi"));
  }
}

TEST(LayoutStream, DamagedComponentStreamsEndInTheToolkitsErrorTexts) {
  struct Case {
    const char* name;
    QByteArray stream;
    const char* error;
  };
  // Each step is class T, name N and an empty property list. Without end markers each object opens
  // inside the one before, a hundred levels deep.
  QByteArray deepObjects("TPF0");
  for (int i = 0; i < 100; ++i) deepObjects += QByteArray("\x01T\x01N\x00", 5);
  // A hundred type-1 bytes open a list inside a list a hundred times.
  QByteArray deepLists(100, '\x01');
  // Each error in a property's value is wrapped with the object and property names. An unnamed
  // object is named by its class, and the truncated integer is cut after the first of its four
  // bytes.
  const Case cases[] = {
      {"empty", {}, "Stream read error"},
      {"truncated class name", QByteArray("TPF0\x06TLa", 8), "Stream read error"},
      {"no closing zero", QByteArray("TPF0\x01T\x01N\x00\x00", 10), "Stream read error"},
      {"short signature", QByteArray("TP", 2), "Stream read error"},
      {"wrong signature", QByteArray("TPF1\x01T\x01N\x00\x00\x00", 11), "Invalid stream format"},
      {"unknown value type", StreamWithValue(Hex("16")), "Error reading L.P: Invalid property value"},
      {"end of list as a value", StreamWithValue(Hex("00")), "Error reading L.P: Invalid property value"},
      {"binary longer than the stream", StreamWithValue(Hex("0AFFFFFFFF00")), "Error reading L.P: Stream read error"},
      {"absurd UTF-16 count", StreamWithValue(Hex("1200000080414100")), "Error reading L.P: Stream read error"},
      {"absurd UTF-8 length", StreamWithValue(Hex("14FFFFFF7F41")), "Error reading L.P: Stream read error"},
      {"truncated integer", StreamWithValue(Hex("0401")).left(17), "Error reading L.P: Stream read error"},
      {"collection item without list marker", StreamWithValue(Hex("0E0700")), "Error reading L.P: Invalid property value"},
      {"lists nested too deeply", StreamWithValue(deepLists), "Error reading L.P: Invalid stream format"},
      {"objects nested too deeply", deepObjects, "Invalid stream format"},
      {"unnamed object is named by its class", QByteArray("TPF0\x06TLabel\x00\x01P\x16", 15),
       "Error reading TLabel.P: Invalid property value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorText([&] { ReadComponentSequence(c.stream); }), QString::fromUtf8(c.error));
  }
}

// Each factory fills its name into a fixed text, and the wrapped error reports its kind and the
// same text through what().
TEST(LayoutStream, ErrorTextsOfTheLoaderAreFilledIn) {
  EXPECT_EQ(LayoutError::ResourceNotFound("hMusic").text(), QStringLiteral("Resource hMusic not found"));
  EXPECT_EQ(LayoutError::ClassNotFound("TGauge").text(), QStringLiteral("Class TGauge not found"));
  EXPECT_EQ(LayoutError::PropertyDoesNotExist("Glow").text(), QStringLiteral("Property Glow does not exist"));
  const LayoutError wrapped =
      LayoutError::ErrorReading("Button1", "OnClick", LayoutError::InvalidPropertyValue().text());
  EXPECT_EQ(wrapped.text(), QStringLiteral("Error reading Button1.OnClick: Invalid property value"));
  EXPECT_EQ(wrapped.kind(), LayoutError::Kind::ErrorReading);
  EXPECT_STREQ(wrapped.what(), "Error reading Button1.OnClick: Invalid property value");
}

// Each damaged block ends in the same "Stream read error", whether the damage is in the length,
// the zlib header, the deflate data or its end.
TEST(LayoutStream, DamagedPackedBlocksAreReadErrors) {
  const QByteArray data("component stream bytes, component stream bytes");
  const QByteArray zlib = Deflate(data, 9);
  QByteArray badHeader = zlib;
  badHeader[0] = '\0';
  QByteArray corrupt = zlib;
  corrupt[zlib.size() / 2] = char(corrupt[zlib.size() / 2] ^ 0x55);
  struct Case {
    const char* name;
    QByteArray block;
  };
  const Case cases[] = {
      {"shorter than the length", Hex("2A00")},
      {"N larger than the inflated data", Block(quint32(data.size()) + 1, zlib)},
      {"not a zlib header", Block(quint32(data.size()), badHeader)},
      {"damaged deflate data", Block(quint32(data.size()), corrupt)},
      {"truncated zlib stream", Block(quint32(data.size()), zlib.left(zlib.size() / 2))},
      {"no zlib stream", Block(quint32(data.size()), {})},
      {"N of 4 GiB", Block(0xFFFFFFFFu, zlib)},
      {"N beyond the limit", Block(kMaxUnpackedBlockBytes + 1, Deflate(QByteArray(1 << 16, 'x'), 9))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorText([&] { UnpackBlock(c.block); }), QStringLiteral("Stream read error"));
  }
}

// Any compression level reads back. Exactly N bytes are taken, so N of 8 gives the first 8 of the
// data, and N of 0 with no zlib stream gives empty data.
TEST(LayoutStream, AnyZlibLevelIsReadAndExactlyNBytesTaken) {
  const QByteArray data("the same data, the same data, the same data");
  EXPECT_EQ(UnpackBlock(Block(quint32(data.size()), Deflate(data, 1))), data);
  EXPECT_EQ(UnpackBlock(Block(quint32(data.size()), Deflate(data, 0))), data);
  EXPECT_EQ(UnpackBlock(Block(8, Deflate(data, 9))), data.left(8));
  EXPECT_EQ(UnpackBlock(Block(0, {})), QByteArray());
}

// Output goes after the destination's existing bytes, not at its position 3. The destination is
// then rewound to 0, and the source stops just past the block, leaving "after" unread.
TEST(LayoutStream, ReadPackedBlockAppendsRewindsAndStopsAfterTheBlock) {
  const QByteArray data("layout");
  const QByteArray block = PackBlock(data);
  QBuffer source;
  source.setData(block + "after");
  source.open(QIODevice::ReadOnly);
  QBuffer dest;
  dest.setData("kept ");
  dest.open(QIODevice::ReadWrite);
  dest.seek(3);
  ReadPackedBlock(source, dest);
  EXPECT_EQ(dest.data(), QByteArray("kept layout"));
  EXPECT_EQ(dest.pos(), 0);
  EXPECT_EQ(source.pos(), block.size());
}

// A 256-character class name does not fit a one-byte length. An empty property name and an empty
// set member are also refused.
TEST(LayoutStream, WriterRefusesWhatTheFormatCannotHold) {
  Object longName;
  longName.className = QString(256, u'T');
  Object emptyProperty;
  emptyProperty.properties.push_back({QString(), {qint64(1)}});
  Object emptyMember;
  emptyMember.properties.push_back({"Font.Style", {Set{{"fsBold", ""}}}});
  for (const Object& object : {longName, emptyProperty, emptyMember})
    EXPECT_THROW(WriteComponentSequence({object}), std::invalid_argument);
}

TEST(LayoutText, ParseErrorsNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"object A: TLabel\n  Caption = 'open\nend\n", 2, "unterminated text"},
      {"object A: TLabel\n  Left =\nend\n", 3, "expected a value"},
      {"object A: TLabel\n  Left = 1\n", 3, "missing 'end' of object A"},
      {"object A: TLabel\n  object B: TLabel\n  end\n  Left = 1\nend\n", 4, "property after a child object"},
      {"\n\nthing A: TLabel\nend\n", 3, "expected 'object'"},
      {"object A TLabel\nend\n", 1, "expected ':'"},
      {"object A: TLabel\n  Left = 99999999999999999999\nend\n", 2, "expected an integer in the range of 64 bits"},
      {"object A: TLabel\n  Data = {0A1}\nend\n", 2, "odd number of hexadecimal digits"},
      {"object A: TLabel\n  Data = {0G}\nend\n", 2, "expected hexadecimal digits or '}'"},
      {"object A: TLabel\n  Price = currency(1.23456)\nend\n", 2, "expected an amount with at most four decimal places"},
      {"object A: TLabel\n  Ratio = single(1.5x)\nend\n", 2, "expected a number"},
      {"object A: TLabel\n  Ratio = half(1.5)\nend\n", 2, "unknown value kind half(…)"},
      {"object A: TLabel\n  Columns = <\n    thing\n  >\nend\n", 3, "expected 'item' or '>'"},
      {"object A: TLabel\n  Caption = #1114112\nend\n", 2, "expected a character code after '#'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseLayoutText(QString::fromUtf8(c.text));
      ADD_FAILURE() << "no error";
    } catch (const LayoutTextError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("line %1: %2").arg(c.line).arg(QString::fromUtf8(c.message)));
    }
  }
}

// The extreme values of every number kind must survive both the text form and the binary stream.
TEST(LayoutText, ExtremeNumbersPrintAndParseBack) {
  Object object;
  object.className = "T";
  object.properties = {
      {"A", {Currency{std::numeric_limits<qint64>::min()}}},
      {"B", {Currency{std::numeric_limits<qint64>::max()}}},
      {"C", {Extended{std::numeric_limits<long double>::max()}}},
      {"D", {Double{-std::numeric_limits<double>::infinity()}}},
      {"E", {Single{std::numeric_limits<float>::denorm_min()}}},
      {"F", {std::numeric_limits<qint64>::min()}},
  };
  const ComponentSequence sequence{object};
  EXPECT_EQ(ParseLayoutText(PrintLayoutText(sequence)), sequence);
  EXPECT_EQ(ReadComponentSequence(WriteComponentSequence(sequence)), sequence);
}

struct PackerRun {
  int exitCode;
  QString errors;
};

// A packer that crashes reports -1 rather than an exit code.
PackerRun RunPacker(const QStringList& arguments) {
  QProcess packer;
  packer.start(QStringLiteral(QELVANE_LAYOUT_PACKER), arguments);
  packer.waitForFinished();
  return {packer.exitStatus() == QProcess::NormalExit ? packer.exitCode() : -1,
          QString::fromUtf8(packer.readAllStandardError())};
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return path;
}

// The input starts with a UTF-8 byte-order mark, which the packer accepts.
TEST(LayoutPacker, PacksTheTextTwiceAndFailsWithTheLineOfAnError) {
  QTemporaryDir dir;
  const QString input = WriteFile(dir.filePath("layout.txt"), QByteArray("\xEF\xBB\xBF") + kLayoutText);
  const QString output = dir.filePath("layout.bin");
  const PackerRun good = RunPacker({input, output});
  ASSERT_EQ(good.exitCode, 0) << good.errors.toStdString();
  QFile packed(output);
  ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
  EXPECT_EQ(UnpackLayout(packed.readAll()), ParseLayoutText(QString::fromUtf8(kLayoutText)));

  const QString broken = WriteFile(dir.filePath("broken.txt"), "object A: TLabel\n  Left = 'x\nend\n");
  const QString brokenOutput = dir.filePath("broken.bin");
  const PackerRun bad = RunPacker({broken, brokenOutput});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_TRUE(bad.errors.contains(QStringLiteral("line 2: unterminated text"))) << bad.errors.toStdString();
  EXPECT_FALSE(QFile::exists(brokenOutput));

  EXPECT_NE(RunPacker({dir.filePath("missing.txt"), output}).exitCode, 0);
  // A missing input file and a missing output argument both fail.
  EXPECT_NE(RunPacker({input}).exitCode, 0);
}

// Random damage to a valid layout at each of its three layers may only end in a layout or
// in one of the reader's errors; under AddressSanitizer this also shows that no damaged
// length reads or allocates beyond the data.
TEST(LayoutStream, RandomDamageEndsInALayoutOrAListedError) {
  const QByteArray stream = WriteComponentSequence(ParseLayoutText(QString::fromUtf8(kLayoutText)));
  const QByteArray inner = PackBlock(stream);
  const QByteArray resource = PackBlock(inner);
  // A fixed seed makes every run apply the same damage, so a failure repeats.
  std::mt19937 random(20080610);
  int layouts = 0;
  int errors = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    // The iterations cycle through the layers: 0 is the whole resource, 1 the inner block and 2
    // the bare stream.
    const int layer = iteration % 3;
    QByteArray data = layer == 0 ? resource : layer == 1 ? inner : stream;
    const int damage = int(random() % 4);
    // Damage 0 truncates the data. Damage 1 to 3 changes that many bytes, each either to a random
    // byte or with one bit flipped.
    if (damage == 0) {
      data.truncate(qsizetype(random() % data.size()));
    } else {
      for (int flips = 0; flips < damage; ++flips) {
        const qsizetype at = qsizetype(random() % data.size());
        data[at] = random() % 2 ? char(random()) : char(data[at] ^ (1 << (random() % 8)));
      }
    }
    try {
      const ComponentSequence layout = layer == 0   ? UnpackLayout(data)
                                       : layer == 1 ? ReadComponentSequence(UnpackBlock(data))
                                                    : ReadComponentSequence(data);
      // Whatever was read can be shown and read back as text.
      const QString text = PrintLayoutText(layout);
      // Whatever layout is read must print, parse and print again to the same text.
      ASSERT_EQ(PrintLayoutText(ParseLayoutText(text)), text);
      ++layouts;
    } catch (const LayoutError& error) {
      // Any other kind of error, or any other exception, ends the test.
      ASSERT_TRUE(error.kind() == LayoutError::Kind::StreamReadError ||
                  error.kind() == LayoutError::Kind::InvalidStreamFormat ||
                  error.kind() == LayoutError::Kind::InvalidPropertyValue ||
                  error.kind() == LayoutError::Kind::ErrorReading)
          << error.what();
      ++errors;
    }
  }
  // Both outcomes occur, so the loop did exercise the reader's error paths and its success.
  EXPECT_GT(layouts, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
