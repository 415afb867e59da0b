#pragma once
// Up-down, time picker, page control with its pages, list view.
#include <QPointer>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <QTreeWidget>

#include <vector>

#include "Controls.h"
#include "Persistent.h"

namespace qelvane::toolkit {

class TEdit;
class TImageList;

// Arrows that step a position between Min and Max and show it in an attached edit.
class TUpDown : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int Increment MEMBER FIncrement)
  Q_PROPERTY(bool Thousands READ Thousands WRITE SetThousands)
  Q_PROPERTY(QObject* Associate READ Associate WRITE SetAssociate)

 public:
  TUpDown(TComponent* AOwner, QWidget* Parent);
  // While loading, Min, Max and Position are taken as stored, in any order.
  void Loaded() override;
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Position() const { return FPosition; }
  // A different position runs OnChanging with it in effect, then writes it to the edit.
  void SetPosition(int Value);
  bool Thousands() const { return FThousands; }
  void SetThousands(bool Value);
  QObject* Associate() const;
  void SetAssociate(QObject* Value);
  // One step as an arrow (mouse or arrow key) makes it: OnChanging runs even at the end
  // of the range, with the position unchanged.
  void Step(int Direction);
  QToolButton* UpButton() const { return FUp; }
  QToolButton* DownButton() const { return FDown; }

  TChangingEvent OnChanging;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void Change(int NewPosition);
  QString PositionText() const;
  void ReadAssociate();
  // Shows the position in the edit unless it already does.
  void WriteAssociate();
  int FMin = 0, FMax = 100, FPosition = 0, FIncrement = 1;
  bool FThousands = true;
  bool FWriting = false;
  QPointer<TEdit> FAssociate;
  QToolButton* FUp;
  QToolButton* FDown;
};

// A time of day in hours and minutes (the date-time picker of the time kind, the only
// kind the window uses). Its arrows, the arrow keys and the wheel step the section at
// the cursor, round the clock; a click selects the section clicked, so that typing
// replaces it, and two digits move on to the next section: "2130" is 21:30, typed over
// the whole time too. A time typed counts when the picker is left or Enter pressed; a
// step counts at once.
class TDateTimePicker : public QTimeEdit, public TControl {
  Q_OBJECT
  // The time as a fraction of a day, as the layout stores it.
  Q_PROPERTY(double Time READ Time WRITE SetTime)

 public:
  TDateTimePicker(TComponent* AOwner, QWidget* Parent);
  double Time() const;
  void SetTime(double Value);
  // Minutes after midnight, 0 to 1439.
  int Minutes() const;
  void SetMinutes(int Value);

  // A new time, from the user or from code.
  TNotifyEvent OnChange;
  // A key that typed nothing (a letter, a 25th hour): the picker stays as it was.
  TNotifyEvent OnRefuse;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

class TTabSheet;

class TPageControl : public QTabWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QObject* ActivePage READ ActivePage WRITE SetActivePage)
  Q_PROPERTY(int ActivePageIndex READ currentIndex WRITE SetActivePageIndex)
  Q_PROPERTY(QString Style READ Style WRITE SetStyle)
  Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
  Q_PROPERTY(bool RaggedRight MEMBER FRaggedRight)
  Q_PROPERTY(QObject* Images READ Images WRITE SetImages)

 public:
  TPageControl(TComponent* AOwner, QWidget* Parent);
  int PageCount() const { return count(); }
  TTabSheet* Pages(int Index) const;
  QObject* ActivePage() const;
  // Code changing the page raises no OnChange.
  void SetActivePage(QObject* Value);
  void SetActivePageIndex(int Value);
  QString Style() const { return FStyle; }
  void SetStyle(const QString& Value);
  QObject* Images() const;
  void SetImages(QObject* Value);
  void AddPage(TTabSheet* Page);
  void UpdateTab(TTabSheet* Page);
  bool MultiLine() const { return FMultiLine; }
  // Several rows of tabs: as many as the width needs, above the pages.
  void SetMultiLine(bool Value);
  // The tab buttons of the rows (empty on one line), for input in tests.
  const std::vector<QToolButton*>& RowButtons() const { return FRowButtons; }

  // After the user changed the page.
  TNotifyEvent OnChange;

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void tabInserted(int Index) override;
  void tabRemoved(int Index) override;
  bool event(QEvent* Event) override;

 private:
  void ArrangeRows();
  void LayoutRows();
  // Moves the pages below the rows again after Qt laid them out over the whole control.
  void PlacePages();
  int FRowsHeight = 0;
  QWidget* FRows = nullptr;
  std::vector<QToolButton*> FRowButtons;
  QString FStyle = QStringLiteral("tsTabs");
  bool FMultiLine = false, FRaggedRight = false;
  bool FByCode = false;
  QPointer<QObject> FImages;
};

