#pragma once
// A bound value: one text that several controls show and edit together. The field holds the value and
// its controls (items); a change stored with Set is pushed to every item but the one that sent it. The
// field knows no database: the record field of the database library derives from it and reads a changed
// control in ConnectedField_OnItemChanged.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxPointer.h"
#include "pelmarlib/core/CxString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <vector>

class CWnd;
class CConnectedItem;

// Interface ids of the bound-value classes.
enum : UINT {
    idConnectedItem = 20821,
    idConnectedItemButton = 20829,
    idConnectedListener = 21523,
};

// Data-exchange flags the field looks at when it stores a value.
constexpr DWORD kDXInteger = 0x8;
constexpr DWORD kDXYear = 0x20000;
constexpr DWORD kDXKeepEmpty = 0x10000;

// Which window of an item ConnectedItem_GetWnd is asked for; the library's items have one.
enum ConnectedItem_GETWND { ConnectedItem_GetWnd_Main = 0 };

class CConnectedField {
public:
    CConnectedField();
    // A copy holds the same value, flag and item list; the items are not told.
    CConnectedField(const CConnectedField& src);
    CConnectedField& operator=(const CConnectedField& src);

    // ---- virtual operations, in slot order
    virtual void ConnectedField_DisconnectCtrl(CConnectedItem* pItem);
    virtual void ConnectedField_ConnectCtrl(CConnectedItem* pItem);
    // Tells the items in connection order; 0 as soon as one answers 0.
    virtual BOOL ConnectedField_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender);
    // A control reports that the user changed it; the owner reads it and calls Set.
    virtual void ConnectedField_OnItemChanged(CConnectedItem* pItem);
    virtual ~CConnectedField();

    // Stores the value as a control's save gave it (result 2 empty) and notifies on a change.
    void Set(LPCWSTR pszValue, CConnectedItem* pSender, DWORD dwFlags, DX_RESULT result);
    void Set(LONG nValue, CConnectedItem* pSender, DWORD dwFlags, DX_RESULT result);
    // Null when there is no value.
    LPCWSTR Get() const { return m_bHasValue ? m_sValue.GetString() : nullptr; }

    int IsModified() const { return m_bModified; }
    void SetModified(int bModified) { m_bModified = bModified; }

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CConnectedItem* GetItem(int nIndex) const {
        return nIndex >= 0 && nIndex < GetItemCount() ? m_items[static_cast<size_t>(nIndex)] : nullptr;
    }
    // Whether the item is listed (once or more).
    BOOL ConnectedField_IsConnected(const CConnectedItem* pItem) const;

    // Whether the field object still lives (its destructor has not run).
    static bool IsLiveField(const CConnectedField* pField);

private:
    CString m_sValue;
    bool m_bHasValue = false;
    int m_bModified = 0;
    std::vector<CConnectedItem*> m_items; // not owned
};

// The mix-in of every control that can show a bound value.
class CConnectedItem : public virtual CBaseClass {
public:
    CConnectedItem();
    // A copy refers to the same field (not registered with it) and to the same extra data, not owning it.
    CConnectedItem(const CConnectedItem& src);
    CConnectedItem& operator=(const CConnectedItem& src);
    ~CConnectedItem() override;

    // ---- virtual operations, in slot order
    virtual void ConnectedItem_OnFieldDestroy();
    virtual void ConnectedItem_OnConnectField(CConnectedField* pField);
    // Loads the value through the object's state-string part unless this item sent it; 1 always.
    virtual BOOL ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender);
    // The control tells its field that the user changed it.
    virtual void ConnectedItem_OnItemChanged();
    // The window of the object's co-window part; null without one.
    virtual CWnd* ConnectedItem_GetWnd(ConnectedItem_GETWND nKind = ConnectedItem_GetWnd_Main);

    // idConnectedItem gives the item, idBaseClass its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // The previous object is deleted when owned; the new one is owned.
    void ConnectedItem_SetExtraData(CxPointer* pData);
    CxPointer* ConnectedItem_GetExtraData() const { return m_pExtraData.m_pObj; }
    CConnectedField* ConnectedItem_GetField() const { return m_pField; }

private:
    CxObj<CxPointer*> m_pExtraData;
    CConnectedField* m_pField = nullptr; // not owned
};

class CConnectedItemButton;

// The owner of listeners: gets their value changes, saves and loads under the listener's id.
class CConnectedListenerParent {
public:
    virtual BOOL ConnectedItem_OnFieldChanged(UINT nID, LPCWSTR pszValue, CConnectedItem* pSender) = 0;
    virtual DX_RESULT SISSaveState(UINT nID, CxString& sValue) = 0;
    virtual BOOL SISLoadState(UINT nID, LPCWSTR pszValue) = 0;

protected:
    ~CConnectedListenerParent() = default;
};

// Forwards a bound value to its owner under a numeric id.
class CConnectedListener : public CConnectedItem, public CxStateInString {
public:
    CConnectedListener();
    CConnectedListener(const CConnectedListener& src);
    CConnectedListener& operator=(const CConnectedListener& src);

    // Connects to the field; with bInitial the field's current value goes to the owner at once.
    void Connect(CConnectedListenerParent* pParent, CConnectedField* pField, UINT nID, BOOL bInitial);
    // The owner's copy of the value changed.
    void SendChanged();

    // Every notification goes to the owner, even one this listener sent; 0 without an owner.
    BOOL ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) override;
    // 4 without an owner.
    DX_RESULT SISSaveState(CxString& sValue) override;
    // 0 without an owner.
    BOOL SISLoadState(LPCWSTR pszValue) override;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    CConnectedListenerParent* GetListenerParent() const { return m_pParent; }
    UINT GetListenerID() const { return m_nID; }

private:
    CConnectedListenerParent* m_pParent = nullptr; // not owned
    UINT m_nID = 0;
};
