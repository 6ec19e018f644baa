/*
 * Eight groups hold their options as public members, and two pages collect the groups: six on
 * Interface, two on Debug. The value in braces is what an option is constructed with. The texts
 * shown to the user live in the .cpp, so an option is spread over both files.
 */
#pragma once
// The base library's option pages "Interface" and "Debug" and their groups. Every deliverable reads
// these options through the group pointers below, calling Get each time it needs a value; the
// pointers are set by the start-up pass and cleared again by the exit pass.

#include "pelmarlib/config/COptionsPage.h"

class COption_AutoCompleteParam : public COptionsGroup {
public:
    // The macro must also declare vProcessMessage, since the .cpp defines it for each group and no
    // group class spells it out.
    DECLARE_OPTIONS_GROUP(COption_AutoCompleteParam)

    CBoolOption EnablePopupMenu{1};
    CBoolOption IgnoreCase{1};
};

class COption_PopupLists : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_PopupLists)

    CBoolOption ShowCode{0};
};

class COption_DocumentsPanel : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_DocumentsPanel)

    CBoolOption AutoHide{1};
    CBoolOption CloseTabOnDblClick{1};
    // The only option here that holds a number; the rest are switches written as 0 or 1.
    CIntOption MaxWidth{100};
    CBoolOption PlaceBottom{1};
};

class COption_FontSize : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_FontSize)

    CBoolOption BigEditFont{1};
    CBoolOption BigListFont{1};
};

class COption_Grid : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_Grid)

    CBoolOption EnterMoveDown{0};
    CBoolOption HookTab{0};
};

class COption_Lists : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_Lists)

    CBoolOption DrawGrid{1};
    // Starts at 1, so the restriction on large lists is on from the beginning.
    CBoolOption DisableReverseSort{1};
};

class COption_Debug : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_Debug)

    CBoolOption Enabled{0};
    CBoolOption ROWID{0};
};

class COption_ExportImport : public COptionsGroup {
public:
    DECLARE_OPTIONS_GROUP(COption_ExportImport)

    CBoolOption DebugFull{0};
};

class COptionsPage_Interface : public COptionsPage {
    DECLARE_DYNAMIC(COptionsPage_Interface)
public:
    void Init(int bFirstPass) override;
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override;
};

class COptionsPage_Debug : public COptionsPage {
    DECLARE_DYNAMIC(COptionsPage_Debug)
public:
    void Init(int bFirstPass) override;
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override;
};

// Other source files must not use the pages from their own static constructors, as the order
// between files is not fixed.
extern COptionsPage_Interface cfgpelmarlibSettings_Interface;
extern COptionsPage_Debug cfgpelmarlibSettings_Debug;

extern COption_AutoCompleteParam* cfgAutoCompleteParam;
extern COption_PopupLists* cfgPopupLists;
extern COption_DocumentsPanel* cfgDocumentsPanel;
extern COption_FontSize* cfgFontSize;
extern COption_Grid* cfgGrid;
extern COption_Lists* cfgLists;
extern COption_Debug* cfgDebug;
extern COption_ExportImport* cfgExportImport;
