#pragma once
// Modal boxes and dialogs go through one replaceable seam, so that tests can answer them.
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

#include "Component.h"

class QWidget;

namespace qelvane::toolkit {

enum class TMsgButtons { Ok, OkCancel, YesNo };
enum class TMsgIcon { None, Question, Warning, Information, Error };
enum class TModalResult { Ok, Cancel, Yes, No };

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  virtual TModalResult MessageBox(QWidget* Parent, const QString& Text, const QString& Caption, TMsgButtons Buttons,
                                  TMsgIcon Icon) = 0;
  // A file to open; Filter is "Description|*.ext|…". False when cancelled.
  virtual bool OpenFile(QWidget* Parent, const QString& Title, const QString& Filter, const QString& InitialDir,
                        QString& FileName) = 0;
  // A folder; false when cancelled.
  virtual bool BrowseFolder(QWidget* Parent, const QString& Title, QString& Folder) = 0;
};

// The dialogs in use; the Qt ones unless replaced.
TDialogs& Dialogs();
// Replaces the dialogs in use (nullptr: back to the Qt ones); returns the previous ones.
std::unique_ptr<TDialogs> SetDialogs(std::unique_ptr<TDialogs> Value);

class TQtDialogs : public TDialogs {
 public:
  TModalResult MessageBox(QWidget* Parent, const QString& Text, const QString& Caption, TMsgButtons Buttons,
                          TMsgIcon Icon) override;
  bool OpenFile(QWidget* Parent, const QString& Title, const QString& Filter, const QString& InitialDir,
                QString& FileName) override;
  bool BrowseFolder(QWidget* Parent, const QString& Title, QString& Folder) override;
};

// Answers from a script, recording what was asked. An empty script answers message
// boxes with their first button and cancels dialogs.
class TScriptedDialogs : public TDialogs {
 public:
  struct TAsked {
    QString Text, Caption;
    TMsgButtons Buttons;
    TMsgIcon Icon;
    QWidget* Parent;  // the window the box would belong to, and show over
  };
  std::deque<TModalResult> Answers;
  // Files or folders to choose; an empty entry cancels.
  std::deque<QString> Choices;
  std::vector<TAsked> Asked;
  QStringList DialogTitles;

  TModalResult MessageBox(QWidget* Parent, const QString& Text, const QString& Caption, TMsgButtons Buttons,
                          TMsgIcon Icon) override;
  bool OpenFile(QWidget* Parent, const QString& Title, const QString& Filter, const QString& InitialDir,
                QString& FileName) override;
  bool BrowseFolder(QWidget* Parent, const QString& Title, QString& Folder) override;

 private:
  bool Choose(const QString& Title, QString& Result);
};

// The file-open dialog component.
class TOpenDialog : public QObject, public TComponent {
  Q_OBJECT
  Q_PROPERTY(QString Filter MEMBER FFilter)
  Q_PROPERTY(QString FileName MEMBER FFileName)
  Q_PROPERTY(QString Title MEMBER FTitle)
  Q_PROPERTY(QString InitialDir MEMBER FInitialDir)

 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  QObject* Object() override { return this; }
  QString Filter() const { return FFilter; }
  void SetFilter(const QString& Value) { FFilter = Value; }
  QString FileName() const { return FFileName; }
  void SetFileName(const QString& Value) { FFileName = Value; }
  // True when a file was chosen; FileName then holds it.
  bool Execute(QWidget* Parent = nullptr);

 private:
  QString FFilter, FFileName, FTitle, FInitialDir;
};

}  // namespace qelvane::toolkit
