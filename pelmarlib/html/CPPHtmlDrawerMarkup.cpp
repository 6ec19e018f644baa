// The drawer's markup side: the tag table, special characters, cutting text into runs and tags,
// attributes, colour names.
#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <algorithm>
#include <cstring>

#include "pelmarlib/core/BuiltinEnums.h"

namespace {

// Only ASCII letters and digits match. The dot counts as well, so a scan over ".5" stops on the
// dot and not on the 5.
bool IsAlphaNum(TCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.';
}

} // namespace

// One table for the whole program: it is built on first use and shared by every drawer, so a tag
// added through one drawer is known to all of them.
std::map<std::u16string, std::pair<int, CString>, CPPHtmlDrawer::TagNameLess>& CPPHtmlDrawer::TagTable() {
    // Looked up by a view of the tag's name: no copy of it per tag.
    static std::map<std::u16string, std::pair<int, CString>, TagNameLess> table;
    return table;
}

// A name that is already in the table gets the new number and stack name; the old row is lost for
// every drawer.
void CPPHtmlDrawer::AddTagToList(LPCTSTR lpszName, int nID, LPCTSTR lpszStack) {
    TagTable()[std::u16string(lpszName)] = {nID, CString(lpszStack)};
}

// The built-in rows go in only while the table is empty. A tag added through AddTagToList before
// the first call here would therefore keep all of them out.
void CPPHtmlDrawer::SetListOfTags() {
    if (!TagTable().empty()) {
        return;
    }
    struct Row {
        const char16_t* name;
        int id;
        const char16_t* stack;
    };
    // Names that share a number and a stack are synonyms: "em" opens what "i" would, and either
    // closing form names the same stack. The rows numbered 21 differ only in their stack name, so
    // that name has to tell h1 from code. An empty stack name marks a tag that has no style stack.
    // Tag_Control tests 24, 25 and 26 as plain numbers, so those must change in both places.
    static const Row rows[] = {
        {u"b", 1, u"bold"},
        {u"i", 2, u"italic"},
        {u"em", 2, u"italic"},
        {u"u", 3, u"underline"},
        {u"s", 4, u"strikeout"},
        {u"strike", 4, u"strikeout"},
        {u"font", 5, u"font"},
        {u"hr", 6, u""},
        {u"br", 7, u""},
        {u"\n", 7, u""},
        {u"t", 8, u""},
        {u"\t", 8, u""},
        {u"left", 9, u"left"},
        {u"center", 10, u"center"},
        {u"right", 11, u"right"},
        {u"justify", 12, u"justify"},
        {u"baseline", 13, u"baseline"},
        {u"top", 14, u"top"},
        {u"vcenter", 15, u"vcenter"},
        {u"middle", 15, u"vcenter"},
        {u"bottom", 16, u"vcenter"},
        {u"bmp", 17, u""},
        {u"img", 17, u""},
        {u"icon", 18, u""},
        {u"ilst", 19, u""},
        {u"string", 20, u""},
        {u"body", 21, u"body"},
        {u"h1", 21, u"h1"},
        {u"h2", 21, u"h2"},
        {u"h3", 21, u"h3"},
        {u"h4", 21, u"h4"},
        {u"h5", 21, u"h5"},
        {u"h6", 21, u"h6"},
        {u"code", 21, u"code"},
        {u"pre", 21, u"pre"},
        {u"big", 21, u"big"},
        {u"small", 21, u"small"},
        {u"sub", 21, u"sub"},
        {u"sup", 21, u"sup"},
        {u"span", 22, u"span"},
        {u"a", 23, u"link"},
        {u"radio", 24, u""},
        {u"check", 25, u""},
        {u"input", 26, u""},
    };
    for (const Row& r : rows) {
        AddTagToList(r.name, r.id, r.stack);
    }
}

// Splits off a leading slash and looks up the rest: "/em" gives 2, the stack "italic" and
// bCloseTag TRUE. An unknown name gives 0 with an empty stack name, so no row of the table may use
// 0 as its number. bCloseTag is set even when the name after the slash is unknown.
int CPPHtmlDrawer::GetTagFromList(const CString& sTag, CString& strNameStack, BOOL& bCloseTag) {
    bCloseTag = FALSE;
    strNameStack.Empty();
    std::u16string_view name = sTag.Str();
    if (!name.empty() && name[0] == u'/') {
        bCloseTag = TRUE;
        name.remove_prefix(1);
    }
    const auto it = TagTable().find(name);
    if (it == TagTable().end()) {
        return 0;
    }
    strNameStack = it->second.second;
    return it->second.first;
}

