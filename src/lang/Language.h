#pragma once
// Language files: "Path=Value" lines that re-caption the application's windows. A path
// names a window, then components it owns, then properties ("WatchForm.Button1.Caption");
// "Items[2]" picks an item of a collection, and a string list takes its lines from one
// value, each line followed by the two characters \n ("WatchForm.UseRadioGroup.Items.Text").
// Names match without regard to case. All of it runs on the user-interface thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace qelvane::toolkit {
class TComponent;
class TForm;
}  // namespace qelvane::toolkit

namespace qelvane::lang {

// A language file that cannot be read, written or applied; the text is for the user.
class LanguageError : public std::runtime_error {
 public:
  explicit LanguageError(const QString& Text) : std::runtime_error(Text.toStdString()), FText(Text) {}
  QString Text() const { return FText; }

 private:
  QString FText;
};

// ---- Export ----

// The lines of Forms: each window, then the components it owns, depth first in component
// order, each with its non-empty "Caption", "Text" and "Hint", its string lists "Lines",
// "Items" and "Pages", and the items of its collections "ActionBars" and "Items". The
// "Text" of a password field or of a component that holds the user's values
// (TComponent::HoldsUserValues) is left out.
QStringList ExportLines(const std::vector<toolkit::TForm*>& Forms);
// Writes the lines of the application's windows as UTF-8 without byte-order mark, each
// ended by CR LF, replacing the file; with no lines nothing is written. Throws
// LanguageError when the file cannot be written.
void ExportLanguageFile(const QString& FileName);

// ---- Load ----

// The text of a file: after a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark in that
// encoding; without one as UTF-8 when the bytes are valid UTF-8, as Big5 when uchardet
// finds Big5 and the bytes decode as such, otherwise as GB18030.
QString DecodeLanguageText(const QByteArray& Bytes);
// Lines ended by CR LF, CR or LF; an end at the very end makes no empty last line.
QStringList SplitLines(const QString& Text);

// Applies the lines to the application's windows in order. A line without "=", with a
// one-element path or with a blank value changes nothing. Throws LanguageError at the
// first line that fails (a window or property that does not exist, an index that is no
// number or lies outside its list, more list lines than the list has); the lines before
// it stay applied. Source names the lines in the error ("English.lag"). A line that would
// set anything but "Caption" or "Hint" of a component that holds the user's values
// changes nothing and is logged.
void ApplyLanguageLines(const QStringList& Lines, const QString& Source = QString());
// Reads the file and applies its lines. Throws LanguageError as above, or when the file
// cannot be read.
void LoadLanguageFile(const QString& FileName);

// ---- After a load ----

// Every component Form owns that has a font takes the size in points from the caption of
// its label "FontSize", the face from "FontName" and the character set from
// "FontCharset"; Form's own font stays. Throws LanguageError when the size or the
// character set is no integer; the components before then keep what they took.
void ApplyLanguageFont(toolkit::TComponent& Form);
// What an export writes for a window's label "FontName", "FontSize" or "FontCharset", so
// that loading the file back gives every control the font it shows now: the label's own
// value once a language has given it one the font step can use, otherwise (the label's
// placeholder, its own name) the window's font, which the controls take from it: the
// face actually drawn, the size in points, the character-set number. A null string for
// any other component.
QString ExportedFontLabel(toolkit::TComponent& Label);

// ---- Shipped languages ----

// The folder of the shipped language files: "lang" in the data folder (DataFolder.h).
QString LanguageFolder();
// A language by file path or by the name of a shipped file ("English" for English.lag,
// without regard to case); empty when there is neither. A path to a file that is gone and
// bears a shipped file's name ("/old/prefix/share/qelvane/lang/English.lag", from before
// the installation moved) finds the shipped file.
QString FindLanguageFile(const QString& NameOrPath, const QString& Folder = LanguageFolder());
// How the settings keep a language file: a shipped one by its name, so that a moved or
// upgraded installation finds it again; any other as it is.
QString StoredLanguage(const QString& File, const QString& Folder = LanguageFolder());
// The names of the shipped languages, sorted.
QStringList ShippedLanguages(const QString& Folder = LanguageFolder());

}  // namespace qelvane::lang
