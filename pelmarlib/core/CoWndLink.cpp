/*
 * Keeps the installed link in one atomic pointer that is exchanged and read without a lock, and
 * asks the application for co-windows.
 */
#include "pelmarlib/core/CoWndLink.h"

#include <atomic>

#include "pelmarlib/app/PelmarApp.h"

namespace {
std::atomic<ICoWndLink*> s_link{nullptr};
}

ICoWndLink* SetCoWndLink(ICoWndLink* pLink) {
    return s_link.exchange(pLink);
}

ICoWndLink* GetCoWndLink() {
    return s_link.load();
}

CCoWnd* CoWndOf(CWnd* pWnd) {
    return pWnd != nullptr && g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pWnd) : nullptr;
}
