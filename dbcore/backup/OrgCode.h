#pragma once
// The one form of an organisation code that the exchange compares: the key of a sender, its region,
// the removal of its data and the own code are all found by OrgCodeKey, so a code spelt otherwise
// (case, the letters the server folds) is the same organisation, and a code that only looks like
// another (an invisible character, letters of two alphabets) never gets into a package at all.

#include "platform/base/string/CString.h"

// Whether a package may name an organisation by the code: 1 to 64 characters, each an ASCII letter
// or digit, a Cyrillic letter, a space or one of "-_./()№#", letters of one alphabet only.
bool IsPlainOrgCode(const CString& code);
// Trimmed, upper case, and the Cyrillic letters the server compares as their base letter (Ё, Й, Ї,
// Ў) folded to it.
CString OrgCodeKey(const CString& code);
// The code as HTML for a question: escaped, and when it holds anything but ASCII, followed by the
// code points of those characters, so that a lookalike of another code shows.
CString VisibleOrgCode(const CString& code);