class TTabSheet : public QWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
  Q_PROPERTY(int PageIndex READ PageIndex)

 public:
  // A page whose parent is a page control joins its pages.
  TTabSheet(TComponent* AOwner, QWidget* Parent);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  int PageIndex() const { return FPageControl ? FPageControl->indexOf(const_cast<TTabSheet*>(this)) : -1; }
  TPageControl* PageControl() const { return FPageControl; }

 private:
  QString FCaption;
  int FImageIndex = -1;
  bool FTabVisible = true;
  QPointer<TPageControl> FPageControl;
};

// A column of a list view.
class TListColumn : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER FCaption NOTIFY Changed)
  Q_PROPERTY(int Width MEMBER FWidth NOTIFY Changed)

 public:
  using QObject::QObject;
  QString Caption() const { return FCaption; }
  int Width() const { return FWidth; }

 signals:
  void Changed();

 private:
  QString FCaption;
  int FWidth = 50;
};

class TListView : public QTreeWidget, public TControl {
  Q_OBJECT
  Q_PROPERTY(QObject* Columns READ Columns)
  Q_PROPERTY(QString ViewStyle MEMBER FViewStyle)
  Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
  Q_PROPERTY(bool RowSelect MEMBER FRowSelect)
  Q_PROPERTY(bool ReadOnly MEMBER FReadOnly)
  Q_PROPERTY(QObject* SmallImages READ SmallImages WRITE SetSmallImages)
  Q_PROPERTY(QObject* LargeImages READ LargeImages WRITE SetLargeImages)

 public:
  TListView(TComponent* AOwner, QWidget* Parent);
  TCollection* Columns() const { return FColumns; }
  TListColumn* Column(int Index) const { return qobject_cast<TListColumn*>(FColumns->Items(Index)); }
  QObject* SmallImages() const { return FSmallImages; }
  void SetSmallImages(QObject* Value);
  QObject* LargeImages() const { return FLargeImages; }
  void SetLargeImages(QObject* Value) { FLargeImages = Value; }
  // Lines between the rows and the columns of the items, in the style's grid colour.
  bool GridLines() const { return FGridLines; }
  void SetGridLines(bool Value);

  // Items: a caption (first column), sub-items (further columns) and an image index.
  int ItemCount() const { return topLevelItemCount(); }
  // Inserts at Index (-1: at the end); returns the item's index.
  int InsertItem(int Index, const QString& Caption, const QStringList& SubItems, int ImageIndex = -1);
  QString ItemCaption(int Index) const { return topLevelItem(Index)->text(0); }
  QStringList SubItems(int Index) const;
  int ItemImageIndex(int Index) const { return topLevelItem(Index)->data(0, Qt::UserRole).toInt(); }
  void DeleteItem(int Index) { delete takeTopLevelItem(Index); }
  void ClearItems() { clear(); }

 protected:
  void drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

 private:
  void UpdateColumns();
  TCollection* FColumns;
  QString FViewStyle = QStringLiteral("vsIcon");
  bool FGridLines = false, FRowSelect = false, FReadOnly = false;
  QPointer<QObject> FSmallImages, FLargeImages;
};

}  // namespace qelvane::toolkit
