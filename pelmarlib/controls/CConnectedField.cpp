/*
 * Keeps one text value in step between the controls bound to it. A control reports an edit to its
 * field, the field's owner answers with Set, and Set passes a changed value to the connected
 * items, which load it through their state-string part or, for a listener, hand it to the
 * listener's parent. Field and item point at each other without owning, so either destructor
 * undoes the link. The set of live field addresses is shared, and an item asks it before following
 * its stored field pointer.
 */
#include "pelmarlib/controls/CConnectedField.h"

#include "pelmarlib/forms/CCoWnd.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Fields alive now. An item that outlived its field through a copy (copies are not listed with the
// field, so the field cannot tell them it goes) must not call into the dead field.
std::unordered_set<const CConnectedField*>& LiveFields() {
    // Built on first use, at the latest inside the first field's constructor, so it outlives even
    // fields with static storage, whose destructors still need it.
    static std::unordered_set<const CConnectedField*> fields;
    return fields;
}

} // namespace

// ---- CConnectedField

CConnectedField::CConnectedField() {
    LiveFields().insert(this);
}

// The copy registers its own address; without that IsLiveField would answer false for it and items
// would skip disconnecting from it.
CConnectedField::CConnectedField(const CConnectedField& src)
    : m_sValue(src.m_sValue), m_bHasValue(src.m_bHasValue), m_bModified(src.m_bModified),
      m_items(src.m_items) {
    LiveFields().insert(this);
}

CConnectedField& CConnectedField::operator=(const CConnectedField& src) {
    if (this != &src) {
        m_sValue = src.m_sValue;
        m_bHasValue = src.m_bHasValue;
        m_bModified = src.m_bModified;
        m_items = src.m_items;
    }
    return *this;
}

CConnectedField::~CConnectedField() {
    // Taken out of the live set before the callbacks, so an item that asks IsLiveField meanwhile
    // no longer calls back into this field.
    LiveFields().erase(this);
    // A copied item list names items connected to another field; only those bound to this one forget it.
    const std::vector<CConnectedItem*> items = m_items;
    m_items.clear();
    for (CConnectedItem* item : items) {
        if (item != nullptr && item->ConnectedItem_GetField() == this)
            item->ConnectedItem_OnFieldDestroy();
    }
}

bool CConnectedField::IsLiveField(const CConnectedField* pField) {
    return pField != nullptr && LiveFields().count(pField) != 0;
}

// Duplicates are not filtered: an item connected twice gets two entries and is told of each change
// twice.
void CConnectedField::ConnectedField_ConnectCtrl(CConnectedItem* pItem) {
    if (pItem == nullptr)
        return;
    m_items.push_back(pItem);
    pItem->ConnectedItem_OnConnectField(this);
}

// Removes one entry per call. An item that is not listed is ignored without its pointer being
// used.
void CConnectedField::ConnectedField_DisconnectCtrl(CConnectedItem* pItem) {
    auto it = std::find(m_items.begin(), m_items.end(), pItem);
    if (it == m_items.end())
        return;
    pItem->ConnectedItem_OnFieldDestroy();
    // The callback may have changed the list.
    it = std::find(m_items.begin(), m_items.end(), pItem);
    if (it != m_items.end())
        m_items.erase(it);
}

BOOL CConnectedField::ConnectedField_IsConnected(const CConnectedItem* pItem) const {
    return std::find(m_items.begin(), m_items.end(), pItem) != m_items.end() ? TRUE : FALSE;
}

// The sender gets the call too; skipping it is left to the item's override. A listener without a
// parent answers FALSE, so items connected after it are not told.
BOOL CConnectedField::ConnectedField_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) {
    const size_t count = m_items.size();
    // Items must not come or go meanwhile; should one go anyway, the loop ends rather than read past.
    for (size_t i = 0; i < count && i < m_items.size(); ++i) {
        CConnectedItem* item = m_items[i];
        auto* target = static_cast<CConnectedItem*>(item->GetBaseClass(idConnectedItem, nullptr));
        if (target == nullptr)
            target = item;
        if (!target->ConnectedItem_OnFieldChanged(pszValue, pSender))
            return FALSE;
    }
    return TRUE;
}