void CPPHtmlDrawer::SetListSpecChars() {
    // Every drawer starts with the same list: made once.
    static const std::vector<std::pair<CString, CString>> defaults = [this] {
        // The first drawer to get here builds the list in its own member, because AddSpecChar
        // sorts into that member; the copy returned below then becomes the shared default.
        m_arrSpecChars.clear();
        // "&apos;" too: the library's XML escaping (SafeXML) writes it into the server texts and
        // translations that messages show.
        static const char16_t* const rows[][2] = {
            {u"&amp;", u"&"},       {u"&apos;", u"'"},       {u"&bull;", u"\u2022"},   {u"&copy;", u"\u00A9"},
            {u"&euro;", u"\u20AC"}, {u"&gt;", u">"},         {u"&iquest;", u"\u00BF"}, {u"&lt;", u"<<"},
            {u"&nbsp;", u"\u00A0"}, {u"&para;", u"\u00B6"},  {u"&pound;", u"\u00A3"},  {u"&quot;", u"\""},
            {u"&reg;", u"\u00AE"},  {u"&trade;", u"\u2122"},
        };
        for (const auto& r : rows) {
            AddSpecChar(r[0], r[1]);
        }
        return m_arrSpecChars;
    }();
    // Replaces the whole list, so entities added to this drawer earlier are gone after the call.
    // Add them afterwards.
    m_arrSpecChars = defaults;
}

// An alias already in the list only gets a new value and keeps its place; an empty alias is
// ignored, since it would match at every "&" without moving the scan on.
void CPPHtmlDrawer::AddSpecChar(LPCTSTR lpszAlias, LPCTSTR lpszValue) {
    const CString alias(lpszAlias);
    if (alias.IsEmpty()) {
        return;
    }
    for (auto& row : m_arrSpecChars) {
        if (row.first == alias) {
            row.second = lpszValue;
            return;
        }
    }
    // Longer entities first, so that an added entity never hides a longer one it is a prefix of.
    auto at = m_arrSpecChars.begin();
    // Stops at the first shorter alias, so aliases of equal length keep the order in which they
    // were added. "&euro;" with six units goes behind "&trade;" with seven and before "&amp;" with
    // five.
    while (at != m_arrSpecChars.end() && at->first.GetLength() >= alias.GetLength()) {
        ++at;
    }
    m_arrSpecChars.insert(at, {alias, CString(lpszValue)});
}

// Rewrites the text in one pass from left to right and never reads its own output again:
// "&amp;lt;" becomes the visible text "&lt;" and not a "<". A second call on the result would
// decode that too, so a text should go through here once.
void CPPHtmlDrawer::ReplaceSpecChars() {
    const std::u16string_view src = m_csHtmlText.Str();
    const size_t n = src.size();
    std::u16string out;
    out.reserve(n + 16);
    size_t i = 0;
    while (i < n) {
        // The text up to the next unit that changes is taken whole.
        const size_t next = std::min(FindAnyUnit(src, u"&\r\n\t", i), n);
        out.append(src.substr(i, next - i));
        i = next;
        if (i == n) {
            break;
        }
        const TCHAR c = src[i];
        if (c == u'&') {
            bool replaced = false;
            // The first match wins, which is why the list has to stay sorted by length.
            for (const auto& row : m_arrSpecChars) {
                const std::u16string_view name = row.first.Str();
                if (src.substr(i).starts_with(name)) {
                    out.append(row.second.Str());
                    i += name.size();
                    replaced = true;
                    break;
                }
            }
            // An "&" that starts no known entity stays in the text as it is.
            if (!replaced) {
                out += c;
                ++i;
            }
            continue;
        }
        // Line feeds and tabs become tags when escape sequences are enabled and are dropped
        // otherwise. A carriage return is dropped in both cases, so CR LF gives a single break.
        if ((c == u'\n' || c == u'\t') && m_bEnableEscapeSequences) {
            out += c == u'\n' ? u"<br>" : u"<t>";
        }
        ++i;
    }
    m_csHtmlText = CString(std::move(out));
}

// Returns the text from nIndex up to the next tag, puts the tag's body into strTag and moves
// nIndex behind what was read. Callers repeat it until nIndex reaches the length. An empty strTag
// means that the run ended without a tag.
CString CPPHtmlDrawer::SearchNextTag(const CString& str, CString& strTag, int& nIndex) const {
    strTag.Empty();
    const int n = str.GetLength();
    if (nIndex < 0) {
        nIndex = 0;
    }
    if (nIndex >= n) {
        return CString();
    }
    const int lt = str.Find(u'<', nIndex);
    if (lt < 0) {
        CString run = str.Mid(nIndex);
        nIndex = n;
        return run;
    }
    CString run = str.Mid(nIndex, lt - nIndex);
    // A doubled "<", or one at the very end, is literal text. For "a<<b" the first call returns
    // "a<" and sets nIndex to 3, the second returns "b". With a "<" at the very end nIndex becomes
    // the length plus one, so loops must test for at least the length, not for equality.
    if (lt == n - 1 || str[lt + 1] == u'<') {
        run += u'<';
        nIndex = lt + 2;
        return run;
    }
    nIndex = lt;
    strTag = GetTagBody(str, nIndex);
    return run;
}

