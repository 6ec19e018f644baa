// The translation dictionary of the application object.

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/config/xCfgBase2.h"

#include "pelmarlib/core/Escaping.h"
#include "platform/base/res/StringTable.h"
#include "platform/base/string/CodePage.h"
#include "platform/base/sys/LastError.h"

#include <algorithm>

namespace {

using DictionaryLock = std::lock_guard<std::recursive_mutex>;

// The shown form of an untranslated text: the part before its first "~".
CString WithoutContext(const CString& text) {
    // For "Open~menu" the tilde is at index 4, so the result is "Open"; a text that starts with
    // "~" becomes empty.
    const int tilde = text.Find(u'~');
    return tilde >= 0 ? text.Left(tilde) : text;
}

// A translation is the program's own text when it is what the dictionary makes of the source by
// itself; anything else came from a translation file or a configuration.
bool IsOwnText(const CString& translation, const CString& source) {
    // The callers leave an own text unescaped, so the comparison has to stay exact. "Open~menu"
    // stored as "Open" passes the second test, and a text without "~" passes the first.
    return translation == source || translation == WithoutContext(source);
}

// The user's default language (the language of the user's messages until the platform has the
// user's locale settings).
UINT UserDefaultLangID() {
    return platform::GetDefaultMessageLanguage();
}

} // namespace

// Hands out the address of the stored value instead of a copy, so the pointer is good only while
// the entry stays in the map. The callers here hold the dictionary lock around the lookup.
const CString* CPelmarApp::CDictionary::PLookup(LPCTSTR key) const {
    UINT nBucket = 0;
    UINT nHash = 0;
    const CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
    return pAssoc ? &pAssoc->value : nullptr;
}

// Expects the caller to hold the dictionary lock, as it takes none itself. The key keeps its
// context part and only the value is cut, so "Open~menu" and "Open~door" stay separate entries
// that both show "Open".
const CString& CPelmarApp::AddEntry(LPCWSTR pszText) {
    CString& value = m_dictionary[pszText];
    value = WithoutContext(CString(pszText));
    return value;
}

// The result points into the dictionary entry and not to a copy, so a caller that keeps it past a
// change of that entry must copy it first. Null gives an empty text, and an empty text comes back
// as it is without becoming an entry.
LPCWSTR CPelmarApp::TranslateString(LPCWSTR pszText, LPCWSTR pszKey, BOOL bAdd) {
    (void)pszKey;
    if (pszText == nullptr)
        return u"";
    if (*pszText == 0)
        return pszText;
    DictionaryLock hold(m_dictionaryLock);
    if (const CString* pValue = m_dictionary.PLookup(pszText))
        return pValue->GetString();
    // Without bAdd an unknown text comes back as the caller's own pointer, with its "~" part still
    // in it and the dictionary unchanged.
    if (!bAdd)
        return pszText;
    return AddEntry(pszText).GetString();
}

LPCWSTR CPelmarApp::TranslateString(LPCSTR pszText, LPCWSTR pszKey) {
    if (pszText == nullptr || *pszText == 0)
        return u"";
    const CString text(DecodeCodePage(CP_THREAD_ACP, pszText));
    // Added, so the result is the dictionary's and outlives the converted text.
    return TranslateString(text.GetString(), pszKey, TRUE);
}

// Gives HTML: a translation that differs from the program's own text is escaped first, then the
// bracket markers become tags. The own text is not escaped, so it may carry HTML itself.
CxString CPelmarApp::TranslateStringEx(LPCWSTR pszText, LPCWSTR pszKey) {
    const CString source(pszText);
    const CString translation(TranslateString(pszText, pszKey, TRUE));
    CxString result(IsOwnText(translation, source) ? translation : SafeTranslationHTML(translation));
    // The markers must be replaced after the escaping, or the tags made here would be escaped with
    // the rest.
    result.Replace(u"[bold]", u"<b>");
    result.Replace(u"[/bold]", u"</b>");
    result.Replace(u"[underline]", u"<u>");
    result.Replace(u"[/underline]", u"</u>");
    result.Replace(u"[red]", u"<font color=red>");
    result.Replace(u"[/red]", u"</font>");
    result.Replace(u"[blue]", u"<font color=blue>");
    result.Replace(u"[/blue]", u"</font>");
    return result;
}

// Looks for the text first and for the key second. A hit by key is also stored under the text, so
// the next call finds it at once. When both miss, the key itself is returned and nothing is added.
LPCWSTR CPelmarApp::TranslateStringKey(LPCWSTR pszText, LPCWSTR pszKey) {
    if (pszText == nullptr)
        pszText = u"";
    DictionaryLock hold(m_dictionaryLock);
    if (const CString* pValue = m_dictionary.PLookup(pszText))
        return pValue->GetString();
    if (pszKey != nullptr) {
        if (const CString* pKeyValue = m_dictionary.PLookup(pszKey)) {
            // Copied before the insertion below, so the assignment does not read through a pointer
            // into a map that is being changed.
            const CString translation(*pKeyValue);
            CString& value = m_dictionary[pszText];
            value = translation;
            return value.GetString();
        }
    }
    return pszKey ? pszKey : u"";
}

