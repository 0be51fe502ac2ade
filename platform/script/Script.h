// The project's interpreter for the small script language that the library's scripting
// operations generate: shell command lines, URLs, image scaling and moving items to the Trash.
//
// Grammar ("--" and "#" comment to the end of the line, "(* ... *)" comments nest, "¬" joins a
// line to the next; keywords and variable names ignore case):
//
//   script      = { [ statement ] line-end } ;
//   statement   = "set" name "to" expression
//               | "return" [ expression ]
//               | "tell" "application" text ( line-end script "end" [ "tell" ] | "to" statement )
//               | expression ;
//   expression  = command | comparison ;
//   command     = "do" "shell" "script" expression
//               | "open" "location" expression
//               | image-command       (* inside tell application "Image Events" *)
//               | finder-command ;    (* inside tell application "Finder" *)
//   image-command  = "launch" | "open" expression | "close" expression
//                  | "scale" name "to" "size" expression
//                  | "save" name "as" "JPEG" "in" expression ;
//   finder-command = "delete" "POSIX" "file" expression
//                  | "delete" "(" "POSIX" "file" expression ")" ;
//   comparison  = concatenation { ( "=" | "≠" | "<" | ">" | "≤" | "≥" | "<=" | ">=" | "is" [ "not" ] ) concatenation }
//   ; concatenation = sum { "&" sum } ; sum         = product { ( "+" | "-" ) product } ; product     = coercion { (
//   "*" | "/" | "div" | "mod" ) coercion } ; coercion    = unary { "as" ( "text" | "string" | "integer" | "real" ) } ;
//   unary       = ( "-" | "+" ) unary | primary ;
//   primary     = integer | real | text | "true" | "false" | name | "(" expression ")" ;
//   text        = '"' { character | "\"" | "\\" | "\n" | "\r" | "\t" } '"' ;   (* raw line ends allowed *)
//
// A statement ends at the end of its line. Values are texts, integers (64 bits; a result that
// does not fit becomes a real), reals, booleans, images and "no result"; the rules are in
// ScriptValue.h. Commands:
//   do shell script   runs the text with /bin/sh -c; its value is the standard output unchanged;
//                     a non-zero exit status is an error.
//   open location     hands the URL to xdg-open (or gio open), not waiting; no result.
//   Image Events      "open" names a readable image file (the project's image tool must read
//                     its format) and gives an image; "scale" sets its longer side in pixels;
//                     "save" writes it, scaled, through the image tool, which keeps the source's
//                     format, so only a JPEG image saves "as JPEG" and a save before any scale is
//                     an error; "close" takes the image or the path it was opened from. Only
//                     "open" gives a value.
//   Finder            "delete" moves the item to the Trash (platform/system/Trash.h); no result.
// Anything else, an unknown application, command or variable among them, is an error. Source
// parses whole before anything runs, so a syntax error anywhere runs nothing. Nesting deeper than
// 200 levels and more than a million expressions are errors, never a crash.
#pragma once

#include "brenvo/Export.h"

#include "platform/system/Status.h"

#include <QString>

namespace platform BRENVO_EXPORT {
namespace script BRENVO_EXPORT {

// The outcome of runScript.
struct [[nodiscard]] ScriptRun {
    Status status;       // failure: a syntax error or an error while running, message naming the line
    QString resultText;  // the result's text form; null when there is none (no result, an image)
};

// Parses and runs the source. The result is the value of the last statement run, or of
// "return": "7" for "3 + 4", "2.5" for "5 / 2". Nothing is logged.
[[nodiscard]] ScriptRun runScript(const QString& source);

// The value as a text literal of the language: between double quotes, each backslash and double
// quote preceded by a backslash, everything else (line ends too) as it is, so the literal always
// reads back as exactly the value: a"b\c gives "a\"b\\c".
[[nodiscard]] QString quoteForScript(const QString& value);

}  // namespace script
}  // namespace platform
