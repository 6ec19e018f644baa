/*
 * Gives field reads and writes other places to live than the keeper stack: the application's
 * profile, a map in memory, a local .cfg file or a set of variables. CDXFormState and CxConfig
 * pass a value on as soon as it is set, while CDXRecordCFG gathers values in m_values until
 * ApplyDXRecordAction writes them out. Double setters, and the long setters outside CDXFormState,
 * convert to text and end in the class's text setter. CDXFormState and CDXFormInStringString are
 * form and record in one object and register themselves as their own record.
 */
#include "pelmarlib/forms/DXRecordStores.h"

#include <cwchar>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/file/CFile.h"
#include "platform/base/sys/Clock.h"

namespace {

// Bounds the wait for a file that someone else holds: ten tries with a pause of 10 after each
// failure, so about 100 ms of requested pauses in all.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenPause = 10;

CString LongText(LONG nValue) {
    return LongToString(nValue, u"%d", 0);
}

CString DoubleText(double dValue) {
    return DoubleToString(dValue, u"%f", 0, u"");
}

LONG LeadingLong(const CString& text) {
    return static_cast<LONG>(wcstol(text.GetString(), nullptr, 10));
}

} // namespace

// ---- CDXFormState

CDXFormState::CDXFormState(LPCWSTR pszStateName)
    : m_sStateName(pszStateName != nullptr ? pszStateName : u"") {
    // TRUE keeps the form part from owning the record. The object is its own record, and owning
    // itself would release it again during its own destruction.
    SetDXRecord(this, eaNoAction, nullptr, TRUE);
}

BOOL CDXFormState::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return g_pThisAPP != nullptr && g_pThisAPP->WriteProfileString(m_sStateName, pszName, pszValue);
}

BOOL CDXFormState::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return g_pThisAPP != nullptr && g_pThisAPP->WriteProfileInt(m_sStateName, pszName, nValue);
}

BOOL CDXFormState::SetFieldValue(LPCWSTR pszName, double dValue) {
    return SetFieldValue(pszName, DoubleText(dValue).GetString());
}

// Nothing is written, so an existing profile entry keeps its value.
BOOL CDXFormState::SetFieldNull(LPCWSTR pszName) {
    (void)pszName;
    return FALSE;
}

CString CDXFormState::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    (void)bFlag;
    if (g_pThisAPP == nullptr) {
        return CString(pszDefault != nullptr ? pszDefault : u"");
    }
    return g_pThisAPP->GetProfileString(m_sStateName, pszName, pszDefault);
}

LONG CDXFormState::LFieldValue(LPCWSTR pszName) {
    return g_pThisAPP != nullptr ? static_cast<LONG>(g_pThisAPP->GetProfileInt(m_sStateName, pszName, 0)) : 0;
}

double CDXFormState::DFieldValue(LPCWSTR pszName) {
    // The default "0" gives the conversion a number to read when the entry is missing.
    return ExtStrToD(SFieldValue(pszName, u"0").GetString());
}

// Each setter has already written to the profile, so there is nothing left to save and the action
// succeeds.
BOOL CDXFormState::ApplyDXRecordAction(EditActions action, CDXList* pList) {
    (void)action;
    (void)pList;
    return TRUE;
}

// ---- CDXFormInStringString

CDXFormInStringString::CDXFormInStringString() {
    SetDXRecord(this, eaNoAction, nullptr, TRUE);
}

BOOL CDXFormInStringString::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    // Names are used as given, not cut at the last dot as in CDXRecord: "t.a" and "a" are two
    // entries here. Setting a name again replaces its text.
    m_values.SetAt(CString(pszName != nullptr ? pszName : u""),
                   CString(pszValue != nullptr ? pszValue : u""));
    return TRUE;
}

BOOL CDXFormInStringString::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return SetFieldValue(pszName, LongText(nValue).GetString());
}

BOOL CDXFormInStringString::SetFieldValue(LPCWSTR pszName, double dValue) {
    return SetFieldValue(pszName, DoubleText(dValue).GetString());
}

BOOL CDXFormInStringString::SetFieldNull(LPCWSTR pszName) {
    // A null is kept as empty text, so a later SFieldValue finds the entry and returns "" rather
    // than the caller's default.
    return SetFieldValue(pszName, u"");
}

