#pragma once
// The escaping of every value the library's XML writers emit: "#" codes instead of XML entities, so
// that values survive both readers, which know no entities. Stored and signed files depend on the
// exact codes.

#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/CxStringTrHelper.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CAccStringT;

// The pairs that StrTr applies to escape ("<" to "#1", ...).
class CxStringTrHelper_SafeXML : public CxStringTrHelper {
public:
    CxStringTrHelper_SafeXML();
};

// The pairs that undo them, with "#8" for a tab.
class CxStringTrHelper_UnSafeXML : public CxStringTrHelper {
public:
    CxStringTrHelper_UnSafeXML();
};

// The writers' form: "<", ">", "#", line feed, carriage return, "'", double quote and "&" become
// codes, and blanks and tabs at either end become "#4" and "#8", so that a value reads back whole.
// Tabs and blanks inside stay as they are.
CxString& SafeXMLData(CxString& text);
CString SafeXMLData(LPCTSTR pszText);
// The trimming form that canonical texts are made with: blanks, tabs and line breaks at both ends
// dropped, then the same codes for the characters inside.
CString SafeXMLDataTrimmed(LPCTSTR pszText);
// Undoes the codes in one pass (no trimming); a "#" before any other character stays.
CxString& UnsafeXMLData(CxString& text);
CString UnsafeXMLData(LPCTSTR pszText);

// The first character that is not a tab, line feed, carriage return or blank.
LPCTSTR SkipInvisible(LPCTSTR pszText);

namespace xml_detail {
// Appends the unescaped form of the nLength characters at pszText.
bool AppendUnsafeXMLData(CAccStringT& acc, LPCTSTR pszText, int nLength);
// Appends SafeXMLData of a text (bTrim: SafeXMLDataTrimmed).
bool AppendSafeXMLData(CAccStringT& acc, LPCTSTR pszText, bool bTrim = false);
} // namespace xml_detail
