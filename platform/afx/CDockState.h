#pragma once
// The docking state of a frame's bars kept in the application's profile: one entry per bar (a
// control bar or a dock bar) with its id, whether it floats, and for a dock bar the ids of the
// bars it holds in their order (0 separates rows; an id above 0xFFFF is a placeholder whose low 16
// bits name the bar).

#include "platform/afx/collections/CArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <memory>
#include <vector>

class CControlBarInfo {
public:
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    CArray<UINT, UINT> m_arrBarID;
};

class CDockState {
public:
    // More entries or ids than this mark a damaged profile, not a frame's state.
    static constexpr int kMaxEntries = 1024;

    std::vector<std::unique_ptr<CControlBarInfo>> m_arrBarInfo;

    // Reads "<name>-Summary" and "<name>-Bar<n>" of the application's profile; nothing saved is an
    // empty state. FALSE, with the state empty, when a count is out of bounds.
    BOOL LoadState(LPCTSTR lpszProfileName);
    // Writes the entries there; older entries beyond the new count are no longer read.
    void SaveState(LPCTSTR lpszProfileName) const;
    void Clear() { m_arrBarInfo.clear(); }
};