// Adds the entry or overwrites the one already there; a null text is ignored.
void CPelmarApp::MapString(LPCWSTR pszText, LPCWSTR pszTranslation) {
    if (pszText == nullptr)
        return;
    DictionaryLock hold(m_dictionaryLock);
    m_dictionary[pszText] = CString(pszTranslation);
}

void CPelmarApp::GetDictionary(CMapStringToString* pMap) {
    // Copying the dictionary onto itself would empty it at RemoveAll before the loop could read
    // it.
    if (pMap == nullptr || pMap == &m_dictionary)
        return;
    DictionaryLock hold(m_dictionaryLock);
    // The hash table may be resized only while the map is empty, so the removal comes first. One
    // bucket per entry, and at least 17, keeps the chains short.
    pMap->RemoveAll();
    pMap->InitHashTable(std::max<UINT>(17, static_cast<UINT>(m_dictionary.GetCount())));
    CString key;
    CString value;
    for (POSITION pos = m_dictionary.GetStartPosition(); pos != nullptr;) {
        m_dictionary.GetNextAssoc(pos, key, value);
        pMap->SetAt(key, value);
    }
}

CMapStringToString* CPelmarApp::GetDictionary() {
    return &m_dictionary;
}

// Replaces the whole dictionary, cutting each value at its "~" while the keys stay whole. A null
// map leaves the dictionary empty.
void CPelmarApp::SetDictionary(const CMapStringToString* pMap) {
    DictionaryLock hold(m_dictionaryLock);
    CString key;
    CString value;
    if (pMap == &m_dictionary) {
        // Handed its own map: only the cut applies (emptying first would lose every entry).
        for (POSITION pos = m_dictionary.GetStartPosition(); pos != nullptr;) {
            m_dictionary.GetNextAssoc(pos, key, value);
            // Setting a key that already exists changes just its value, so the running iteration
            // stays valid.
            if (value.Find(u'~') >= 0)
                m_dictionary.SetAt(key, WithoutContext(value));
        }
        return;
    }
    m_dictionary.RemoveAll();
    const UINT nCount = pMap ? static_cast<UINT>(pMap->GetCount()) : 0;
    // The table is sized before the refill to avoid long chains: 500 entries still get 10663
    // buckets, while 20000 entries get 20000.
    m_dictionary.InitHashTable(std::max<UINT>(10663, nCount));
    if (pMap == nullptr)
        return;
    for (POSITION pos = pMap->GetStartPosition(); pos != nullptr;) {
        pMap->GetNextAssoc(pos, key, value);
        m_dictionary.SetAt(key, WithoutContext(value));
    }
}

void CPelmarApp::ClearDictionary() {
    DictionaryLock hold(m_dictionaryLock);
    m_dictionary.RemoveAll();
}

// Translates the parts between backquotes and copies the rest unchanged. "<a>`Open`</a>" is split
// into "<a>", "Open" and "</a>", and only the middle piece goes through the dictionary. The
// backquotes themselves are dropped.
CString CPelmarApp::PreTranslateXML(LPCWSTR pszText) {
    const CString text(pszText);
    CString result;
    bool marked = false;
    int start = 0;
    while (true) {
        const int quote = text.Find(u'`', start);
        const CString piece = quote >= 0 ? text.Mid(start, quote - start) : text.Mid(start);
        if (!marked) {
            result += piece;
        } else {
            const CString translation(
                TranslateString(piece.GetString(), u"CPelmarApp::PreTranslateXML", TRUE));
            // Outside translations must not add markup of their own to the document.
            result += IsOwnText(translation, piece) ? translation : SafeXML(translation);
        }
        if (quote < 0)
            break;
        // Each backquote switches between copying and translating, so after an unpaired one the
        // rest of the text is translated.
        marked = !marked;
        start = quote + 1;
    }
    return result;
}

CString CPelmarApp::LoadStringW(UINT nID) {
    return CString(platform::FindStringResource(nullptr, nID));
}

CString CPelmarApp::LoadStringAndTranslate(UINT nID) {
    const CString text = LoadStringW(nID);
    // The loaded text is a local, so the translation is returned as a copy of its own.
    return CString(TranslateString(text.GetString(), u"", TRUE));
}

UINT CPelmarApp::GetLangID() {
    // The value -1 marks a language that has not been read yet; later calls answer from the member
    // without reading the registry.
    if (m_nLangID == static_cast<UINT>(-1))
        m_nLangID =
            RegistryGetProfileInt(u"Interface", u"DefaultLanguage", static_cast<int>(UserDefaultLangID()));
    return m_nLangID;
}

// The list is emptied first, then filled from the open configuration, or from a temporary language
// cache when there is none.
void CPelmarApp::GetLangList(CxArray<int>& ids) {
    ids.RemoveAll();
    if (xCfgBase2* pConfig = GetConfig())
        pConfig->GetLanguageIDs(ids);
    else
        CLangCache().GetLangList(ids);
}

void CPelmarApp::SetLangID(UINT nID) {
    // Forgets the cached value, so the next GetLangID reads the setting back from the registry.
    m_nLangID = static_cast<UINT>(-1);
    RegistryWriteProfileInt(u"Interface", u"DefaultLanguage", static_cast<int>(nID));
}
