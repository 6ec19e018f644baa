/*
 * Learns words typed into edit controls and suggests them back by prefix, keeping each set of
 * words in a compound file. Learning runs from SaveAutoCompleteString through
 * OnAddAutoCompleteWord into a map keyed by MakeKey, where Trim holds the number down. A text
 * change arrives at OnEditBoxChange, which gathers the matches with a running checksum and leaves
 * it to Offer to fill the control. Loading replays the stored words through the learning path and
 * saving writes only the map's keys, so use counts last no longer than the object. The loader
 * remembers names, and SaveAll goes through those given to Load before.
 */
#include "pelmarlib/config/CAutoCompleteManager.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteControl.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "pelmarlib/core/CSSFile.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/storage/COleStreamFile.h"

#include <algorithm>
#include <vector>

namespace {

// DicInfo holds the format number, the name and the version; DicData holds the compressed words.
// InternalLoad and SaveDictionary share these names, so changing one makes existing files
// unreadable.
constexpr LPCWSTR kInfoStream = u"DicInfo";
constexpr LPCWSTR kDataStream = u"DicData";
// Stands first in DicInfo so that a reader can test it before decoding the rest. It is written and
// read as a LONG; a file with another value is refused.
constexpr LONG kFormatVersion = 1;
constexpr LPCWSTR kLoadKey = u"CInMemoryAutoCompleteManager::InternalLoad";

CString Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// Without the application object the error is dropped. Callers pass GetLastError() as an argument,
// so the code is taken before the translation can overwrite it.
void Report(LPCWSTR pszText, LPCWSTR pszKey, DWORD dwError) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(Translate(pszText, pszKey), dwError);
}

// Without the option groups (before the start-up pass) the defaults hold: both on.
bool PopupEnabled() {
    return cfgAutoCompleteParam == nullptr || cfgAutoCompleteParam->EnablePopupMenu.Get() != 0;
}

bool IgnoreCase() {
    return cfgAutoCompleteParam == nullptr || cfgAutoCompleteParam->IgnoreCase.Get() != 0;
}

CString Lowered(LPCWSTR pszText) {
    CString s(pszText != nullptr ? pszText : u"");
    for (int i = 0; i < s.GetLength(); ++i)
        s.SetAt(i, towlower(s[i]));
    return s;
}

// A dictionary name is a file name inside the data folder, never a way out of it.
bool IsPlainName(LPCWSTR pszName) {
    if (pszName == nullptr || *pszName == 0)
        return false;
    const CString name(pszName);
    if (name == u"." || name == u"..")
        return false;
    // A separator would lead into another folder and a colon to a drive or an alternate stream:
    // "a/b" gives index 1 and is refused, "cities" gives -1 and passes.
    return name.FindOneOf(u"\\/:") < 0;
}

// A match waiting to be shown: nCount only orders the list, sWord is the text the control gets.
struct Candidate {
    int nCount;
    CString sWord;
};

// Hands the candidates, most used first, to the control unless it shows this set already.
void Offer(CAutoCompleteControl* pControl, CPoint pt, UINT nCheck, std::vector<Candidate>& candidates,
           int nMaxShown, bool bCapitalize) {
    // The control compares the checksum and answers whether it wants the words; ACCAddDone ends
    // the exchange in both cases.
    if (pControl->ACCAddBegin(pt, nCheck)) {
        // Stable, so equal counts keep the order of gathering: counts 2, 5, 2 become 5, the first
        // 2, the second 2.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.nCount > b.nCount; });
        int nShown = 0;
        for (const Candidate& c : candidates) {
            // The counter is compared before it grows: with nMaxShown 10 the values 0 to 9 let a
            // word through and 10 ends the loop. Zero or less shows nothing.
            if (nShown++ >= nMaxShown)
                break;
            CxString word(c.sWord);
            if (bCapitalize)
                word.UCFirst();
            pControl->ACCAddWord(word);
        }
    }
    pControl->ACCAddDone();
}

} // namespace

// ---- CAutoCompleteManager

IMPLEMENT_DYNAMIC(CAutoCompleteManager, CAboutSelfReg)

