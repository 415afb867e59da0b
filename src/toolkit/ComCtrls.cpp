/*
 * Four controls that are both Qt widgets and TControls: an arrow pair that steps an integer and
 * mirrors it into a linked edit, an HH:mm time editor that reports refused keys, a tab widget that
 * can set its tabs in several rows of its own buttons, and a flat list with columns from a
 * collection and optional grid lines. Each constructor registers its named events with
 * DefineEvent. While the owner is Loading, TUpDown keeps raw values and clamps once in Loaded.
 * Setters push their effect to the widget at once.
 */
#include "ComCtrls.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QLineEdit>
#include <QStyle>

#include <cmath>
#include <tuple>

#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace qelvane::toolkit {

// ---- TUpDown ----

TUpDown::TUpDown(TComponent* AOwner, QWidget* Parent)
    : QWidget(Parent), TControl(AOwner), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
  InitControl(this, ieNone);
  DefineEvent(QStringLiteral("OnChanging"), &OnChanging);
  FUp->setArrowType(Qt::UpArrow);
  FDown->setArrowType(Qt::DownArrow);
  // Arrows never take focus, so the associated edit keeps it; auto-repeat makes a held arrow step
  // again and again.
  for (QToolButton* b : {FUp, FDown}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  connect(FUp, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void TUpDown::resizeEvent(QResizeEvent*) {
  FUp->setGeometry(0, 0, width(), height() / 2);
  // The lower arrow gets the odd pixel: at height 21 the up arrow is 10 high and the down arrow
  // 11.
  FDown->setGeometry(0, height() / 2, width(), height() - height() / 2);
}

void TUpDown::Loaded() {
  TControl::Loaded();
  // The upper bound qMax(FMin, FMax) keeps qBound valid when Max is below Min: with Min 10 and Max
  // 5, the position becomes 10.
  FPosition = qBound(FMin, FPosition, qMax(FMin, FMax));
  WriteAssociate();
}

// A new range keeps the position inside it, and the edit shows where it ended up.
void TUpDown::SetMin(int Value) {
  FMin = Value;
  if (Loading()) return;
  // These clamps set FPosition directly and raise no OnChanging.
  FPosition = qBound(FMin, FPosition, qMax(FMin, FMax));
  WriteAssociate();
}

void TUpDown::SetMax(int Value) {
  FMax = Value;
  if (Loading()) return;
  // Here the new Max wins: with Min 10 and a new Max of 5, the position becomes 5.
  FPosition = qBound(qMin(FMin, FMax), FPosition, FMax);
  WriteAssociate();
}

void TUpDown::WriteAssociate() {
  if (!FAssociate || FAssociate->text() == PositionText()) return;
  // FWriting makes the edit's TextObserver ignore this change, so it is not read back as typing.
  FWriting = true;
  FAssociate->setText(PositionText());
  FWriting = false;
}

void TUpDown::SetPosition(int Value) {
  if (Loading()) {
    // The raw value waits for Loaded to clamp it; no OnChanging is raised.
    FPosition = Value;
    return;
  }
  Value = qBound(FMin, Value, qMax(FMin, FMax));
  // Setting the current position again does nothing and raises no OnChanging.
  if (Value != FPosition) Change(Value);
}

void TUpDown::Step(int Direction) {
  // The edit is read first, so an arrow steps from a number just typed rather than from the old
  // position.
  ReadAssociate();
  // Computed in 64 bits, so a large increment cannot overflow: 2147483640 plus 10 clamps to a Max
  // of 2147483647. A step calls Change even when the clamp leaves the position unchanged.
  const qint64 next = static_cast<qint64>(FPosition) + static_cast<qint64>(Direction) * FIncrement;
  Change(static_cast<int>(qBound<qint64>(FMin, next, qint64(qMax(FMin, FMax)))));
}

void TUpDown::Change(int NewPosition) {
  const int old = FPosition;
  // The new position is stored before OnChanging so the handler can read it. A refusal restores
  // the old value and leaves the edit as it was.
  FPosition = NewPosition;
  bool allow = true;
  // OnChanging is not raised while loading or destroying.
  if (OnChanging && !Loading() && !Destroying()) OnChanging(this, allow);
  if (!allow) {
    FPosition = old;
    return;
  }
  WriteAssociate();
}

void TUpDown::SetThousands(bool Value) {
  FThousands = Value;
  WriteAssociate();
}

QString TUpDown::PositionText() const {
  if (!FThousands) return QString::number(FPosition);
  // Digits are grouped from the right: 1234567 gives 1,234,567 and -1234 gives -1,234. The
  // magnitude is taken in 64 bits because the absolute value of INT_MIN does not fit an int.
  QString digits = QString::number(qAbs(static_cast<qint64>(FPosition)));
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return FPosition < 0 ? QLatin1Char('-') + digits : digits;
}

QObject* TUpDown::Associate() const { return FAssociate.data(); }

void TUpDown::SetAssociate(QObject* Value) {
  // The previous edit is released: it no longer feeds this control or passes through its filter.
  if (FAssociate) {
    FAssociate->TextObserver = nullptr;
    FAssociate->removeEventFilter(this);
  }
  // Only a TEdit can be associated; any other object leaves none.
  FAssociate = qobject_cast<TEdit*>(Value);
  if (!FAssociate) return;
  // Text typed into the edit becomes the position, as arrows then step from it.
  FAssociate->TextObserver = [this] {
    if (!FWriting) ReadAssociate();
  };
  FAssociate->installEventFilter(this);
  WriteAssociate();
}

void TUpDown::ReadAssociate() {
  if (!FAssociate) return;
  bool ok = false;
  // Commas are removed so text written with Thousands reads back: "1,234" gives 1234.
  const qint64 typed = QString(FAssociate->text()).remove(QLatin1Char(',')).trimmed().toLongLong(&ok);
  // Text that is no whole number in range keeps the last valid position.
  if (ok && typed >= FMin && typed <= qMax(FMin, FMax)) FPosition = static_cast<int>(typed);
}

bool TUpDown::eventFilter(QObject* Watched, QEvent* Event) {
  // Left, the edit shows the position in effect, not text that was none ("abc", "", a
  // number out of range), before the edit's own OnExit runs.
  if (Watched == FAssociate && Event->type() == QEvent::FocusOut &&
      LeavesWithinWindow(static_cast<QFocusEvent*>(Event)->reason()))
    WriteAssociate();
  // Up and Down in the edit step like the arrows and are consumed. A disabled control passes them
  // on to the edit.
  if (Watched == FAssociate && Event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return false;
}

// ---- TDateTimePicker ----

TDateTimePicker::TDateTimePicker(TComponent* AOwner, QWidget* Parent) : QTimeEdit(Parent), TControl(AOwner) {
  InitControl(this, ieClick | ieExit);
  DefineEvent(QStringLiteral("OnChange"), &OnChange);
  DefineEvent(QStringLiteral("OnRefuse"), &OnRefuse);
  // With wrapping, stepping past 23:59 comes back to 00:00.
  setDisplayFormat(QStringLiteral("HH:mm"));
  setWrapping(true);
  // What is typed is taken whole, not the times passed on the way ("2" of "21" is 02:00).
  setKeyboardTracking(false);
  // The filter on the inner line edit sees mouse releases, so a click can select a section.
  lineEdit()->installEventFilter(this);
  // OnChange follows every change of the time, including those made by SetTime and SetMinutes.
  connect(this, &QTimeEdit::timeChanged, this, [this] { Notify(OnChange); });
}

// The time is a fraction of a day: 06:00 is 21600000 ms, so 0.25.
double TDateTimePicker::Time() const { return time().msecsSinceStartOfDay() / 86400000.0; }

void TDateTimePicker::SetTime(double Value) {
  // Only the fraction counts, so -0.25 gives 0.75, which is 18:00.
  const double day = Value - std::floor(Value);
  // The value is rounded to the minute, and 1440 wraps to midnight: 0.9999 is 1439.856 minutes,
  // rounded to 1440, so 00:00.
  setTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround(day * 1440.0)) % 1440 * 60000));
}

