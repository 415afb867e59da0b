/*
 * Builds each layout error with its fixed English text. The private constructor stores the kind
 * and text, and hands the same text, converted to UTF-8, to std::runtime_error so that what()
 * reads the same as text().
 */
#include "LayoutError.h"

namespace qelvane {

LayoutError::LayoutError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), kind_(kind), text_(text) {}

LayoutError LayoutError::ResourceNotFound(const QString& resourceName) {
  // For "MainForm" the text is "Resource MainForm not found".
  return {Kind::ResourceNotFound, QStringLiteral("Resource %1 not found").arg(resourceName)};
}

LayoutError LayoutError::StreamReadError() { return {Kind::StreamReadError, QStringLiteral("Stream read error")}; }

LayoutError LayoutError::InvalidStreamFormat() {
  return {Kind::InvalidStreamFormat, QStringLiteral("Invalid stream format")};
}

LayoutError LayoutError::ClassNotFound(const QString& className) {
  return {Kind::ClassNotFound, QStringLiteral("Class %1 not found").arg(className)};
}

LayoutError LayoutError::PropertyDoesNotExist(const QString& propertyName) {
  return {Kind::PropertyDoesNotExist, QStringLiteral("Property %1 does not exist").arg(propertyName)};
}

LayoutError LayoutError::InvalidPropertyValue() {
  return {Kind::InvalidPropertyValue, QStringLiteral("Invalid property value")};
}

LayoutError LayoutError::ComponentNotFound(const QString& componentName) {
  // Concatenated like ErrorReading, so a "%1" in the component name is kept literally.
  return {Kind::ComponentNotFound, QStringLiteral("Component ") + componentName + QStringLiteral(" not found")};
}

LayoutError LayoutError::InvalidClassTypecast() {
  return {Kind::InvalidClassTypecast, QStringLiteral("Invalid class typecast")};
}

LayoutError LayoutError::ErrorReading(const QString& objectName, const QString& propertyName, const QString& message) {
  // Concatenated rather than arg()-substituted, so that a "%1" inside a name stays as it is.
  return {Kind::ErrorReading, QStringLiteral("Error reading ") + objectName + u'.' + propertyName + QStringLiteral(": ") + message};
}

}  // namespace qelvane