CString CDXFormInStringString::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    (void)bFlag;
    CString value;
    if (m_values.Lookup(CString(pszName != nullptr ? pszName : u""), value)) {
        return value;
    }
    return CString(pszDefault != nullptr ? pszDefault : u"");
}

LONG CDXFormInStringString::LFieldValue(LPCWSTR pszName) {
    return LeadingLong(SFieldValue(pszName));
}

double CDXFormInStringString::DFieldValue(LPCWSTR pszName) {
    return ExtStrToD(SFieldValue(pszName).GetString());
}

BOOL CDXFormInStringString::ApplyDXRecordAction(EditActions action, CDXList* pList) {
    (void)action;
    (void)pList;
    return TRUE;
}

void* CDXFormInStringString::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDXFormInStringString) {
        return static_cast<CDXFormInStringString*>(this);
    }
    // CDXForm::GetBaseClass knows nothing of the record part, so it has to be answered before the
    // call is passed on.
    if (nID == idDXRecordPart) {
        return static_cast<CDXRecord*>(this);
    }
    return CDXForm::GetBaseClass(nID, pszName);
}

// ---- CDXRecordCFG

int CDXRecordCFG::SetStoreMode(int nMode, LPCWSTR pszStoreName) {
    // The old mode is returned so a caller can put it back; the old store name is not. m_values
    // stays as it is, so values set before the switch are applied to the new store.
    const int nPrevious = m_nMode;
    m_nMode = nMode;
    m_sStoreName = pszStoreName != nullptr ? pszStoreName : u"";
    return nPrevious;
}

int CDXRecordCFG::SetAutoStoreMode(LPCWSTR pszStoreName) {
    // The store's own name is the key under which its mode is looked up; a number outside the
    // known modes falls back to smProfile.
    int nMode = g_pThisAPP != nullptr
                    ? static_cast<int>(g_pThisAPP->GetProfileInt(u"CofigPlaces", pszStoreName, 0))
                    : 0;
    if (nMode < smProfile || nMode > smDefault) {
        nMode = smProfile;
    }
    SetStoreMode(nMode, pszStoreName);
    return nMode;
}

BOOL CDXRecordCFG::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    m_values.AddElement(CString(pszName != nullptr ? pszName : u""))->value =
        pszValue != nullptr ? pszValue : u"";
    return TRUE;
}

BOOL CDXRecordCFG::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return SetFieldValue(pszName, LongText(nValue).GetString());
}

BOOL CDXRecordCFG::SetFieldValue(LPCWSTR pszName, double dValue) {
    return SetFieldValue(pszName, DoubleText(dValue).GetString());
}

BOOL CDXRecordCFG::SetFieldNull(LPCWSTR pszName) {
    return SetFieldValue(pszName, u"");
}

CString CDXRecordCFG::GetLocalFileName() {
    const CString folder = ReplaceFolderNames(u"%LocalAppData%\\");
    // The folder must exist before the callers open the file, since opening with modeCreate makes
    // a file but no missing folders.
    CreatePath(folder.GetString());
    CString name(u"%LocalAppData%\\");
    name += m_sStoreName;
    name += u".cfg";
    return ReplaceFolderNames(name.GetString());
}

// Gives up without an error after the last try and leaves m_values as it was. A missing file is
// retried just like a locked one.
void CDXRecordCFG::ReadFile() {
    const CString path = GetLocalFileName();
    for (int i = 0; i < kOpenAttempts; ++i) {
        CFile file;
        if (file.Open(path.GetString(), CFile::modeRead | CFile::shareExclusive)) {
            m_values.LoadAsCfg(&file);
            return;
        }
        Sleep(kOpenPause);
    }
}

CString CDXRecordCFG::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    (void)bFlag;
    if (m_nMode > smDefault || m_nMode < smProfile) {
        return CString();
    }
    if (m_nMode == smLocalFile) {
        // An empty map stands for "not read yet", so the file is opened at the first read and not
        // when the mode is set.
        if (m_values.GetCount() == 0) {
            ReadFile();
        }
        return m_values.FindString(pszName != nullptr ? pszName : u"",
                                   pszDefault != nullptr ? pszDefault : u"");
    }
    // The profile modes read what is stored, not m_values: a value just set shows here only after
    // ApplyDXRecordAction has written it.
    if (g_pThisAPP == nullptr) {
        return CString(pszDefault != nullptr ? pszDefault : u"");
    }
    return g_pThisAPP->GetProfileString(m_sStoreName, pszName, pszDefault);
}