void CConnectedField::ConnectedField_OnItemChanged(CConnectedItem* pItem) {
    (void)pItem;
}

// Result 2 marks an empty control: the text becomes null, or with kDXKeepEmpty stays as given, or
// turns into "0" when kDXInteger or kDXYear is set as well. So "12" with result 2 and no flags
// stores no value, and with kDXKeepEmpty | kDXInteger it stores "0".
void CConnectedField::Set(LPCWSTR pszValue, CConnectedItem* pSender, DWORD dwFlags, DX_RESULT result) {
    if (result == 2) {
        if ((dwFlags & kDXKeepEmpty) == 0)
            pszValue = nullptr;
        else if ((dwFlags & (kDXInteger | kDXYear)) != 0)
            pszValue = u"0";
    }
    const LPCWSTR pszOld = Get();
    // Null over null ends here, before the modified flag is touched or an item is told.
    if (pszValue == nullptr && pszOld == nullptr)
        return;
    // No value and an empty text differ: null to "" counts as a change, as does "5" to "05", since
    // texts are compared and not numbers.
    int bChanged = 0;
    if ((pszValue == nullptr) != (pszOld == nullptr))
        bChanged = 1;
    else if (m_sValue.Compare(pszValue) != 0)
        bChanged = 1;
    // Sticky: storing the same value again does not clear it.
    m_bModified = (m_bModified || bChanged) ? 1 : 0;
    // Copied first: the new text may be the stored one.
    const bool bHasValue = pszValue != nullptr;
    CString sNew = bHasValue ? CString(pszValue) : CString();
    m_sValue = sNew;
    m_bHasValue = bHasValue;
    // The items get a copy that a nested Set cannot free under them.
    if (bChanged)
        ConnectedField_OnFieldChanged(bHasValue ? sNew.GetString() : nullptr, pSender);
}

void CConnectedField::Set(LONG nValue, CConnectedItem* pSender, DWORD dwFlags, DX_RESULT result) {
    CString s;
    s.Format(u"%d", nValue);
    Set(s.GetString(), pSender, dwFlags, result);
}

// ---- CConnectedItem

CConnectedItem::CConnectedItem() = default;

// m_bOwns is FALSE so that one object alone deletes the extra data; the copy may use it only while
// the owner keeps it.
CConnectedItem::CConnectedItem(const CConnectedItem& src) : CBaseClass(src), m_pField(src.m_pField) {
    m_pExtraData.m_pObj = src.m_pExtraData.m_pObj;
    m_pExtraData.m_bOwns = FALSE;
}

CConnectedItem& CConnectedItem::operator=(const CConnectedItem& src) {
    if (this != &src) {
        CBaseClass::operator=(src);
        m_pField = src.m_pField;
        // An owned object is deleted before its pointer is overwritten, unless the source holds
        // the same one, which would then be left dangling.
        if (m_pExtraData.m_bOwns && m_pExtraData.m_pObj != nullptr &&
            m_pExtraData.m_pObj != src.m_pExtraData.m_pObj)
            delete m_pExtraData.m_pObj;
        m_pExtraData.m_pObj = src.m_pExtraData.m_pObj;
        m_pExtraData.m_bOwns = FALSE;
    }
    return *this;
}

CConnectedItem::~CConnectedItem() {
    // An item connected twice is listed twice; every entry goes, so the field keeps no dangling one.
    CConnectedField* field = m_pField;
    // Each disconnect resets m_pField through the callback, so the loop works on the local
    // pointer.
    if (CConnectedField::IsLiveField(field)) {
        // Bounded, should a derived field keep the entry.
        for (int n = field->GetItemCount(); n > 0 && field->ConnectedField_IsConnected(this); --n)
            field->ConnectedField_DisconnectCtrl(this);
    }
    m_pField = nullptr;
}

void CConnectedItem::ConnectedItem_OnFieldDestroy() {
    m_pField = nullptr;
}

