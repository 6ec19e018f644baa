/*
 * Shows user and predefined presets in one list, one row for each stored title. A fill puts copies
 * into the map and gives each row a pointer to its copy, so rows and map have to be cleared
 * together. Choosing or deleting takes only the title and record type from the copy, then loads
 * the store or configuration afresh and searches it for that title.
 */
#include "tandor2/reportengine/CRepPresetSelList.h"

#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"

namespace presets {

LPCTSTR RecordTypeColor(int nRecordType) {
    switch (nRecordType) {
    case 0:
        return u"green";
    case 1:
        return u"blue";
    case 2:
        return u"black";
    default:
        return u"red";
    }
}

// Both texts are escaped before they enter the markup, so an angle bracket in a title is shown as
// typed.
CString RowHTML(const CString& title, const CString& comment, int nRecordType) {
    CxString row(u"<font size='14' color='{color}'><b>{name}</b></font><br><font size='11'>{comment}</font>");
    const CString name = SafeHTML(title);
    const CString note = SafeHTML(comment);
    row.StrTr(u"{color}", RecordTypeColor(nRecordType), u"{name}", name.GetString(), u"{comment}",
              note.GetString());
    return CString(row);
}

namespace {

// The last preset of the title: the one a fill shows, since later entries replace earlier ones.
template <class Presets> int FindShown(const Presets& list, const CString& title) {
    // Searching backwards makes the last duplicate win: in A, B, A the title A gives 2. The caller
    // passes the title already in stored form, as only the list's side is converted here.
    for (INT_PTR i = list.m_Presets.GetSize() - 1; i >= 0; --i)
        if (StoredTitle(list.m_Presets[i].Title) == title)
            return static_cast<int>(i);
    return -1;
}

} // namespace

template <class Shown, class Store, class Config, void (*LoadConfig)(Config&)>
void CPresetSelListT<Shown, Store, Config, LoadConfig>::LoadList(int nIndex) {
    // The title is kept as a string because pChecked is no longer usable once the map is cleared.
    CString checked;
    if (Shown* pChecked = GetPreset(GetCheckedIndex()))
        checked = StoredTitle(pChecked->Title);

    SetRedraw(FALSE);
    DeleteAllItems();
    m_map.RemoveAll();
    ForgetCheckedIndex();

    // The record type is set after Copy, so the place a preset was loaded from decides it.
    const auto put = [this](const Preset& preset, int nRecordType) {
        auto* pShown = new Shown;
        pShown->Copy(preset);
        pShown->RecordType = nRecordType;
        if (auto* pElement = m_map.AddElement(StoredTitle(preset.Title)))
            pElement->value = pShown; // a later preset of the title replaces the earlier one
        else
            delete pShown;
    };
    Store user;
    user.Load(); // a damaged store shows what could be read
    for (INT_PTR i = 0; i < user.m_Presets.GetSize(); ++i)
        put(user.m_Presets[i], kUserOwn);
    // Predefined presets go in last: if both sources have a title A, the one row for it is the
    // predefined preset.
    Config config;
    LoadConfig(config);
    for (INT_PTR i = 0; i < config.m_Presets.GetSize(); ++i)
        put(config.m_Presets[i], kPredefined);

    for (POSITION pos = m_map.InitScan(); m_map.ScanNext(pos);) {
        Shown* pShown = m_map.Current(pos)->value;
        const int nRow =
            AddItem(RowHTML(pShown->Title, pShown->Comment, pShown->RecordType), 0U, HTML_TEXT, 0);
        SetItemData(nRow, reinterpret_cast<LPARAM>(pShown));
    }
    SetRedraw(TRUE);

    // With three rows, 0 to 2 select and tick that row, -1 restores the title ticked before, and
    // other values select nothing.
    if (nIndex == -1) {
        if (!checked.IsEmpty())
            SelectByName(checked);
    } else if (nIndex >= 0 && nIndex < GetItemCount()) {
        SetSelectedItem(nIndex);
        SetItemCheck(nIndex, TRUE);
    }
}

template <class Shown, class Store, class Config, void (*LoadConfig)(Config&)>
BOOL CPresetSelListT<Shown, Store, Config, LoadConfig>::SelectByName(const CString& title) {
    const CString wanted = StoredTitle(title);
    for (int i = 0; i < GetItemCount(); ++i) {
        Shown* pShown = GetPreset(i);
        if (pShown != nullptr && StoredTitle(pShown->Title) == wanted) {
            SetSelectedItem(i);
            SetItemCheck(i, TRUE);
            return TRUE;
        }
    }
    return FALSE;
}

// Gives the preset as its source holds it now, not the row's copy. On FALSE, for instance when the
// preset has gone since the fill, the output is left untouched.
template <class Shown, class Store, class Config, void (*LoadConfig)(Config&)>
BOOL CPresetSelListT<Shown, Store, Config, LoadConfig>::GetSelectedPreset(Preset& out) {
    const int nRow = GetCheckedIndex();
    Shown* pShown = GetPreset(nRow);
    // A row whose box the user cleared is not chosen, whatever the index remembers.
    if (pShown == nullptr || !GetItemCheck(nRow))
        return FALSE;
    const CString title = StoredTitle(pShown->Title);
    if (pShown->RecordType == kPredefined) {
        Config config;
        LoadConfig(config);
        const int n = FindShown(config, title);
        if (n < 0)
            return FALSE;
        out.Copy(config.m_Presets[n]);
        return TRUE;
    }
    Store user;
    if (!user.Load())
        return FALSE;
    const int n = FindShown(user, title);
    if (n < 0)
        return FALSE;
    out.Copy(user.m_Presets[n]);
    return TRUE;
}

// Removes only the last preset of the title: with A stored twice, the earlier A remains. Once it
// is found, the list is emptied whether or not the save succeeds, so the caller has to call
// LoadList.
template <class Shown, class Store, class Config, void (*LoadConfig)(Config&)>
BOOL CPresetSelListT<Shown, Store, Config, LoadConfig>::DeleteUserPreset(int nRow) {
    Shown* pShown = GetPreset(nRow);
    if (pShown == nullptr || pShown->RecordType == kPredefined)
        return FALSE;
    Store user;
    // Saving what a damaged store let us read would drop every preset after the fault.
    if (!user.Load())
        return FALSE;
    const int n = FindShown(user, StoredTitle(pShown->Title));
    if (n < 0)
        return FALSE;
    user.m_Presets.RemoveAt(n);
    DeleteAllItems();
    m_map.RemoveAll();
    ForgetCheckedIndex();
    return user.Save();
}

// Callers rely on null for -1 and other rows out of range.
template <class Shown, class Store, class Config, void (*LoadConfig)(Config&)>
Shown* CPresetSelListT<Shown, Store, Config, LoadConfig>::GetPreset(int nRow) const {
    if (nRow < 0 || nRow >= GetItemCount())
        return nullptr;
    return reinterpret_cast<Shown*>(GetItemData(nRow));
}

// The member bodies are defined here, so another combination of types needs its own instantiation
// to link.
template class CPresetSelListT<TNRepPresetEx2, TNReportPresets2Ex, xTNReportPresets2, &LoadConfigPresets2>;
template class CPresetSelListT<xTNReportPresets::xTNRepPreset, TNReportPresetsEx, xTNReportPresets,
                               &LoadConfigPresets>;

} // namespace presets