void CAutoCompleteManager::Init(int bFirstPass) {
    (void)bFirstPass;
}

BOOL CAutoCompleteManager::SelfRegExec(LONG nParam) {
    (void)nParam;
    return TRUE;
}

CString CAutoCompleteManager::GetAboutString() {
    CString text;
    text.Format(
        Translate(u"Словарь автозаполнения \"%s\", версия %s", u"CAutoCompleteManager::GetAboutString"),
        m_sDescription.GetString(), m_sVersion.GetString());
    return text;
}

BOOL CAutoCompleteManager::ACCManagerCompleteWord(CAutoCompleteControl* pControl, LPCWSTR pszWord) {
    (void)pControl;
    (void)pszWord;
    return FALSE;
}

BOOL CAutoCompleteManager::SaveAutoCompleteString(LPCWSTR pszText, LPCWSTR pszDelimiters) {
    const CString text(pszText != nullptr ? pszText : u"");
    const CString delimiters(pszDelimiters != nullptr ? pszDelimiters : u"");
    int nStart = 0;
    // Runs one step past the last character, so the end of the text closes a token like a
    // delimiter does. "ab,cde" cut at a comma: at i = 2 the token has length 2 and is dropped,
    // nStart becomes 3, and at i = 6 "cde" with length 3 is learned.
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i < text.GetLength() && delimiters.Find(text[i]) < 0)
            continue;
        if (i - nStart > 2)
            OnAddAutoCompleteWord(text.Mid(nStart, i - nStart));
        nStart = i + 1;
    }
    return OnApplyAutoCompleteAdd();
}

// ---- CInMemoryAutoCompleteManager

IMPLEMENT_DYNCREATE(CInMemoryAutoCompleteManager, CAutoCompleteManager)

CInMemoryAutoCompleteManager::CInMemoryAutoCompleteManager() : CInMemoryAutoCompleteManager(1000) {}

// The default constructor, which run-time class creation needs, comes here with a maximum of 1000
// words.
CInMemoryAutoCompleteManager::CInMemoryAutoCompleteManager(int nMaxWords) : m_nMaxWords(nMaxWords) {
    m_words.EnableFastIndexes(128);
}

int CInMemoryAutoCompleteManager::GetWordsCount() const {
    return m_words.GetCount();
}

// Storing and searching must both build their keys here, or a lookup misses its entry while case
// is ignored.
CString CInMemoryAutoCompleteManager::MakeKey(LPCWSTR pszWord) {
    return IgnoreCase() ? Lowered(pszWord) : CString(pszWord != nullptr ? pszWord : u"");
}

// An unknown word is entered with count 0 and then counted like a known one, so its first use
// gives 1. With case ignored, "moscow" followed by "Moscow" is one entry with count 2, shown as
// "Moscow".
void CInMemoryAutoCompleteManager::OnAddAutoCompleteWord(LPCWSTR pszWord) {
    const CString key = MakeKey(pszWord);
    Words::ELSTR* pEntry = m_words.FindStruct(key, 0);
    if (pEntry == nullptr) {
        pEntry = m_words.AddElement(key, 0);
        if (pEntry == nullptr)
            return;
        pEntry->value.nCount = 0;
    }
    pEntry->value.sWord = pszWord;
    ++pEntry->value.nCount;
    // Must come last, because Trim may remove the entry pEntry points to: in a full map a new word
    // with count 1 goes at once when the others were used more often.
    Trim();
}

void CInMemoryAutoCompleteManager::Trim() {
    // A negative maximum works as 0, and a count above it means GetFirst has an entry to return.
    // The strict comparison below picks the earliest of equals: counts 3, 1, 1 with a maximum of 2
    // lose the second entry.
    while (m_words.GetCount() > std::max(m_nMaxWords, 0)) {
        Words::ELSTR* pLeast = m_words.GetFirst();
        for (Words::ELSTR* p = pLeast; p != nullptr; p = m_words.GetNext(p))
            if (p->value.nCount < pLeast->value.nCount)
                pLeast = p;
        m_words.RemoveElement(pLeast);
    }
}

