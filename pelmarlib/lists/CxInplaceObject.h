#pragma once
// The two interfaces that let lists, grids and controls work together without knowing each other's
// classes. CxInplaceObject is what any object living in a cell or an expanded item offers its
// container: its height, placement, editing, text and destruction. CxListItemManagerBase adds the
// item operations (IM...) through which the list base asks its derived class for everything it
// knows about items.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxString.h"
#include "platform/afx/AfxTypes.h"
#include "platform/base/object/CObject.h"

class CDC;
class CWnd;
class CRgn;
class CFlatEdit;

enum : UINT {
    idInplaceObject = 19196,
    idListItemManager = 19197,
    idListCtrlBase = 19198,
};

class CxInplaceObject : public virtual CBaseClass {
public:
    // One declared in-place object: its class and the title shown over its area.
    struct INPLACED {
        CRuntimeClass* pRuntime = nullptr;
        CString sName;
    };

    ~CxInplaceObject() override = default;
    // 19196 the object, 19147 its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- virtual operations, in slot order
    // A null DC: the object takes and releases one of its own.
    virtual int IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) = 0;
    virtual void IOSetObjectRect(CRect& rect) = 0;
    // Creates the window as a child of the container's window (its query 19230); non-zero on success.
    virtual int IOCreate(CxInplaceObject* pContainer) = 0;
    // Objects that own themselves also delete themselves here.
    virtual void IODestroy() = 0;
    virtual void IOGetNowRect(CRect& rect) = 0;
    virtual void IOSetWindowRgn(CRgn& rgn);
    // Focuses the window and empties its text.
    virtual void IOBeginEdit();
    virtual int IOEndEdit() { return 1; }
    virtual CWnd* IOGetWnd() = 0;
    virtual void IOGetText(CString& sText) = 0;
    virtual void IOSetFocus() = 0;
    virtual CFlatEdit* IOAllocateEditor() { return nullptr; }
    virtual void IOSetReadonly(int bReadonly);
    virtual void IOOnObjectCreated() {}
    virtual void OnInplacedChidSetFocus(CxInplaceObject* pChild) { (void)pChild; }
};

// The interface part of an object: its CBaseClass part from the application's map, asked for 19196.
// Null when either is missing.
CxInplaceObject* FindInplaceInterface(CObject* pObject);

class CxListItemManagerBase : public CxInplaceObject {
public:
    // 19196 and 19197 this part, 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    virtual int IMGetItemCount() = 0;
    virtual long IMGetItemID(int nPos) = 0;
    virtual int IMGetItemPos(long nID) = 0;
    virtual int IMInsertItem(int nPos, LPCWSTR pszText, long* pID) = 0;
    virtual int IMDeleteItem(int nPos) = 0;
    virtual void IMSetItemText(int nPos, int nColumn, LPCWSTR pszText) = 0;
    virtual void IMGetItemText(int nPos, int nColumn, CxString& sText) = 0;
    virtual void IMSetItemData(int nPos, int nColumn, DWORD dwData) = 0;
    virtual DWORD IMGetItemData(int nPos, int nColumn) = 0;
    virtual DWORD IMGetItemDrawStyle(int nPos, int nColumn) = 0;
    virtual void IMSetItemImage(int nPos, int nColumn, int nImage) = 0;
    virtual int IMGetItemImage(int nPos, int nColumn) = 0;
    virtual INPLACED* IMGetInplaceObjectRuntime(int nPos, int nIndex) = 0;
    virtual int IMGetInplaceObjectRuntimeCount(int nPos) = 0;
    virtual INPLACED* IMAddInplaceObjectRuntime(int nPos, LPCWSTR pszName, CRuntimeClass* pRuntime) = 0;
    virtual int IMSelectItem(int nPos) = 0;
    virtual int IMSelectItemID(long nID) = 0;
    virtual int IMGetSelectedItem() = 0;
    virtual long IMGetSelectedID() = 0;
};

// Vertical offset and height of an item's block.
struct OFFSET_SIZE {
    int nOffset = 0;
    int nHeight = 0;
};
