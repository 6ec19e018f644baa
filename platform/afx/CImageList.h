/*
 * Wraps a system image list handle, and with it the system's drag-image calls, in one object whose
 * only state is that handle. Create or Attach fills it, Detach gives it away, and DeleteImageList
 * or the destructor frees it. The drag calls that follow BeginDrag are static because the system
 * has one drag image at a time, not one per list.
 */
#pragma once
// The framework's image list: owns one system image list and destroys it with itself.

#include "platform/afx/CWnd.h"
#include "platform/win/gdi/ImageList.h"

class CImageList {
public:
    CImageList() = default;
    // Two objects holding the same handle would both destroy it, so copying is ruled out.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }

    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
        // The old list goes first so that a second Create does not leak it. If the new one then
        // fails, the object is left empty rather than with its former list.
        DeleteImageList();
        m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
        return m_hImageList != nullptr ? TRUE : FALSE;
    }
    BOOL DeleteImageList() {
        if (m_hImageList == nullptr)
            return FALSE;
        ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
        return TRUE;
    }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    int GetImageCount() const { return m_hImageList != nullptr ? ImageList_GetImageCount(m_hImageList) : 0; }
    BOOL SetImageCount(UINT nNewCount) { return ImageList_SetImageCount(m_hImageList, nNewCount); }
    int Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }
    int Replace(int nImage, HICON hIcon) { return ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
    BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
    // Refuses to replace a list already held; after FALSE the caller still owns the handle it
    // passed.
    BOOL Attach(HIMAGELIST hImageList) {
        if (m_hImageList != nullptr || hImageList == nullptr)
            return FALSE;
        m_hImageList = hImageList;
        return TRUE;
    }
    // Ownership moves to the caller, and the destructor then finds null and frees nothing.
    HIMAGELIST Detach() {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }

    // Dragging one of the images (the image list's drag functions); positions are in the lock
    // window's window coordinates.
    BOOL BeginDrag(int nImage, CPoint ptHotSpot) {
        return ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
    }
    static void EndDrag() { ImageList_EndDrag(); }
    static BOOL DragEnter(CWnd* pWndLock, CPoint point) {
        return ImageList_DragEnter(pWndLock != nullptr ? pWndLock->GetSafeHwnd() : nullptr, point.x, point.y);
    }
    static BOOL DragLeave(CWnd* pWndLock) {
        return ImageList_DragLeave(pWndLock != nullptr ? pWndLock->GetSafeHwnd() : nullptr);
    }
    static BOOL DragMove(CPoint pt) { return ImageList_DragMove(pt.x, pt.y); }
    static BOOL DragShowNolock(BOOL bShow) { return ImageList_DragShowNolock(bShow); }

    HIMAGELIST m_hImageList = nullptr;
};
