#pragma once
// The double buffer of the library's owner-drawn windows: drawing goes into an off-screen bitmap of
// exactly the rectangle, in the target's coordinates, and reaches the target in one copy when the
// object goes. Over a printer DC it draws straight through. Push/Pop keep a record of GDI objects
// for callers that restore their selections themselves.

#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxTypes.h"
#include "platform/afx/collections/CList.h"

class CxMemDC : public CDC {
public:
    // A null rectangle takes the target's clip box. The rectangle starts filled with crBack.
    CxMemDC(CDC* pTarget, const CRect* pRect, COLORREF crBack);
    ~CxMemDC() override;
    CxMemDC(const CxMemDC&) = delete;
    CxMemDC& operator=(const CxMemDC&) = delete;

    // With bSelect the object is selected and the one it displaced is recorded, else the object
    // itself; the recorded object is returned.
    CGdiObject* Push(CGdiObject* pObject, BOOL bSelect);
    // The last recorded object, taken off the record and not selected again; null when none.
    CGdiObject* Pop();

    const CRect& GetRect() const { return m_rect; }
    CDC* GetTarget() const { return m_pTarget; }
    BOOL IsMemoryMode() const { return m_bMemDC; }

private:
    CBitmap m_bitmap;
    CGdiObject* m_pOldBitmap = nullptr;
    CDC* m_pTarget;
    CRect m_rect;
    BOOL m_bMemDC = FALSE;
    CList<CGdiObject*, CGdiObject*> m_selected{10};
    int m_nSaved = 0;
};
