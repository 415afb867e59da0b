#pragma once
#include <QString>
#include <stdexcept>

#include "ComponentTree.h"

namespace qelvane {

// The readable form of a layout, the source from which the packer builds the resource.
//
//   file      = { object }
//   object    = ( "object" | ("inherited" | "inline") { "inherited" | "inline" } )
//               name ":" name [ "[" integer "]" ] { property } { object } "end"
//   property  = name "=" value
//   name      = bare | text                      bare: [A-Za-z_][A-Za-z0-9_.]*
//   value     = integer                          written in the smallest integer type
//             | [ "utf8" ] text                  'it''s'#13#10'…'; utf8 directly before the
//                                                quote stores non-ASCII text as UTF-8, not UTF-16
//             | bare | "ident(" text ")"         identifier
//             | "True" | "False" | "nil"
//             | "[" [ name { "," name } ] "]"    set
//             | "(" { value } ")"                list
//             | "<" { "item" [ integer ] { property } "end" } ">"   collection
//             | "{" { hex digit pair } "}"        binary
//             | ("single" | "double" | "extended" | "currency" | "date") "(" number ")"
//
// A text is a run of quoted pieces and #n character codes with nothing between them.
// "//" starts a comment that runs to the end of the line.

// A parse error: the line where it was found and what was expected.
class LayoutTextError : public std::runtime_error {
public:
  LayoutTextError(int line, const QString& message);
  int line() const { return line_; }

private:
  int line_;
};

ComponentSequence ParseLayoutText(const QString& text);

// Prints a sequence so that ParseLayoutText gives back the same layout (a utf8 mark on an
// all-ASCII text is dropped: such a text is single-byte in the stream anyway).
QString PrintLayoutText(const ComponentSequence& sequence);

}  // namespace qelvane