// Expects nIndex on the "<". For "<b>" at 0 it returns "b" and leaves nIndex at 3. The first ">"
// ends the tag, even one inside a quoted value.
CString CPPHtmlDrawer::GetTagBody(const CString& str, int& nIndex) const {
    const int gt = str.Find(u'>', nIndex);
    if (gt < 0) {
        // Without a closing ">" only the "<" is stepped over, so the caller's loop still moves on
        // and reads the rest as text.
        ++nIndex;
        return CString();
    }
    CString body = str.Mid(nIndex + 1, gt - nIndex - 1);
    nIndex = gt + 1;
    return body;
}

// Cuts sTag down to its name and returns the attributes: "font color=red" leaves "font" in sTag
// and returns "color=red". Only spaces are trimmed, so a "=" directly after the name stays at the
// front of the result.
CString CPPHtmlDrawer::SplitTag(CString& sTag) const {
    int end = 0;
    while (end < sTag.GetLength() && sTag[end] != u' ' && sTag[end] != u'=') {
        ++end;
    }
    CString props = sTag.Mid(end);
    props.TrimLeft(u' ');
    sTag = sTag.Left(end);
    return props;
}

// Reads one attribute and leaves nIndex behind it. In "size = '10' checked" the first call gives
// "size" with "10", the second gives "checked" with an empty value. When no name is left,
// sProperty is empty and nIndex stands at the end, which ends the callers' loops.
CString CPPHtmlDrawer::GetNextProperty(const CString& str, int& nIndex, CString& sProperty) const {
    sProperty.Empty();
    if (!GetIndexNextAlphaNum(str, nIndex)) {
        return CString();
    }
    const int n = str.GetLength();
    const int start = nIndex;
    while (nIndex < n && str[nIndex] != u' ' && str[nIndex] != u'=') {
        ++nIndex;
    }
    sProperty = str.Mid(start, nIndex - start);
    while (nIndex < n && str[nIndex] == u' ') {
        ++nIndex;
    }
    // A name without "=" is a plain switch. The spaces after it are already skipped, so nIndex
    // stands on the next attribute, which the next call reads whole.
    if (nIndex >= n || str[nIndex] != u'=') {
        return CString();
    }
    while (nIndex < n && (str[nIndex] == u' ' || str[nIndex] == u'=')) {
        ++nIndex;
    }
    if (nIndex >= n) {
        return CString();
    }
    const TCHAR q = str[nIndex];
    if (q == u'\'' || q == u'"') {
        const int close = str.Find(q, nIndex + 1);
        // A quote that is never closed takes the rest of the string as its value.
        const int stop = close < 0 ? n : close;
        CString value = str.Mid(nIndex + 1, stop - nIndex - 1);
        nIndex = close < 0 ? n : close + 1;
        return value;
    }
    const int begin = nIndex;
    while (nIndex < n && str[nIndex] != u' ') {
        ++nIndex;
    }
    return str.Mid(begin, nIndex - begin);
}

// Leaves nIndex on the space or "=" that ended the name, so the attributes can be read from there.
CString CPPHtmlDrawer::GetNameOfTag(const CString& str, int& nIndex) const {
    const int n = str.GetLength();
    while (nIndex < n && str[nIndex] == u' ') {
        ++nIndex;
    }
    const int start = nIndex;
    while (nIndex < n && str[nIndex] != u' ' && str[nIndex] != u'=') {
        ++nIndex;
    }
    return str.Mid(start, nIndex - start);
}

BOOL CPPHtmlDrawer::SearchTag(const CString& str, int& nIndex, std::u16string_view sTag) const {
    return SearchFirstTag(str, nIndex, {sTag}) >= 0;
}

// Finds the earliest "<" that is followed by one of the tags and returns that tag's position in
// the list, with nIndex on the "<". If there is none, it returns -1 and nIndex becomes the length.
// In "<<td><tr>" with the tags "tr" and "td" the escaped "<td" is passed over, so the answer is 0
// at index 5.
int CPPHtmlDrawer::SearchFirstTag(const CString& str, int& nIndex,
                                  std::initializer_list<std::u16string_view> tags) {
    // "<" + a tag, not after another "<"; no needle is made: tables search tags for every row and
    // cell.
    const std::u16string_view text(str.GetString(), static_cast<size_t>(str.GetLength()));
    size_t at = nIndex < 0 ? 0 : static_cast<size_t>(nIndex);
    while ((at = FindUnit(text, u'<', at)) != std::u16string_view::npos) {
        // Looks one unit back even at the starting index, so a search that starts on the second
        // half of a "<<" does not take it for a tag.
        if (at == 0 || text[at - 1] != u'<') {
            const std::u16string_view rest = text.substr(at + 1);
            int which = 0;
            // Only the start is compared, and case counts: the tag "t" also fits "<table". If one
            // tag is the beginning of another, the longer one has to come first in the list.
            for (const std::u16string_view tag : tags) {
                // The first unit first: most "<" start none of the tags.
                if (rest.size() >= tag.size() &&
                    (tag.empty() || (rest[0] == tag[0] && std::memcmp(rest.data(), tag.data(),
                                                                      tag.size() * sizeof(char16_t)) == 0))) {
                    nIndex = static_cast<int>(at);
                    return which;
                }
                ++which;
            }
        }
        ++at;
    }
    nIndex = str.GetLength();
    return -1;
}

