/*
 * Implements the standard controls as Qt widgets that also derive from TControl. Each constructor
 * passes InitControl the input events it exposes, defines its named events, and connects Qt
 * signals to Notify. Setters whose work depends on other properties skip it while Loading() is
 * true, and Loaded() applies it afterwards: label bounds, radio group buttons, the combo index and
 * the panel size. Properties given as enumerated names such as "taCenter" or "cbGrayed" fall back
 * to a default for any name they do not know.
 */
#include "StdCtrls.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace qelvane::toolkit {

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner, QWidget* Parent) : QLabel(Parent), TControl(AOwner) {
  // Plain text, so a caption containing markup characters shows literally instead of being read as
  // rich text.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
}

void TLabel::Loaded() {
  TControl::Loaded();
  // AdjustBounds does nothing while loading, so the size is fitted once here, after caption,
  // alignment and wrapping are all set.
  AdjustBounds();
}

void TLabel::SetCaption(const QString& Value) {
  setText(Value);
  AdjustBounds();
}

void TLabel::SetAlignment(const QString& Value) {
  FAlignment = Value;
  Qt::Alignment h = Qt::AlignLeft;
  // Any other value, taLeftJustify or an unknown name, leaves left alignment; the vertical
  // alignment is always top.
  if (Value == QLatin1String("taRightJustify")) h = Qt::AlignRight;
  if (Value == QLatin1String("taCenter")) h = Qt::AlignHCenter;
  setAlignment(h | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
  setWordWrap(Value);
  AdjustBounds();
}

void TLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  // Only a release inside the label counts, and focus goes to the buddy only if it is enabled, as
  // a shortcut would do.
  if (buddy() && buddy()->isEnabled() && rect().contains(Event->position().toPoint()))
    buddy()->setFocus(Qt::ShortcutFocusReason);
}

void TLabel::AdjustBounds() {
  if (!FAutoSize || Loading()) return;
  QSize size = sizeHint();
  // With wrapping, the current width is kept and only the height is fitted to the wrapped text.
  if (wordWrap()) size = QSize(width(), heightForWidth(width()));
  const int right = x() + width();
  // A right-justified label moves its left edge so the right edge stays put: x 100 and width 50
  // with a new width of 80 gives x 70, and the right edge stays at 150.
  setGeometry(FAlignment == QLatin1String("taRightJustify") ? right - size.width() : x(), y(), size.width(),
              size.height());
}

// ---- TEdit ----

TEdit::TEdit(TComponent* AOwner, QWidget* Parent) : QLineEdit(Parent), TControl(AOwner) {
  InitControl(this, ieClick | ieDblClick | ieExit);
  DefineEvent(QStringLiteral("OnChange"), &OnChange);
  // textChanged fires for setText as well as for typing, so OnChange runs for both, and the
  // observer always runs before it.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (TextObserver) TextObserver();
    Notify(OnChange);
  });
}

// ---- TButton, TBitBtn ----

TButton::TButton(TComponent* AOwner, QWidget* Parent) : QPushButton(Parent), TControl(AOwner) {
  InitControl(this, ieExit);
  DefineClick();
  connect(this, &QPushButton::clicked, this, [this] { Notify(OnClick); });
}

TBitBtn::TBitBtn(TComponent* AOwner, QWidget* Parent) : TButton(AOwner, Parent), FGlyph(new TPicture(false, this)) {
  connect(FGlyph, &TPicture::Changed, this, [this] {
    // The icon is rebuilt from the picture on each change, at the image's own size so Qt does not
    // scale it.
    setIcon(QIcon(QPixmap::fromImage(FGlyph->Image())));
    setIconSize(FGlyph->Image().size());
  });
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner, QWidget* Parent) : QCheckBox(Parent), TControl(AOwner) {
  InitControl(this, ieExit);
  DefineClick();
  // stateChanged also fires for setChecked and SetState, so code that changes the state raises
  // OnClick too.
  connect(this, &QCheckBox::stateChanged, this, [this] { Notify(OnClick); });
}

QString TCheckBox::State() const {
  switch (checkState()) {
    case Qt::Checked:
      return QStringLiteral("cbChecked");
    case Qt::PartiallyChecked:
      return QStringLiteral("cbGrayed");
    default:
      return QStringLiteral("cbUnchecked");
  }
}