// OnAddAutoCompleteWord stores at once, so no batch is left to finish here.
BOOL CInMemoryAutoCompleteManager::OnApplyAutoCompleteAdd() {
    return TRUE;
}

BOOL CInMemoryAutoCompleteManager::OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText,
                                                   CPoint pt) {
    if (!PopupEnabled() || pControl == nullptr)
        return FALSE;
    const CString text(pszText != nullptr ? pszText : u"");
    const CString key = MakeKey(text);
    std::vector<Candidate> candidates;
    UINT nCheck = 0xFFFFFFFFu;
    // Relies on the map's key order: the walk starts at the typed key or the next one after it,
    // and the first key without the prefix ends it. For "ca" the keys "cab" and "cat" are taken
    // and "cob" stops the loop. An empty text compares zero characters and so matches each key.
    for (Words::ELSTR* p = m_words.FindStruct(key, 1); p != nullptr; p = m_words.GetNext(p)) {
        if (_wcsnicmp(p->key.GetString(), text.GetString(), static_cast<size_t>(text.GetLength())) != 0)
            break;
        candidates.push_back({p->value.nCount, p->value.sWord});
        // Seeded with the running value, so the result depends on the keys and their order. Use
        // counts are not part of it: a set in which only counts changed gives the same checksum.
        nCheck += CalcCrc(p->key.GetString(), nCheck);
    }
    Offer(pControl, pt, nCheck, candidates, m_nMaxShown, (m_dwFlags & flCapitalize) != 0);
    return TRUE;
}

// Returns the number from before trimming: with 1200 words held, a maximum of 1000 returns 1200
// and leaves 1000.
int CInMemoryAutoCompleteManager::SetMaxWordsCount(int nCount) {
    const int nBefore = m_words.GetCount();
    m_nMaxWords = nCount;
    Trim();
    return nBefore;
}

BOOL CInMemoryAutoCompleteManager::OnCloseAutoCompleControl(CAutoCompleteControl* pControl) {
    (void)pControl;
    return TRUE;
}

// Format turns %% into a plain percent sign, which leaves the folder macro for ReplaceFolderNames
// to expand. The file need not exist.
CString CInMemoryAutoCompleteManager::GetDictionaryFile(LPCWSTR pszName) {
    CString path;
    path.Format(u"%%AppData%%\\data\\%s.dic", pszName != nullptr ? pszName : u"");
    return ReplaceFolderNames(path);
}

// The user's copy hides the program's, so once a dictionary was saved the one beside the program
// is no longer read.
CString CInMemoryAutoCompleteManager::FindDictionaryFile(LPCWSTR pszName) {
    const CString user = GetDictionaryFile(pszName);
    if (isFile(user))
        return user;
    CString path;
    path.Format(u"%%ModulePath%%\\data\\%s.dic", pszName != nullptr ? pszName : u"");
    path = ReplaceFolderNames(path);
    return isFile(path) ? path : CString();
}

// The name goes into the path unchanged and is therefore checked first. A dictionary without a
// file gives FALSE and no error message.
BOOL CInMemoryAutoCompleteManager::LoadDictionary(LPCWSTR pszName) {
    if (!IsPlainName(pszName))
        return FALSE;
    const CString path = FindDictionaryFile(pszName);
    if (path.IsEmpty())
        return FALSE;
    return InternalLoad(path);
}