// With bWithOperators the scan also stops on a sign or operator, so that the minus in "-5" is not
// skipped. On failure nIndex is left at the end.
BOOL CPPHtmlDrawer::GetIndexNextAlphaNum(const CString& str, int& nIndex, BOOL bWithOperators) const {
    const int n = str.GetLength();
    for (; nIndex < n; ++nIndex) {
        const TCHAR c = str[nIndex];
        if (IsAlphaNum(c) || (bWithOperators && (c == u'+' || c == u'-' || c == u'*' || c == u'/'))) {
            return TRUE;
        }
    }
    return FALSE;
}

// Moves nIndex to the first unit that is in sChars, without stepping over it, and returns that
// unit; 0 means that none was left and nIndex is the length.
TCHAR CPPHtmlDrawer::GetIndexNextChars(const CString& str, int& nIndex, const CString& sChars) const {
    const int n = str.GetLength();
    for (; nIndex < n; ++nIndex) {
        if (sChars.Find(str[nIndex]) >= 0) {
            return str[nIndex];
        }
    }
    nIndex = n;
    return 0;
}

TCHAR CPPHtmlDrawer::GetIndexNextNoChars(const CString& str, int& nIndex, const CString& sChars) const {
    const int n = str.GetLength();
    for (; nIndex < n; ++nIndex) {
        if (sChars.Find(str[nIndex]) < 0) {
            return str[nIndex];
        }
    }
    nIndex = n;
    return 0;
}

// Skips spaces in either case, but steps over chBegin only when it is there, so after FALSE the
// caller can test for another unit at the same place.
BOOL CPPHtmlDrawer::GetBeginParameter(const CString& str, int& nIndex, TCHAR chBegin) const {
    const int n = str.GetLength();
    while (nIndex < n && str[nIndex] == u' ') {
        ++nIndex;
    }
    if (nIndex < n && str[nIndex] == chBegin) {
        ++nIndex;
        return TRUE;
    }
    return FALSE;
}

// Reads a value of the style form: with ':' and ";" the text ": 5; x" gives "5" and leaves nIndex
// on the ";". The stop unit is not consumed.
CString CPPHtmlDrawer::GetParameterString(const CString& str, int& nIndex, TCHAR chBegin,
                                          const CString& sStop) const {
    if (!GetBeginParameter(str, nIndex, chBegin)) {
        return CString();
    }
    GetIndexNextNoChars(str, nIndex, u" " + sStop);
    const int n = str.GetLength();
    if (nIndex >= n) {
        return CString();
    }
    // Quotes let a value contain stop units. Whatever follows the closing quote is skipped up to
    // the next stop. Unlike in GetNextProperty, a missing closing quote gives an empty value and
    // ends the scan.
    if (str[nIndex] == u'"') {
        const int close = str.Find(u'"', nIndex + 1);
        if (close < 0) {
            nIndex = n;
            return CString();
        }
        CString value = str.Mid(nIndex + 1, close - nIndex - 1);
        nIndex = close + 1;
        GetIndexNextChars(str, nIndex, sStop);
        return value;
    }
    const int begin = nIndex;
    GetIndexNextChars(str, nIndex, sStop);
    return str.Mid(begin, nIndex - begin);
}

COLORREF CPPHtmlDrawer::GetColorByName(LPCTSTR lpszColor, COLORREF crDefColor) {
    return FindColorName(lpszColor).value_or(crDefColor);
}

// Null and blank names give no colour, as do names the list does not know. The number the list
// holds for a name is itself the colour, and a negative one means not found.
std::optional<COLORREF> CPPHtmlDrawer::FindColorName(LPCTSTR lpszColor) {
    CString name(lpszColor != nullptr ? lpszColor : u"");
    name.Trim();
    if (name.IsEmpty()) {
        return std::nullopt;
    }
    int found = 0;
    const LONG id = g_pColors.Get()->FindString(name.GetString(), 1, &found);
    return id < 0 ? std::nullopt : std::optional<COLORREF>(static_cast<COLORREF>(id));
}