void TCheckBox::SetState(const QString& Value) {
  // Tristate is switched on only when grayed is asked for, and nothing here switches it off again.
  if (Value == QLatin1String("cbGrayed")) setTristate(true);
  // Any name other than cbChecked or cbGrayed counts as unchecked.
  setCheckState(Value == QLatin1String("cbChecked")  ? Qt::Checked
                : Value == QLatin1String("cbGrayed") ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* AOwner, QWidget* Parent) : QRadioButton(Parent), TControl(AOwner) {
  InitControl(this, ieExit);
  DefineClick();
  connect(this, &QRadioButton::toggled, this, [this](bool On) {
    // toggled fires on both check and uncheck, so only the button that becomes checked raises
    // OnClick.
    if (On) Notify(OnClick);
  });
}

void TRadioButton::SetChecked(bool Value) {
  if (Value) return setChecked(true);
  // Qt refuses to uncheck the checked button of an exclusive set.
  setAutoExclusive(false);
  setChecked(false);
  // Exclusivity comes back at once, so the button again unchecks its siblings when one of them is
  // checked.
  setAutoExclusive(true);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner, QWidget* Parent) : QGroupBox(Parent), TControl(AOwner) {
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
}

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(TComponent* AOwner, QWidget* Parent)
    : QGroupBox(Parent), TControl(AOwner), FItems(new TStrings(this)) {
  InitControl(this, ieExit);
  DefineClick();
  // Tight margins: the stored group heights leave just room for one row under the title.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 0, 6, 0);
  grid->setVerticalSpacing(0);
  // Any change to Items rebuilds every button.
  connect(FItems, &TStrings::Changed, this, &TRadioGroup::Rebuild);
  connect(&FButtons, &QButtonGroup::idToggled, this, [this](int Id, bool On) {
    // Button ids equal item indexes. This handler is where FItemIndex is updated for both clicks
    // and SetItemIndex, and the unchecking of the old button (On false) is ignored.
    if (On && Id != FItemIndex) {
      FItemIndex = Id;
      Notify(OnClick);
    }
  });
}

void TRadioGroup::Loaded() {
  TControl::Loaded();
  // Builds the buttons from the loaded Items, Columns and ItemIndex.
  Rebuild();
}

void TRadioGroup::SetItemIndex(int Value) {
  if (Loading()) {
    // While loading, the index is stored without clamping, since Items may not be in yet.
    FItemIndex = Value;
    return Rebuild();
  }
  // Out of range selects the nearest end: nothing below -1, the last item at or above the count.
  Value = qBound(-1, Value, FItems->Count() - 1);
  // Example with 3 items: 5 becomes 2 and -4 becomes -1. An unchanged index returns without
  // raising OnClick.
  if (Value == FItemIndex) return;
  // Checking the button lets the idToggled handler set FItemIndex and raise OnClick.
  if (Value >= 0) return FButtons.button(Value)->setChecked(true);
  // An exclusive group will not uncheck its checked button, so exclusivity is lifted for the
  // moment it takes to clear the old selection.
  FButtons.setExclusive(false);
  FButtons.button(FItemIndex)->setChecked(false);
  FButtons.setExclusive(true);
  FItemIndex = -1;
  Notify(OnClick);
}

void TRadioGroup::SetColumns(int Value) {
  // A value below 1 becomes 1, which also keeps the division in Rebuild from dividing by zero.
  FColumns = qMax(1, Value);
  Rebuild();
}

void TRadioGroup::Rebuild() {
  for (QAbstractButton* b : FButtons.buttons()) {
    // Taking the button out of the group before deleting it leaves no stale id behind.
    FButtons.removeButton(b);
    delete b;
  }
  auto* grid = static_cast<QGridLayout*>(layout());
  const int count = FItems->Count();
  // Ceiling division with the items filled column by column. For 7 items in 3 columns, perColumn
  // is 3, item 4 goes to row 1 column 1, and item 6 to row 0 column 2. With no items the loop does
  // not run, so the zero is never used in a modulo.
  const int perColumn = (count + FColumns - 1) / FColumns;
  for (int i = 0; i < count; ++i) {
    auto* b = new QRadioButton(FItems->Strings(i), this);
    FButtons.addButton(b, i);
    grid->addWidget(b, i % perColumn, i / perColumn);
  }
  // The selection survives when its item still exists, without raising OnClick.
  if (FItemIndex >= count && !Loading()) FItemIndex = -1;
  if (FItemIndex >= 0 && FItemIndex < count) {
    // Blocking the signal means restoring the check runs no handler.
    const QSignalBlocker block(&FButtons);
    FButtons.button(FItemIndex)->setChecked(true);
  }
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* AOwner, QWidget* Parent)
    : QComboBox(Parent), TControl(AOwner), FItems(new TStrings(this)) {
  InitControl(this, ieExit);
  DefineEvent(QStringLiteral("OnChange"), &OnChange);
  DefineEvent(QStringLiteral("OnCloseUp"), &OnCloseUp);
  // Starts editable, which also connects the line edit's typing to OnChange.
  SetStyle(QStringLiteral("csDropDown"));
  connect(FItems, &TStrings::Changed, this, &TComboBox::ItemsChanged);
  // activated fires only for picks made by the user, so an index set by code raises no OnChange.
  connect(this, &QComboBox::activated, this, [this] { Notify(OnChange); });
}

void TComboBox::SetItemIndex(int Value) {
  // Remembered because a later Items change resets the index to -1 in ItemsChanged.
  if (Loading()) FLoadedIndex = Value;
  setCurrentIndex(Value);
}

void TComboBox::Loaded() {
  TControl::Loaded();
  // Puts the loaded index back if a later Items change during loading cleared it.
  if (FLoadedIndex >= 0 && currentIndex() != FLoadedIndex) setCurrentIndex(FLoadedIndex);
}

void TComboBox::SetText(const QString& Value) {
  if (isEditable()) return setEditText(Value);
  // With no matching item findText gives -1, which clears the selection.
  setCurrentIndex(findText(Value));
}

QString TComboBox::Style() const {
  return isEditable() ? QStringLiteral("csDropDown") : QStringLiteral("csDropDownList");
}

void TComboBox::SetStyle(const QString& Value) {
  // Any value other than csDropDownList makes the box editable.
  setEditable(Value != QLatin1String("csDropDownList"));
  // Making the box editable can create a new line edit. The QPointer compares against the edit
  // already connected, so each edit is connected once, and an edit that was destroyed reads as
  // null.
  if (isEditable() && lineEdit() != FConnectedEdit) {
    FConnectedEdit = lineEdit();
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Notify(OnChange); });
  }
}