int TDateTimePicker::Minutes() const { return time().hour() * 60 + time().minute(); }

// Out-of-range minutes are clamped, not wrapped: 1500 gives 23:59.
void TDateTimePicker::SetMinutes(int Value) { setTime(QTime(0, 0).addSecs(qBound(0, Value, 1439) * 60)); }

// A typed key that changed neither the text nor where the cursor is was refused.
void TDateTimePicker::keyPressEvent(QKeyEvent* Event) {
  // Text, cursor and selection start together tell whether the key changed anything.
  const auto state = [this] {
    return std::tuple(lineEdit()->text(), lineEdit()->cursorPosition(), lineEdit()->selectionStart());
  };
  const QString typed = Event->text();
  // A digit typed over the whole time starts the time afresh from its hours.
  if (typed.size() == 1 && typed.at(0).isDigit() && lineEdit()->selectedText() == lineEdit()->text())
    setSelectedSection(HourSection);
  const auto before = state();
  QTimeEdit::keyPressEvent(Event);
  // The colon only moves on to the minutes, where typing the hours already went.
  const bool separator = typed == QLatin1String(":");
  // Keys without printable text, such as arrows, Tab or Backspace, are never taken as refused.
  if (!typed.isEmpty() && typed.at(0).isPrint() && !separator && state() == before) Notify(OnRefuse);
}

