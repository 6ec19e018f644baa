/*
 * Walks message maps from the most derived class to the root, comparing message, code and id.
 * FindMessageEntry just returns the first match, while OnCmdMsg unpacks a command code, runs
 * matching thunks until one accepts, or reports the first match to a caller that passes
 * pHandlerInfo. The root map has no base, which ends both walks.
 */
#include "platform/afx/CCmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::~CCmdTarget() = default;

namespace {
const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, nullptr, nullptr}};
const AFX_MSGMAP kRootMap = {nullptr, &kNoEntries[0]};
} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    return &kRootMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT nMsg, UINT nCode, UINT nID) {
    for (; map != nullptr; map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            // A registered message gets its number at run time, so it is read through the variable
            // at each lookup.
            const UINT msg = e->pRegistered != nullptr ? *e->pRegistered : e->nMessage;
            if (msg == nMsg && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID) {
                return e;
            }
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT nMsg = 0;
    UINT code = static_cast<UINT>(nCode);
    // The update code is -1 and must stay whole. Others split: MAKELONG(-2, WM_NOTIFY) is
    // 0x004EFFFE, giving message 0x004E and code 0xFFFE; a plain 5 has no message and becomes
    // WM_COMMAND.
    if (nCode != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(static_cast<DWORD>(nCode));
        code = LOWORD(static_cast<DWORD>(nCode));
    }
    if (nMsg == 0) {
        nMsg = WM_COMMAND_;
    }
    // An _EX handler may decline; the search then goes on after it, into the base maps.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e) {
            if (e->nMessage != nMsg || e->nCode != code || nID < e->nID || nID > e->nLastID) {
                continue;
            }
            // Nothing is called here, so an _EX handler that would decline still counts as found.
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pfn = e->pfn;
                return TRUE;
            }
            AFX_MSGCALL call;
            call.message = nMsg;
            call.nID = nID;
            call.nCode = static_cast<int>(code);
            call.pExtra = pExtra;
            if (e->pfn(this, call)) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CCmdTarget::DoUpdateCmdUI(CCmdUI* pCmdUI, BOOL bDisableIfNoHndler) {
    pCmdUI->DoUpdate(this, bDisableIfNoHndler);
}

namespace afx_detail {
BOOL UpdateContinues(CCmdUI* ui) {
    return ui->m_bContinueRouting;
}
} // namespace afx_detail