// Adds to the words already held; the map is not cleared first.
BOOL CInMemoryAutoCompleteManager::InternalLoad(LPCWSTR pszPath) {
    CSSFile file;
    if (!file.OpenSSFile(pszPath, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
        Report(u"Ошибка открытия файла словаря", kLoadKey, GetLastError());
        return FALSE;
    }
    {
        COleStreamFile info;
        if (!file.OpenStream(kInfoStream, info, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
            Report(u"Ошибка чтения информации в словаре", kLoadKey, GetLastError());
            return FALSE;
        }
        LONG nFormat = 0;
        CString name;
        CString version;
        try {
            CArchive ar(&info, CArchive::load);
            ar >> nFormat;
            // The name is read only because the version lies behind it in the stream.
            if (nFormat == kFormatVersion)
                ar >> name >> version;
            ar.Close();
        } catch (CException* e) {
            e->Delete();
            // A header cut off after its number would otherwise pass the test below with half-read
            // texts.
            nFormat = 0;
        }
        if (nFormat != kFormatVersion) {
            Report(u"Версия файла не поддерживается или файл испорчен", kLoadKey, 0);
            return FALSE;
        }
        m_sVersion = version;
    }

    COleStreamFile data;
    if (!file.OpenStream(kDataStream, data, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return FALSE;
    // The words are learned only once the whole list was read, so a damaged file adds nothing.
    std::vector<CString> words;
    try {
        COleCompressedStreamFile packed;
        // The stream changes owner, from data to packed, so the archive reads through the
        // decompressing layer.
        packed.Attach(data.Detach());
        CArchive ar(&packed, CArchive::load);
        for (;;) {
            CString word;
            ar >> word;
            // SaveDictionary ends the list with an empty string. If it is missing, the archive
            // reads past the end and throws, which rejects the file.
            if (word.IsEmpty())
                break;
            words.push_back(word);
        }
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        Report(u"Версия файла не поддерживается или файл испорчен", kLoadKey, 0);
        return FALSE;
    }
    // Replaying through the learning path applies the length rule and the maximum, and gives each
    // stored word one more use.
    for (const CString& word : words)
        SaveAutoCompleteString(word, u"");
    return TRUE;
}

BOOL CInMemoryAutoCompleteManager::SaveDictionary(LPCWSTR pszName) {
    if (!IsPlainName(pszName))
        return FALSE;
    const CString path = GetDictionaryFile(pszName);
    CreatePath(GetFolderPath(path));
    // Written beside the file and put in its place only when complete: a failed save leaves the
    // previous version where loading finds it, and a good one leaves no second copy.
    const CString temp = path + u".tmp";
    DeleteFile(temp);

    CSSFile file;
    if (!file.CreateSSFile(temp, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE)) {
        Report(u"Ошибка создания файла словаря", u"CInMemoryAutoCompleteManager::SaveDictionary",
               GetLastError());
        return FALSE;
    }
    // Set only after the archives and the packed stream have closed without an exception, since
    // closing flushes the last buffered bytes and can still fail.
    bool bWritten = false;
    DWORD dwError = 0;
    try {
        COleStreamFile info;
        COleStreamFile data;
        if (file.CreateStream(kInfoStream, info, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE)) {
            CArchive ar(&info, CArchive::store);
            // InternalLoad reads these in the same order.
            ar << kFormatVersion << CString(pszName) << m_sVersion;
            ar.Close();
            info.Close();
            if (file.CreateStream(kDataStream, data, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE)) {
                COleCompressedStreamFile packed;
                packed.Attach(data.Detach());
                CArchive words(&packed, CArchive::store);
                // The keys are stored, not the shown forms: with case ignored a reloaded word
                // comes back in lower case.
                for (Words::ELSTR* p = m_words.GetFirst(); p != nullptr; p = m_words.GetNext(p))
                    words << p->key;
                words << CString();
                words.Close();
                packed.Close();
                bWritten = true;
            }
        }
        if (!bWritten)
            dwError = GetLastError();
    } catch (CException* e) {
        dwError = GetLastError();
        e->Delete();
    }
    // The compound file is open for exclusive use and has to be closed before it can be renamed or
    // deleted.
    file.Close();
    if (bWritten && !MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING)) {
        bWritten = false;
        dwError = GetLastError();
    }
    if (!bWritten) {
        DeleteFile(temp);
        Report(u"Ошибка создания файла словаря", u"CInMemoryAutoCompleteManager::SaveDictionary", dwError);
        return FALSE;
    }
    return TRUE;
}

BOOL CInMemoryAutoCompleteManager::LoadToString(CString& sOut) {
    sOut.Empty();
    for (Words::ELSTR* p = m_words.GetFirst(); p != nullptr; p = m_words.GetNext(p))
        sOut += p->key + u"\r\n";
    return TRUE;
}

// ---- CEnumAutoComplete

IMPLEMENT_DYNCREATE(CEnumAutoComplete, CInMemoryAutoCompleteManager)

BOOL CEnumAutoComplete::OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) {
    if (!PopupEnabled() || pControl == nullptr)
        return FALSE;
    const CString text = Lowered(pszText);
    std::vector<Candidate> candidates;
    UINT nCheck = 0xFFFFFFFFu;
    if (m_pEnum != nullptr) {
        POSITION pos = m_pEnum->InitScan();
        while (m_pEnum->ScanNext(pos)) {
            const CString& title = m_pEnum->Current(pos)->value.Title;
            // The enumeration is not ordered by title, so a mismatch skips one item instead of
            // ending the scan.
            if (_wcsnicmp(title.GetString(), text.GetString(), static_cast<size_t>(text.GetLength())) != 0)
                continue;
            // An equal count for each title makes the sort in Offer keep the enumeration's order.
            candidates.push_back({1, title});
            nCheck += CalcCrc(title.GetString(), nCheck);
        }
    }
    Offer(pControl, pt, nCheck, candidates, m_nMaxShown, false);
    return TRUE;
}

// Overridden because the inherited version would store words in a map the suggestions here do not
// use.
BOOL CEnumAutoComplete::SaveAutoCompleteString(LPCWSTR pszText, LPCWSTR pszDelimiters) {
    (void)pszText;
    (void)pszDelimiters;
    return TRUE;
}

BOOL CEnumAutoComplete::LoadDictionary(LPCWSTR pszName) {
    (void)pszName;
    return TRUE;
}

BOOL CEnumAutoComplete::SaveDictionary(LPCWSTR pszName) {
    (void)pszName;
    return TRUE;
}

BOOL CEnumAutoComplete::OnCloseAutoCompleControl(CAutoCompleteControl* pControl) {
    (void)pControl;
    return TRUE;
}

// ---- CInMemoryAutoCompleteManagerLoader

void CInMemoryAutoCompleteManagerLoader::Load(LPCWSTR pszName, LPCWSTR pszDescription, DWORD dwFlags) {
    const CString name(pszName != nullptr ? pszName : u"");
    for (INT_PTR i = 0; i < m_names.GetSize(); ++i)
        if (m_names[i] == name)
            return;
    // Remembered before the dictionary is created, so a name whose creation fails is not tried
    // again.
    m_names.Add(name);
    if (g_pThisAPP == nullptr)
        return;
    CAutoCompleteManager* pManager =
        g_pThisAPP->AllocateACC(name, RUNTIME_CLASS(CInMemoryAutoCompleteManager), pszDescription);
    if (pManager == nullptr)
        return;
    // The result is ignored: without a readable file the dictionary starts empty and fills by
    // learning.
    pManager->LoadDictionary(name);
    if (auto* pInMemory = dynamic_cast<CInMemoryAutoCompleteManager*>(pManager))
        pInMemory->SetFlags(dwFlags);
}

void CInMemoryAutoCompleteManagerLoader::LoadFromEnum(CEnum* pEnum) {
    if (pEnum == nullptr)
        return;
    POSITION pos = pEnum->InitScan();
    while (pEnum->ScanNext(pos)) {
        const auto* pItem = pEnum->Current(pos);
        // The upper bits keep ids distinct without reaching the flags: id 0x20001 gives 0x0001,
        // which is flCapitalize.
        Load(pItem->value.Desc, pItem->value.Title, static_cast<DWORD>(pItem->key) & 0xFFFFu);
    }
}

void CInMemoryAutoCompleteManagerLoader::SaveAll() {
    if (g_pThisAPP == nullptr)
        return;
    for (INT_PTR i = 0; i < m_names.GetSize(); ++i) {
        const CString name = m_names[i];
        if (CAutoCompleteManager* pManager = g_pThisAPP->AllocateACC(name, nullptr, nullptr))
            pManager->SaveDictionary(name);
    }
}