// A click selects the section the press put the cursor in, unless it selected text itself.
bool TDateTimePicker::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lineEdit() && Event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText())
    setSelectedSection(currentSection());
  return QTimeEdit::eventFilter(Watched, Event);
}

// ---- TPageControl, TTabSheet ----

TPageControl::TPageControl(TComponent* AOwner, QWidget* Parent) : QTabWidget(Parent), TControl(AOwner) {
  InitControl(this, ieExit);
  // Raised over its neighbours (the About page does), it hides them.
  setAutoFillBackground(true);
  DefineEvent(QStringLiteral("OnChange"), &OnChange);
  // Row buttons follow the current page. OnChange fires only for changes not flagged by FByCode,
  // which AddPage and SetActivePageIndex set.
  connect(this, &QTabWidget::currentChanged, this, [this](int Index) {
    for (size_t i = 0; i < FRowButtons.size(); ++i) FRowButtons[i]->setChecked(static_cast<int>(i) == Index);
    if (!FByCode) Notify(OnChange);
  });
}

void TPageControl::SetMultiLine(bool Value) {
  FMultiLine = Value;
  ArrangeRows();
}

void TPageControl::resizeEvent(QResizeEvent* Event) {
  // Rows depend on the width, so they are laid out again on every resize and when first shown.
  QTabWidget::resizeEvent(Event);
  LayoutRows();
}

void TPageControl::showEvent(QShowEvent* Event) {
  QTabWidget::showEvent(Event);
  LayoutRows();
}

// The row buttons are rebuilt so their indices keep matching the tabs.
void TPageControl::tabInserted(int Index) {
  QTabWidget::tabInserted(Index);
  ArrangeRows();
}

void TPageControl::tabRemoved(int Index) {
  QTabWidget::tabRemoved(Index);
  ArrangeRows();
}

// Qt's tab bar keeps to one row: with several rows, buttons in rows take its place and
// the pages move down below them.
void TPageControl::ArrangeRows() {
  // Old buttons may be the sender of the click being handled: they go once it is over.
  for (QToolButton* b : FRowButtons) b->deleteLater();
  FRowButtons.clear();
  if (!FMultiLine) {
    // In single-line mode Qt's own tab bar returns; the rows widget is hidden but kept for a later
    // switch.
    if (FRows) FRows->hide();
    tabBar()->show();
    return;
  }
  tabBar()->hide();
  if (!FRows) {
    // The rows widget is created once; auto-fill makes it cover what lies beneath it.
    FRows = new QWidget(this);
    FRows->setAutoFillBackground(true);
  }
  for (int i = 0; i < count(); ++i) {
    auto* b = new QToolButton(FRows);
    b->setText(tabText(i));
    b->setIcon(tabIcon(i));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCheckable(true);
    b->setChecked(i == currentIndex());
    // tsFlatButtons gives auto-raised buttons, raised only under the mouse.
    b->setAutoRaise(FStyle == QLatin1String("tsFlatButtons"));
    connect(b, &QToolButton::clicked, this, [this, i] {
      // A click would uncheck the current page's button, so it is checked again. Any other button
      // changes the page, and currentChanged then re-checks every button.
      if (i == currentIndex()) return FRowButtons[static_cast<size_t>(i)]->setChecked(true);
      setCurrentIndex(i);
    });
    FRowButtons.push_back(b);
  }
  LayoutRows();
}

