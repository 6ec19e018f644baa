/*
 * Lets objects save and reload small values under a path that mirrors the window hierarchy.
 * GetStateName builds the path from the parent's path and the object's own name, and the
 * SaveBaseState and LoadBaseState overloads turn it into a section and an entry. SaveInt,
 * SaveText, LoadInt and LoadText then choose between session memory and the profile by
 * m_bInMemory. The remaining classes add registration with the application by id and a stored last
 * error text.
 */
#include "pelmarlib/core/CBaseClass.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/WideNumber.h"

namespace {

IStateWindowTree* g_pStateWindowTree = nullptr;

// No backslash is added when either side is empty, so a top-level "List" stays "List", while
// "Main" and "List" give "Main\List".
CString JoinPath(const CString& sFirst, LPCWSTR pszSecond) {
    CString s(sFirst);
    if (!s.IsEmpty() && pszSecond != nullptr && *pszSecond != 0)
        s += u'\\';
    s += pszSecond;
    return s;
}

// The in-memory key always has the backslash, also after an empty section (\List).
CString MemoryKey(const CString& sSection, LPCWSTR pszEntry) {
    CString s(sSection);
    s += u'\\';
    s += pszEntry;
    return s;
}

} // namespace

// Returns the previous tree so that a caller can put it back later.
IStateWindowTree* SetStateWindowTree(IStateWindowTree* pTree) {
    IStateWindowTree* pOld = g_pStateWindowTree;
    g_pStateWindowTree = pTree;
    return pOld;
}

CBaseClass::~CBaseClass() = default;

// The result is untyped, so overrides cast to the requested base first, and the caller must cast
// back to exactly that type.
void* CBaseClass::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    return nID == idBaseClass ? this : nullptr;
}

int CBaseClass::RestoreState() {
    return 0;
}

int CBaseClass::StoreState() {
    return 0;
}

CString CBaseClass::GetObjectName() {
    if (g_pThisAPP == nullptr)
        return CString(u"Без имени");
    return CString(g_pThisAPP->TranslateString(u"Без имени", u"CBaseClass::GetObjectName", TRUE));
}

void CBaseClass::SetStateVariableName(LPCWSTR pszName, int bInMemory) {
    m_sStateVariableName = pszName;
    m_sParentPath.Empty();
    m_bInMemory = bInMemory;
}

CString CBaseClass::GetStateName(int bParentOnly) {
    // A non-empty path is cached, so a later change of parent goes unnoticed until the name is set
    // again. An empty one is looked up on every call, which lets an object be asked before it has
    // a parent.
    if (m_sParentPath.IsEmpty() && g_pStateWindowTree != nullptr) {
        IStateWindowTree* pTree = g_pStateWindowTree;
        CBaseClass* pCoParent = nullptr;
        if (void* pCoWnd = GetBaseClass(idCoWnd, nullptr))
            pCoParent = pTree->GetCoParent(pCoWnd);
        if (pCoParent != nullptr) {
            m_sParentPath = pCoParent->GetStateName(0);
        } else if (void* pWnd = GetBaseClass(idOwnWindow, nullptr)) {
            // Ancestors without an object of their own are skipped; the nearest one that has one
            // supplies its full path, built by the same recursion.
            for (void* p = pTree->GetParentWindow(pWnd); p != nullptr; p = pTree->GetParentWindow(p)) {
                if (CBaseClass* pCo = pTree->GetWindowCoWnd(p)) {
                    m_sParentPath = pCo->GetStateName(0);
                    break;
                }
            }
        }
    }
    if (bParentOnly)
        return m_sParentPath;
    return JoinPath(m_sParentPath, m_sStateVariableName.GetString());
}

CString CBaseClass::GetBaseName() {
    CString s = GetStateName(0);
    s += m_sStateVariableName;
    s.Replace(u'\\', u'_');
    return s;
}

int CBaseClass::SaveInt(const CString& sSection, LPCWSTR pszEntry, int nValue) {
    if (CPelmarApp* pApp = g_pThisAPP) {
        if (m_bInMemory)
            pApp->SesSaveState(MemoryKey(sSection, pszEntry), nValue);
        else
            pApp->WriteProfileInt(sSection, pszEntry, nValue);
    }
    return nValue;
}

LPCWSTR CBaseClass::SaveText(const CString& sSection, LPCWSTR pszEntry, LPCWSTR pszValue) {
    if (CPelmarApp* pApp = g_pThisAPP) {
        if (m_bInMemory)
            pApp->SesSaveState(MemoryKey(sSection, pszEntry), pszValue);
        else
            pApp->WriteProfileString(sSection, pszEntry, pszValue);
    }
    return pszValue;
}

