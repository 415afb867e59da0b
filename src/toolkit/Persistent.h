#pragma once
// Objects held by published properties: string lists, fonts, brushes, pens, pictures and
// collections. Path walks ("Font.Name", "Items.Strings", "Columns[1].Caption") reach them.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace qelvane::toolkit {

// Colours by identifier ("clRed", "clBtnFace") or as a number 0x00BBGGRR; invalid if unknown.
QColor ColorFromValue(const QVariant& Value);
// The identifier when the colour has one, otherwise the number.
QVariant ColorToValue(const QColor& Color);

class TStrings : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList Strings READ List WRITE Assign)
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(QString CommaText READ CommaText WRITE SetCommaText)
  Q_PROPERTY(int Count READ Count)

 public:
  using QObject::QObject;
  int Count() const { return static_cast<int>(FList.size()); }
  QString Strings(int Index) const { return FList.at(Index); }
  // Throws std::out_of_range ("List index out of bounds (5)") for a line that does not exist.
  void Put(int Index, const QString& S);
  int Add(const QString& S);
  void Clear();
  const QStringList& List() const { return FList; }
  void Assign(const QStringList& Lines);
  // Lines joined, each followed by "\n".
  QString Text() const;
  void SetText(const QString& Value);
  // Items that hold a blank, a comma or a quote are quoted, so SetCommaText reads them back.
  QString CommaText() const;
  void SetCommaText(const QString& Value);
  int IndexOf(const QString& S) const { return static_cast<int>(FList.indexOf(S)); }

 signals:
  void Changed();

 private:
  QStringList FList;
};

// The font of a control, read from and written to the widget itself.
class TFont : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(QVariant Charset READ Charset WRITE SetCharset)
  Q_PROPERTY(QVariant Color READ Color WRITE SetColor)
  Q_PROPERTY(QStringList Style READ Style WRITE SetStyle)

 public:
  explicit TFont(QWidget* Control);
  QString Name() const { return Font().family(); }
  void SetName(const QString& Value);
  // Points.
  int Size() const;
  void SetSize(int Value);
  // Negative: character height in pixels.
  int Height() const;
  void SetHeight(int Value);
  // A character-set number; "DEFAULT_CHARSET" and the like are accepted by name.
  QVariant Charset() const { return FCharset; }
  void SetCharset(const QVariant& Value);
  QVariant Color() const;
  void SetColor(const QVariant& Value);
  // Members of fsBold, fsItalic, fsUnderline, fsStrikeOut.
  QStringList Style() const;
  void SetStyle(const QStringList& Value);

 private:
  QFont Font() const { return FControl ? FControl->font() : QFont(); }
  void Apply(const std::function<void(QFont&)>& Change);
  QPointer<QWidget> FControl;
  int FCharset = 1;
};

// Brush and pen of a shape: a colour and a style identifier.
// What brushes and pens share: a colour by name or number and a style by name; each
// change raises Changed.
class TGraphicsTool : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariant Color READ Color WRITE SetColor)
  Q_PROPERTY(QString Style READ Style WRITE SetStyle)

 public:
  TGraphicsTool(QColor Color, QString Style, QObject* Parent) : QObject(Parent), FColor(Color), FStyle(Style) {}
  QVariant Color() const { return ColorToValue(FColor); }
  // An unknown colour is ignored.
  void SetColor(const QVariant& Value);
  QColor QtColor() const { return FColor; }
  QString Style() const { return FStyle; }
  void SetStyle(const QString& Value);

 signals:
  void Changed();

 private:
  QColor FColor;
  QString FStyle;
};

class TBrush : public TGraphicsTool {
  Q_OBJECT

 public:
  explicit TBrush(QObject* Parent = nullptr) : TGraphicsTool(Qt::white, QStringLiteral("bsSolid"), Parent) {}
};

class TPen : public TGraphicsTool {
  Q_OBJECT
  Q_PROPERTY(int Width READ Width WRITE SetWidth)

 public:
  explicit TPen(QObject* Parent = nullptr) : TGraphicsTool(Qt::black, QStringLiteral("psSolid"), Parent) {}
  int Width() const { return FWidth; }
  void SetWidth(int Value);

 private:
  int FWidth = 1;
};

// A picture or glyph. Data is the stored form: for a picture a short string naming its
// kind ("TBitmap", "TJPEGImage") then a 4-byte length and the file; for a glyph
// (WithKind false) the length and the file alone.
class TPicture : public QObject {
  Q_OBJECT
  Q_PROPERTY(QByteArray Data READ Data WRITE SetData)

 public:
  explicit TPicture(bool WithKind, QObject* Parent = nullptr) : QObject(Parent), FWithKind(WithKind) {}
  QByteArray Data() const { return FData; }
  void SetData(const QByteArray& Value);
  QImage Image() const { return FImage; }
  void SetImage(const QImage& Value);

 signals:
  void Changed();

 private:
  bool FWithKind;
  QByteArray FData;
  QImage FImage;
};

// An ordered list of items, each a QObject with published properties of its own.
class TCollection : public QObject {
  Q_OBJECT
  Q_PROPERTY(int Count READ Count)

 public:
  using TItemFactory = std::function<QObject*(TCollection* Owner)>;
  TCollection(TItemFactory Factory, QObject* Parent) : QObject(Parent), FFactory(std::move(Factory)) {}
  int Count() const { return static_cast<int>(FItems.size()); }
  QObject* Items(int Index) const { return FItems.value(Index); }
  QObject* Add();
  void Clear();

 signals:
  void Changed();

 private:
  TItemFactory FFactory;
  QList<QObject*> FItems;
};

}  // namespace qelvane::toolkit