// Places the tab buttons in as many rows as the width needs.
void TPageControl::LayoutRows() {
  if (!FMultiLine || !FRows) return;
  const int margin = 2;
  int x = margin, y = margin, rowHeight = 0;
  for (int i = 0; i < static_cast<int>(FRowButtons.size()); ++i) {
    QToolButton* b = FRowButtons[static_cast<size_t>(i)];
    // A hidden tab hides its button, and the button takes no place in the rows.
    b->setVisible(isTabVisible(i));
    if (!isTabVisible(i)) continue;
    const QSize hint = b->sizeHint();
    // A button wraps only if it would cross the right margin and is not first in its row. So a
    // button wider than the control still gets a row of its own. At width 200 with buttons 80
    // wide, x goes 2, 84, 166; the third would end at 246, past 198, so it starts row two.
    if (x > margin && x + hint.width() > width() - margin) {
      x = margin;
      y += rowHeight + margin;
      rowHeight = 0;
    }
    b->setGeometry(x, y, hint.width(), hint.height());
    x += hint.width() + margin;
    rowHeight = std::max(rowHeight, hint.height());
  }
  // The height of the rows sets where the pages start; raise keeps the rows above the page stack.
  FRowsHeight = y + rowHeight + margin;
  FRows->setGeometry(0, 0, width(), FRowsHeight);
  FRows->show();
  FRows->raise();
  PlacePages();
}

