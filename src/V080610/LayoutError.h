#pragma once
#include <QString>
#include <stdexcept>

namespace qelvane {

// The errors of unpacking and reading a layout, with the toolkit's own texts. The reader
// raises them and the layout loader raises the rest, so every text lives here once.
class LayoutError : public std::runtime_error {
public:
  enum class Kind {
    ResourceNotFound,      // "Resource %s not found"
    StreamReadError,       // "Stream read error"
    InvalidStreamFormat,   // "Invalid stream format"
    ClassNotFound,         // "Class %s not found"
    PropertyDoesNotExist,  // "Property %s does not exist"
    InvalidPropertyValue,  // "Invalid property value"
    ErrorReading,          // "Error reading %s%s%s: %s"
    ComponentNotFound,     // "Component %s not found"
    InvalidClassTypecast,  // "Invalid class typecast"
  };

  static LayoutError ResourceNotFound(const QString& resourceName);
  static LayoutError StreamReadError();
  static LayoutError InvalidStreamFormat();
  static LayoutError ClassNotFound(const QString& className);
  static LayoutError PropertyDoesNotExist(const QString& propertyName);
  static LayoutError InvalidPropertyValue();
  // Wraps the message of an error met while a property was read or applied.
  // A control the window needs is missing from the layout, or of another class.
  static LayoutError ComponentNotFound(const QString& componentName);
  static LayoutError InvalidClassTypecast();
  static LayoutError ErrorReading(const QString& objectName, const QString& propertyName, const QString& message);

  Kind kind() const { return kind_; }
  QString text() const { return text_; }

private:
  LayoutError(Kind kind, const QString& text);

  Kind kind_;
  QString text_;
};

}  // namespace qelvane
