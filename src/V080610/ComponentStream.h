#pragma once
#include <QByteArray>
#include <QByteArrayView>

#include "ComponentTree.h"

namespace qelvane {

// Objects and values nested deeper than this make a stream invalid, so that a hostile
// stream cannot exhaust the call stack.
inline constexpr int kMaxStreamNesting = 64;

// Writes a component sequence: each object after the signature "TPF0", then a byte 0.
// Throws std::invalid_argument for what the format cannot hold (a name longer than 255
// bytes, an empty property name or set member).
QByteArray WriteComponentSequence(const ComponentSequence& sequence);

// Reads a component sequence up to and including its closing byte 0; bytes after it are
// ignored. Throws LayoutError: "Stream read error" for data that ends early,
// "Invalid stream format" for a wrong signature or too deep nesting, and for damage inside
// a property "Error reading Object.Property: " with "Invalid property value" (unknown value
// type, collection item without its list marker) or "Stream read error".
ComponentSequence ReadComponentSequence(QByteArrayView stream);

}  // namespace qelvane