BOOL CDXRecordCFG::ApplyToFile() {
    const CString path = GetLocalFileName();
    // The exclusive handle keeps other writers out while the file is read, merged and replaced.
    CFile lock;
    bool bOpen = false;
    for (int i = 0; i < kOpenAttempts && !bOpen; ++i) {
        // modeCreate with modeNoTruncate makes a missing file but keeps the contents of an
        // existing one, which the merge below needs. shareExclusive makes the open fail while
        // another handle is in use, hence the retries.
        bOpen = lock.Open(path.GetString(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                                CFile::shareExclusive) != FALSE;
        if (!bOpen) {
            if (g_pThisAPP != nullptr) {
                // The error text is fetched before anything else can replace the last error. Each
                // failed try adds its own message, so a lock held throughout gives ten.
                CString message = GetLastErrorString();
                message += u": ";
                message += path;
                g_pThisAPP->AddErrorMessage(message.GetString());
            }
            Sleep(kOpenPause);
        }
    }
    if (!bOpen) {
        return FALSE;
    }
    // Values in the file are loaded first and the pending ones laid over them: a file with a=1,
    // b=2 and pending b=3, c=4 gives a=1, b=3, c=4. Entries this record never touched survive.
    CxStringString merged;
    merged.LoadAsCfg(&lock);
    POSITION pos = m_values.InitScan();
    while (m_values.ScanNext(pos)) {
        auto* pEntry = m_values.Current(pos);
        merged.AddElement(pEntry->key)->value = pEntry->value;
    }
    const BOOL bSaved = merged.SaveAsCfg(path);
    // Releases the handle only after the save. Unlike Close, Abort does not throw on failure, so
    // the save's result still reaches the caller.
    lock.Abort();
    return bSaved;
}

BOOL CDXRecordCFG::ApplyDXRecordAction(EditActions action, CDXList* pList) {
    (void)action;
    (void)pList;
    switch (m_nMode) {
    case smProfile:
    case smModuleProfile:
    case smDefault: {
        if (g_pThisAPP == nullptr) {
            return FALSE;
        }
        // The map is not emptied after writing, so a second apply writes the same entries again.
        POSITION pos = m_values.InitScan();
        while (m_values.ScanNext(pos)) {
            auto* pEntry = m_values.Current(pos);
            g_pThisAPP->WriteProfileString(m_sStoreName, pEntry->key, pEntry->value);
        }
        return TRUE;
    }
    case smLocalFile:
        return ApplyToFile();
    default:
        return FALSE;
    }
}

// ---- CxConfig

BOOL CxConfig::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    // Without a variable set writes are refused, while SFieldValue still answers with the caller's
    // default.
    if (m_pVars == nullptr) {
        return FALSE;
    }
    m_pVars->SetVar(pszName, pszValue != nullptr ? pszValue : u"");
    return TRUE;
}

BOOL CxConfig::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return SetFieldValue(pszName, LongText(nValue).GetString());
}

BOOL CxConfig::SetFieldValue(LPCWSTR pszName, double dValue) {
    return SetFieldValue(pszName, DoubleText(dValue).GetString());
}

BOOL CxConfig::SetFieldNull(LPCWSTR pszName) {
    return SetFieldValue(pszName, u"");
}

CString CxConfig::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    (void)bFlag;
    if (m_pVars == nullptr) {
        return CString(pszDefault != nullptr ? pszDefault : u"");
    }
    return m_pVars->GetVar(pszName, pszDefault != nullptr ? pszDefault : u"");
}

// Values already went to m_pVars when they were set, and there is no save step. FALSE makes
// CDXForm::ApplyDXFormAction fail for such a record unless the action is none or view.
BOOL CxConfig::ApplyDXRecordAction(EditActions action, CDXList* pList) {
    (void)action;
    (void)pList;
    return FALSE;
}