void CConnectedItem::ConnectedItem_OnConnectField(CConnectedField* pField) {
    // An item shows one field: moving to another takes it off the old one's list, which would
    // otherwise keep a pointer to it after the item goes.
    CConnectedField* old = m_pField;
    if (old != nullptr && old != pField && CConnectedField::IsLiveField(old)) {
        for (int n = old->GetItemCount(); n > 0 && old->ConnectedField_IsConnected(this); --n)
            old->ConnectedField_DisconnectCtrl(this);
    }
    // Set last, because each disconnect above resets m_pField to null. Moving from field A to B, B
    // has already listed the item, A's entries go, and only then does the item point to B.
    m_pField = pField;
}

BOOL CConnectedItem::ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) {
    if (pSender != this) {
        // CConnectedItem itself answers null here and loads nothing; a derived class must answer
        // idStateInString for its value to be loaded.
        if (auto* sis = static_cast<CxStateInString*>(GetBaseClass(idStateInString, nullptr)))
            sis->SISLoadState(pszValue);
    }
    return TRUE;
}

void CConnectedItem::ConnectedItem_OnItemChanged() {
    if (CConnectedField::IsLiveField(m_pField))
        m_pField->ConnectedField_OnItemChanged(this);
}

CWnd* CConnectedItem::ConnectedItem_GetWnd(ConnectedItem_GETWND nKind) {
    (void)nKind;
    auto* co = static_cast<CCoWnd*>(GetBaseClass(idCoWnd, nullptr));
    return co != nullptr ? co->GetWnd() : nullptr;
}

// Callers cast the void pointer straight back to the type of the id, so each branch must convert
// to exactly that type first; the parts of one object can lie at different addresses.
void* CConnectedItem::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idConnectedItem)
        return static_cast<CConnectedItem*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    (void)pszName;
    return nullptr;
}

void CConnectedItem::ConnectedItem_SetExtraData(CxPointer* pData) {
    m_pExtraData = pData;
}

// ---- CConnectedListener

CConnectedListener::CConnectedListener() = default;

// CBaseClass is a virtual base, so the most derived class has to copy it itself.
CConnectedListener::CConnectedListener(const CConnectedListener& src)
    : CBaseClass(src), CConnectedItem(src), CxStateInString(src), m_pParent(src.m_pParent), m_nID(src.m_nID) {
}

CConnectedListener& CConnectedListener::operator=(const CConnectedListener& src) {
    if (this != &src) {
        CConnectedItem::operator=(src);
        CxStateInString::operator=(src);
        m_pParent = src.m_pParent;
        m_nID = src.m_nID;
    }
    return *this;
}

void CConnectedListener::Connect(CConnectedListenerParent* pParent, CConnectedField* pField, UINT nID,
                                 BOOL bInitial) {
    // Set before connecting, because the initial value is passed on through them. With a null
    // field they are kept, but nothing is connected or sent.
    m_pParent = pParent;
    m_nID = nID;
    if (pField == nullptr)
        return;
    pField->ConnectedField_ConnectCtrl(this);
    if (bInitial)
        ConnectedItem_OnFieldChanged(pField->Get(), nullptr);
}

// Ends in the field's ConnectedField_OnItemChanged, which does nothing unless a derived field
// overrides it.
void CConnectedListener::SendChanged() {
    ConnectedItem_OnItemChanged();
}

BOOL CConnectedListener::ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) {
    return m_pParent != nullptr ? m_pParent->ConnectedItem_OnFieldChanged(m_nID, pszValue, pSender) : FALSE;
}

DX_RESULT CConnectedListener::SISSaveState(CxString& sValue) {
    return m_pParent != nullptr ? m_pParent->SISSaveState(m_nID, sValue) : 4;
}

BOOL CConnectedListener::SISLoadState(LPCWSTR pszValue) {
    return m_pParent != nullptr ? m_pParent->SISLoadState(m_nID, pszValue) : FALSE;
}

void* CConnectedListener::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idConnectedListener)
        return static_cast<CConnectedListener*>(this);
    if (nID == idConnectedItem)
        return static_cast<CConnectedItem*>(this);
    if (nID == idStateInString)
        return static_cast<CxStateInString*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    (void)pszName;
    return nullptr;
}
