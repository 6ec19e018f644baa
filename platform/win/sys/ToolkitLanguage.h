#pragma once
// The texts Qt draws itself (the print preview, the file chooser, standard buttons and their tips)
// in the language the program shows, from Qt's own "qtbase" catalogue of that language (and, in
// Russian, the file chooser's type names the catalogue lacks); the program's texts stay with its
// dictionary. Qt's file choosers write their sizes and dates in that language's locale too.

#include "platform/base/Types.h"

namespace platform {

// Installs the catalogue of the language (making the Qt application when there is none) in place
// of one installed before, and makes the language's locale Qt's default (dates, sizes); English, or
// a language without a catalogue, leaves Qt's own English texts. True when a catalogue is in use
// afterwards.
bool UseToolkitLanguage(LANGID language);

} // namespace platform
