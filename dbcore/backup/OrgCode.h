#pragma once
// The one form of an organisation code that the exchange compares: the key of a sender, its region,
// the removal of its data and the own code are all found by OrgCodeKey, so a code spelt otherwise
// as the column's collation takes it for the same is the same organisation, and a code that only
// looks like another (an invisible character, letters of two alphabets) never gets into a package.

#include "platform/base/string/CString.h"

// Whether a package may name an organisation by the code: 1 to 64 characters, each an ASCII letter
// or digit, a Cyrillic letter, a space or one of "-_./()№#", letters of one alphabet only.
bool IsPlainOrgCode(const CString& code);
// Trimmed, upper case, Ё as Е, Ґ as Г and № as NO: two plain codes have one key exactly when the
// server's comparison of orginf.cOrgID takes them for equal.
CString OrgCodeKey(const CString& code);
// The form that earlier builds named the key variables by: trimmed, upper case, and Ё, Й, Ї, Ў
// folded to Е, И, І, У.
CString EarlierOrgCodeKey(const CString& code);
// The code as HTML for a question: escaped, and when it holds anything but ASCII, followed by the
// code points of those characters, so that a lookalike of another code shows.
CString VisibleOrgCode(const CString& code);
