#pragma once
// The preset lists of the report views: the user's presets and the configuration's predefined ones
// in one list ordered by title (ordinal, capitals first), a predefined preset hiding a user preset
// of the same title. Each row is coloured by the preset's kind and points at the list's own copy;
// what is run or removed is read again from its source.

#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "tandor2/shell/ReportPresets.h"

#include <type_traits>
#include <utility>

namespace presets {

// Record types of the rows.
enum : int { kPredefined = 0, kUserOwn = 2 };

// The colour a row's title is written in.
LPCTSTR RecordTypeColor(int nRecordType);
// The row's HTML: the title in its colour over the comment.
CString RowHTML(const CString& title, const CString& comment, int nRecordType);

// What both lists share; Shown is the row's preset, Store the user's list in the profile, Config
// the configuration's list and LoadConfig its reader.
template <class Shown, class Store, class Config, void (*LoadConfig)(Config&)>
class CPresetSelListT : public CHTMLSingleCheckList {
public:
    using Preset = typename std::remove_reference_t<decltype(std::declval<Config&>().m_Presets[0])>;

    // Refills the list. -1 checks again the title checked before, when it is still there; any
    // other index selects and checks that row.
    void LoadList(int nIndex = -1);
    // Selects and checks the row of the title (titles compared as stored); false when none shows it.
    BOOL SelectByName(const CString& title);
    // The preset of the checked row copied from its source as stored: the configuration for a
    // predefined row, the user's list otherwise. False without a ticked row or when the source no
    // longer has it (or the user's list cannot be read).
    BOOL GetSelectedPreset(Preset& out);
    // Removes the user preset shown in the row from the user's list and empties the control; the
    // caller refills it. False for a predefined row, a row the list does not hold, or a user's
    // list that cannot be read (nothing is saved then).
    BOOL DeleteUserPreset(int nRow);
    // The list's copy shown in the row, or null.
    Shown* GetPreset(int nRow) const;

protected:
    CxObjMap<CString, Shown*> m_map; // stored title to the row's preset, owned
};

} // namespace presets

// The version 2 list of the configurable reports' view.
class CRepPresetSelList2 : public presets::CPresetSelListT<TNRepPresetEx2, TNReportPresets2Ex,
                                                           xTNReportPresets2, &presets::LoadConfigPresets2> {
};

// The version 1 list of the visit reports' view and of the selection dialog.
class CRepPresetSelList : public presets::CPresetSelListT<xTNReportPresets::xTNRepPreset, TNReportPresetsEx,
                                                          xTNReportPresets, &presets::LoadConfigPresets> {};