void TComboBox::ItemsChanged() {
  // New items leave nothing selected; an editable box keeps its text.
  const QString text = currentText();
  // clear() also empties the edit text, which is why the text was saved first.
  clear();
  addItems(FItems->List());
  setCurrentIndex(-1);
  if (isEditable()) setEditText(text);
}

void TComboBox::showPopup() {
  QAbstractItemView* list = view();
  const int frame = 2 * list->frameWidth();
  // The scroll bar width is added only when there are more items than DropDownCount, which is when
  // the list scrolls.
  const int scrollBar = count() > maxVisibleItems() ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  list->setMinimumWidth(list->sizeHintForColumn(0) + frame + scrollBar);
  QComboBox::showPopup();
}

void TComboBox::hidePopup() {
  QComboBox::hidePopup();
  // Qt closes the list before it selects the pick; the handler runs once it is selected.
  QMetaObject::invokeMethod(this, [this] { Notify(OnCloseUp); }, Qt::QueuedConnection);
}

// ---- TPanel ----

TPanel::TPanel(TComponent* AOwner, QWidget* Parent) : QFrame(Parent), TControl(AOwner) {
  InitControl(this, ieClick | ieDblClick | ieMouseDown);
  // Applies the default raised bevel to the frame.
  SetBevelOuter(FBevelOuter);
}

void TPanel::Loaded() {
  TControl::Loaded();
  // Fits the panel to its children, leaving the same margin on the right and bottom as their
  // offset on the left and top: children spanning x 8 to 99 give a width of 108.
  if (FAutoSize && !childrenRect().isEmpty())
    resize(childrenRect().right() + 1 + childrenRect().left(), childrenRect().bottom() + 1 + childrenRect().top());
}

void TPanel::SetCaption(const QString& Value) {
  FCaption = Value;
  update();
}

void TPanel::SetBevelOuter(const QString& Value) {
  FBevelOuter = Value;
  if (Value == QLatin1String("bvNone")) setFrameStyle(QFrame::NoFrame);
  else setFrameStyle(QFrame::Panel | (Value == QLatin1String("bvLowered") ? QFrame::Sunken : QFrame::Raised));
}

void TPanel::paintEvent(QPaintEvent* Event) {
  QFrame::paintEvent(Event);
  if (FCaption.isEmpty()) return;
  QPainter painter(this);
  // Drawn centred within the contents rect, so the frame is not painted over.
  painter.drawText(contentsRect(), Qt::AlignCenter, FCaption);
}

}  // namespace qelvane::toolkit