int CBaseClass::LoadInt(const CString& sSection, LPCWSTR pszEntry, int nDefault) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return nDefault;
    if (!m_bInMemory)
        return static_cast<int>(pApp->GetProfileInt(sSection, pszEntry, nDefault));
    CString sValue;
    if (!pApp->SesLookupState(MemoryKey(sSection, pszEntry), sValue))
        return nDefault;
    // Session values are read back as text, so an entry that is not a number gives 0; the default
    // covers only a missing entry.
    return static_cast<int>(_wtol(sValue.GetString()));
}

CString CBaseClass::LoadText(const CString& sSection, LPCWSTR pszEntry, LPCWSTR pszDefault) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return CString(pszDefault);
    if (!m_bInMemory)
        return pApp->GetProfileString(sSection, pszEntry, pszDefault);
    return pApp->SesLoadState(MemoryKey(sSection, pszEntry), pszDefault);
}

// With an entry name the object's full path is the section: for "List" under "Main", entry "Width"
// goes to section "Main\List".
int CBaseClass::SaveBaseState(LPCWSTR pszEntry, int nValue) {
    return SaveInt(GetStateName(0), pszEntry, nValue);
}

LPCWSTR CBaseClass::SaveBaseState(LPCWSTR pszEntry, LPCWSTR pszValue) {
    return SaveText(GetStateName(0), pszEntry, pszValue);
}

int CBaseClass::LoadBaseState(LPCWSTR pszEntry, int nDefault) {
    return LoadInt(GetStateName(0), pszEntry, nDefault);
}

CString CBaseClass::LoadBaseState(LPCWSTR pszEntry, LPCWSTR pszDefault) {
    return LoadText(GetStateName(0), pszEntry, pszDefault);
}

// Without an entry name the object's own name is the entry: "List" in section "Main". A value has
// to be loaded through the matching form.
int CBaseClass::SaveBaseState(int nValue) {
    return SaveInt(GetStateName(1), m_sStateVariableName.GetString(), nValue);
}

LPCWSTR CBaseClass::SaveBaseState(LPCWSTR pszValue) {
    return SaveText(GetStateName(1), m_sStateVariableName.GetString(), pszValue);
}

int CBaseClass::LoadBaseState(int nDefault) {
    return LoadInt(GetStateName(1), m_sStateVariableName.GetString(), nDefault);
}

CString CBaseClass::LoadBaseState(LPCWSTR pszDefault) {
    return LoadText(GetStateName(1), m_sStateVariableName.GetString(), pszDefault);
}

// ---- CRemovebleParent

CRemovebleParent::CRemovebleParent(int bWithId) {
    // The destructor compares this same CBaseClass pointer with the registered one; the address of
    // the whole object could differ from it.
    if (CPelmarApp* pApp = g_pThisAPP)
        m_nObjectID = pApp->RegisterObject(static_cast<CBaseClass*>(this), u"CBaseClass", bWithId);
}

// A copy takes the id but is not registered itself.
CRemovebleParent::CRemovebleParent(const CRemovebleParent& src)
    : CBaseClass(src), m_nObjectID(src.m_nObjectID) {}

CRemovebleParent& CRemovebleParent::operator=(const CRemovebleParent& src) {
    CBaseClass::operator=(src);
    m_nObjectID = src.m_nObjectID;
    return *this;
}

CRemovebleParent::~CRemovebleParent() {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return;
    CBaseClass* pSelf = this;
    // A copy shares the id; only the object the id names gives it back.
    const LONG nID = (m_nObjectID != -1 && pApp->FindObject(m_nObjectID) == pSelf) ? m_nObjectID : -1;
    pApp->UnregisterObject(pSelf, u"CBaseClass", nID);
}

void* CRemovebleParent::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idRemovebleParent)
        return this;
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    (void)pszName;
    return nullptr;
}

// ---- CxStateInString

void* CxStateInString::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idStateInString)
        return this;
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    (void)pszName;
    return nullptr;
}

// The fixed result lets a caller store the text and return in one statement, as the method below
// does.
DX_RESULT CxStateInString::SISSetLastError(LPCWSTR pszText) {
    m_sLastError = pszText;
    return 4;
}

DX_RESULT CxStateInString::SISSetLastErrorRequiredField() {
    LPCWSTR pszText = u"Это поле обязательное для заполнения";
    if (g_pThisAPP != nullptr)
        pszText = g_pThisAPP->TranslateString(pszText, u"msgRequireField", TRUE);
    return SISSetLastError(pszText);
}
