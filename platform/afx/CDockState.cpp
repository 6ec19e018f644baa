/*
 * Reads and writes a frame's bar state through the application's profile. A summary section holds
 * the number of entries; each entry then has its own section with its id, its flags and the ids it
 * holds. SaveState and LoadState share the helpers that build these names, and a value name
 * changed on one side only would read back as its default.
 */
#include "platform/afx/CDockState.h"

#include "platform/afx/CWinApp.h"

namespace {

CString SummarySection(LPCTSTR lpszProfileName) {
    return CString(lpszProfileName != nullptr ? lpszProfileName : u"") + u"-Summary";
}

// For the name Main and index 0 this gives Main-Bar0; the index is the entry's place in
// m_arrBarInfo.
CString BarSection(LPCTSTR lpszProfileName, int nIndex) {
    CString section;
    section.Format(u"%s-Bar%d", lpszProfileName != nullptr ? lpszProfileName : u"", nIndex);
    return section;
}

CString IdEntry(int nIndex) {
    CString entry;
    entry.Format(u"Bar#%d", nIndex);
    return entry;
}

// A count read back as signed: a damaged value may be anything.
int ReadCount(CWinApp& app, const CString& section) {
    // A stored 0xFFFFFFFF becomes -1 here, which is why the callers test below zero as well as
    // above the limit.
    return static_cast<int>(app.GetProfileInt(section, u"Bars", 0));
}

} // namespace

BOOL CDockState::LoadState(LPCTSTR lpszProfileName) {
    Clear();
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return TRUE;
    const int nBars = ReadCount(*pApp, SummarySection(lpszProfileName));
    if (nBars < 0 || nBars > kMaxEntries)
        return FALSE;
    for (int i = 0; i < nBars; ++i) {
        const CString section = BarSection(lpszProfileName, i);
        auto info = std::make_unique<CControlBarInfo>();
        info->m_nBarID = pApp->GetProfileInt(section, u"BarID", 0);
        info->m_bVisible = pApp->GetProfileInt(section, u"Visible", TRUE) != 0;
        info->m_bFloating = pApp->GetProfileInt(section, u"Floating", FALSE) != 0;
        const int nIds = ReadCount(*pApp, section);
        if (nIds < 0 || nIds > kMaxEntries) {
            // Entries before this one are already stored, so they must go as well.
            Clear();
            return FALSE;
        }
        for (int j = 0; j < nIds; ++j)
            info->m_arrBarID.Add(pApp->GetProfileInt(section, IdEntry(j), 0));
        m_arrBarInfo.push_back(std::move(info));
    }
    return TRUE;
}

void CDockState::SaveState(LPCTSTR lpszProfileName) const {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return;
    const int nBars = static_cast<int>(m_arrBarInfo.size());
    pApp->WriteProfileInt(SummarySection(lpszProfileName), u"Bars", nBars);
    for (int i = 0; i < nBars; ++i) {
        const CControlBarInfo& info = *m_arrBarInfo[static_cast<size_t>(i)];
        const CString section = BarSection(lpszProfileName, i);
        pApp->WriteProfileInt(section, u"BarID", static_cast<int>(info.m_nBarID));
        pApp->WriteProfileInt(section, u"Visible", info.m_bVisible ? 1 : 0);
        pApp->WriteProfileInt(section, u"Floating", info.m_bFloating ? 1 : 0);
        // Written for an empty list too: without the 0, a count left by an earlier save would
        // bring old ids back.
        pApp->WriteProfileInt(section, u"Bars", static_cast<int>(info.m_arrBarID.GetSize()));
        for (INT_PTR j = 0; j < info.m_arrBarID.GetSize(); ++j)
            pApp->WriteProfileInt(section, IdEntry(static_cast<int>(j)),
                                  static_cast<int>(info.m_arrBarID[j]));
    }
}
