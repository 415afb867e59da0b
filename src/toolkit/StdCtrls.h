#pragma once
// Standard controls: label, edit, buttons, check box, radio button, group boxes, combo box, panel.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>

#include "Controls.h"
#include "Persistent.h"

namespace qelvane::toolkit {

class TLabel : public QLabel, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(bool WordWrap READ wordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  // The control the label names: a click on the label, or its "&" shortcut, focuses it.
  Q_PROPERTY(QObject* FocusControl READ FocusControl WRITE SetFocusControl)

 public:
  TLabel(TComponent* AOwner, QWidget* Parent);
  bool IsGraphicControl() const override { return true; }
  void Loaded() override;
  QString Caption() const { return text(); }
  void SetCaption(const QString& Value);
  // taLeftJustify, taRightJustify, taCenter.
  QString Alignment() const { return FAlignment; }
  void SetAlignment(const QString& Value);
  // Fits the size to the caption; a right-aligned label keeps its right edge.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void SetWordWrap(bool Value);
  bool Transparent() const { return !autoFillBackground(); }
  void SetTransparent(bool Value) { setAutoFillBackground(!Value); }
  QObject* FocusControl() const { return buddy(); }
  void SetFocusControl(QObject* Value) { setBuddy(qobject_cast<QWidget*>(Value)); }

 protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void AdjustBounds();
  QString FAlignment = QStringLiteral("taLeftJustify");
  bool FAutoSize = true;
};

class TEdit : public QLineEdit, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Text READ text WRITE setText)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
  Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength)
  // Any character hides what is typed (a password); empty shows it.
  Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE SetPasswordChar)

 public:
  TEdit(TComponent* AOwner, QWidget* Parent);
  QString PasswordChar() const { return echoMode() == Password ? QStringLiteral("*") : QString(); }
  void SetPasswordChar(const QString& Char) { setEchoMode(Char.isEmpty() ? Normal : Password); }
  // Runs on every text change, before OnChange (an attached up-down reads the text).
  std::function<void()> TextObserver;
  // On every change of the text, by typing or by code.
  TNotifyEvent OnChange;
};

class TButton : public QPushButton, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(bool Default READ isDefault WRITE setDefault)

 public:
  TButton(TComponent* AOwner, QWidget* Parent);
  // Runs OnClick as a click would.
  void Click() { Notify(OnClick); }
};

class TBitBtn : public TButton {
  Q_OBJECT
  Q_PROPERTY(QObject* Glyph READ Glyph)

 public:
  TBitBtn(TComponent* AOwner, QWidget* Parent);
  TPicture* Glyph() const { return FGlyph; }

 private:
  TPicture* FGlyph;
};

class TCheckBox : public QCheckBox, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
  Q_PROPERTY(QString State READ State WRITE SetState)
  Q_PROPERTY(bool WordWrap MEMBER FWordWrap)

 public:
  TCheckBox(TComponent* AOwner, QWidget* Parent);
  // cbUnchecked, cbChecked, cbGrayed.
  QString State() const;
  void SetState(const QString& Value);
  // OnClick runs on every change of the state, by a click or by code.

 private:
  bool FWordWrap = false;
};

class TRadioButton : public QRadioButton, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(bool Checked READ isChecked WRITE SetChecked)

 public:
  TRadioButton(TComponent* AOwner, QWidget* Parent);
  // Unchecking is allowed by code, as with any check box.
  void SetChecked(bool Value);
  // OnClick runs when the button becomes checked, by a click or by code.
};

class TGroupBox : public QGroupBox, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ title WRITE setTitle)

 public:
  TGroupBox(TComponent* AOwner, QWidget* Parent);
};

class TRadioGroup : public QGroupBox, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ title WRITE setTitle)
  Q_PROPERTY(QObject* Items READ Items)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)

 public:
  TRadioGroup(TComponent* AOwner, QWidget* Parent);
  // While loading, ItemIndex may come before Items.
  void Loaded() override;
  TStrings* Items() const { return FItems; }
  int ItemIndex() const { return FItemIndex; }
  // OnClick runs when the selection changes, by a click or by code; -1 selects nothing.
  void SetItemIndex(int Value);
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  // The radio button of an item, for input in tests.
  QRadioButton* Button(int Index) const { return qobject_cast<QRadioButton*>(FButtons.button(Index)); }

 private:
  void Rebuild();
  TStrings* FItems;
  QButtonGroup FButtons;
  int FItemIndex = -1;
  int FColumns = 1;
};

class TComboBox : public QComboBox, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Text READ Text WRITE SetText)
  Q_PROPERTY(QObject* Items READ Items)
  Q_PROPERTY(int ItemIndex READ currentIndex WRITE SetItemIndex)
  Q_PROPERTY(QString Style READ Style WRITE SetStyle)
  Q_PROPERTY(int DropDownCount READ maxVisibleItems WRITE setMaxVisibleItems)

 public:
  TComboBox(TComponent* AOwner, QWidget* Parent);
  QString Text() const { return currentText(); }
  void SetText(const QString& Value);
  TStrings* Items() const { return FItems; }
  // Code selecting an item raises no OnChange. While loading, ItemIndex may come before Items.
  void SetItemIndex(int Value);
  void Loaded() override;
  // csDropDown (editable), csDropDownList.
  QString Style() const;
  void SetStyle(const QString& Value);
  // The list opens at least as wide as its widest item: Qt widens it so only for a box
  // that cannot be edited.
  void showPopup() override;
  void hidePopup() override;

  // Only when the user picks an item (or types, in an editable box).
  TNotifyEvent OnChange;
  // When the drop-down list closes, after a pick is selected (queued).
  TNotifyEvent OnCloseUp;

 private:
  void ItemsChanged();
  TStrings* FItems;
  QPointer<QLineEdit> FConnectedEdit;
  int FLoadedIndex = -1;
};

class TPanel : public QFrame, public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString BevelOuter READ BevelOuter WRITE SetBevelOuter)
  Q_PROPERTY(QString BevelInner MEMBER FBevelInner)
  Q_PROPERTY(bool AutoSize MEMBER FAutoSize)

 public:
  TPanel(TComponent* AOwner, QWidget* Parent);
  void Loaded() override;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  // bvNone, bvRaised, bvLowered.
  QString BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(const QString& Value);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QString FCaption, FBevelOuter = QStringLiteral("bvRaised"), FBevelInner = QStringLiteral("bvNone");
  bool FAutoSize = false;
};

}  // namespace qelvane::toolkit