void TPageControl::PlacePages() {
  if (!FMultiLine) return;
  const int margin = 2;
  // QTabWidget's direct QStackedWidget child holds the pages; it is moved below the rows, inside a
  // 2-pixel margin.
  if (auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
    stack->setGeometry(margin, FRowsHeight, width() - 2 * margin, std::max(0, height() - FRowsHeight - margin));
}

bool TPageControl::event(QEvent* Event) {
  const bool result = QTabWidget::event(Event);
  // QTabWidget's own handling of a layout request places the stack again, so the pages are moved
  // below the rows afterwards.
  if (Event->type() == QEvent::LayoutRequest) PlacePages();
  return result;
}

// Null when Index is out of range or its page is not a TTabSheet.
TTabSheet* TPageControl::Pages(int Index) const { return qobject_cast<TTabSheet*>(widget(Index)); }

QObject* TPageControl::ActivePage() const { return currentWidget(); }

void TPageControl::SetActivePage(QObject* Value) {
  if (auto* page = qobject_cast<TTabSheet*>(Value)) SetActivePageIndex(indexOf(page));
}

void TPageControl::SetActivePageIndex(int Value) {
  // FByCode keeps this change from raising OnChange.
  FByCode = true;
  setCurrentIndex(Value);
  FByCode = false;
}

void TPageControl::SetStyle(const QString& Value) {
  FStyle = Value;
  // Any style other than tsTabs turns on document mode.
  setDocumentMode(Value != QLatin1String("tsTabs"));
}

QObject* TPageControl::Images() const { return FImages.data(); }

void TPageControl::SetImages(QObject* Value) {
  FImages = Value;
  // Every tab takes its icon again from the new list.
  for (int i = 0; i < count(); ++i) UpdateTab(Pages(i));
}

void TPageControl::AddPage(TTabSheet* Page) {
  FByCode = true;
  // The first page added becomes current, and FByCode keeps that from raising OnChange.
  addTab(Page, Page->Caption());
  FByCode = false;
}

void TPageControl::UpdateTab(TTabSheet* Page) {
  const int index = indexOf(Page);
  if (index < 0) return;
  setTabText(index, Page->Caption());
  setTabVisible(index, Page->TabVisible());
  auto* images = qobject_cast<TImageList*>(FImages.data());
  // Without a TImageList, the tab gets no icon.
  setTabIcon(index, images ? images->Icon(Page->ImageIndex()) : QIcon());
  // Row buttons are rebuilt so they show the new text, icon and visibility.
  ArrangeRows();
}

TTabSheet::TTabSheet(TComponent* AOwner, QWidget* Parent)
    : QWidget(Parent), TControl(AOwner), FPageControl(qobject_cast<TPageControl*>(Parent)) {
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
  if (FPageControl) FPageControl->AddPage(this);
}

// Each setter stores its value, then has the control refresh the sheet's tab text, visibility and
// icon.
void TTabSheet::SetCaption(const QString& Value) {
  FCaption = Value;
  if (FPageControl) FPageControl->UpdateTab(this);
}

void TTabSheet::SetImageIndex(int Value) {
  FImageIndex = Value;
  if (FPageControl) FPageControl->UpdateTab(this);
}

void TTabSheet::SetTabVisible(bool Value) {
  FTabVisible = Value;
  if (FPageControl) FPageControl->UpdateTab(this);
}

// ---- TListView ----

TListView::TListView(TComponent* AOwner, QWidget* Parent)
    : QTreeWidget(Parent), TControl(AOwner), FColumns(new TCollection(
                                                  [this](TCollection* Owner) {
                                                    // Each column relays its own changes, so editing a
                                                    // caption or width updates the header.
                                                    auto* column = new TListColumn(Owner);
                                                    connect(column, &TListColumn::Changed, this,
                                                            &TListView::UpdateColumns);
                                                    return column;
                                                  },
                                                  this)) {
  InitControl(this, ieClick | ieDblClick | ieExit);
  setRootIsDecorated(false);
  // The list starts with no columns; UpdateColumns takes them from FColumns.
  setColumnCount(0);
  // Adding or removing columns also rebuilds the header.
  connect(FColumns, &TCollection::Changed, this, &TListView::UpdateColumns);
}

void TListView::UpdateColumns() {
  setColumnCount(FColumns->Count());
  QStringList captions;
  for (int i = 0; i < FColumns->Count(); ++i) {
    captions << Column(i)->Caption();
    setColumnWidth(i, Column(i)->Width());
  }
  setHeaderLabels(captions);
}

// Only items inserted after this take icons from the new list.
void TListView::SetSmallImages(QObject* Value) { FSmallImages = Value; }

void TListView::SetGridLines(bool Value) {
  FGridLines = Value;
  // Repaints, so drawRow adds or drops the lines.
  viewport()->update();
}

// Each row draws its own share of the grid: the line below it and the right edge of each
// column, so the grid scrolls with the rows and ends with the last one.
void TListView::drawRow(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  QTreeWidget::drawRow(Painter, Option, Index);
  if (!FGridLines) return;
  // The style gives the grid colour as an int, which is read as an ARGB value.
  const int grid = style()->styleHint(QStyle::SH_Table_GridLineColor, &Option, this);
  const QRect row = Option.rect;
  // This is the header's last pixel in viewport coordinates: the line stops at the last column
  // however wide the viewport is, and the header offset shifts it with horizontal scrolling.
  const int right = header()->length() - header()->offset() - 1;
  Painter->save();
  Painter->setPen(QColor::fromRgba(static_cast<QRgb>(grid)));
  Painter->drawLine(-header()->offset(), row.bottom(), right, row.bottom());
  for (int column = 0; column < columnCount(); ++column) {
    if (isColumnHidden(column)) continue;
    // The right edge of each visible column, in viewport coordinates.
    const int x = columnViewportPosition(column) + columnWidth(column) - 1;
    Painter->drawLine(x, row.top(), x, row.bottom());
  }
  Painter->restore();
}

int TListView::InsertItem(int Index, const QString& Caption, const QStringList& SubItems, int ImageIndex) {
  auto* item = new QTreeWidgetItem(QStringList{Caption} + SubItems);
  // The image index is kept in the first column's user data.
  item->setData(0, Qt::UserRole, ImageIndex);
  if (auto* images = qobject_cast<TImageList*>(FSmallImages.data())) item->setIcon(0, images->Icon(ImageIndex));
  // An index outside 0..count appends: -1 on three items inserts at 3, and 3 is returned.
  if (Index < 0 || Index > topLevelItemCount()) Index = topLevelItemCount();
  insertTopLevelItem(Index, item);
  return Index;
}

QStringList TListView::SubItems(int Index) const {
  QStringList texts;
  const QTreeWidgetItem* item = topLevelItem(Index);
  // Column 0 holds the caption, so sub-items start at column 1; Index must name an existing row.
  for (int c = 1; c < item->columnCount(); ++c) texts << item->text(c);
  return texts;
}

}  // namespace qelvane::toolkit
