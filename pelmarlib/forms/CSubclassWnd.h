#pragma once
// The mix-in of dialogs and form views that, when a form opens, turns the standard child controls of
// its template (buttons, edits, statics, date pickers) into the library's controls, each joined to the
// form's co-window and owned by it, and passes the captions through the translation dictionary. It
// also fills %name% fields from named controls and cuts the children out of the form's background.

#include "pelmarlib/core/CBaseClass.h"
#include "platform/afx/CWnd.h"

class CCoWnd;
class CDC;
class CxString;

// The id CSubclassWnd answers in GetBaseClass.
constexpr UINT idSubclassWnd = 19229;

// The kinds of template control that SubclassCtrls converts.
enum class SubclassKind {
    OptionButton, // check boxes, radio buttons, three-state boxes, group boxes
    PushButton,   // push, default push, user-drawn and every other button kind
    Edit,
    SimpleStatic, // SS_SIMPLE
    Static,       // any other static but the etched lines
    DatePicker,
};

// Makes the library object of a kind, not yet bound to a window; null leaves the control as the
// template made it. A maker that needs its control set up does so before returning it.
using SubclassControlMaker = CWnd* (*)();
// Installs the maker of a kind (null: leave that kind alone); returns the one it replaces. Buttons,
// edits and statics have makers from the start (a simple static becomes an HTML static that never
// scrolls, any other a CxStatic); date pickers use the date edit's factory of the data exchange
// unless one is installed here.
SubclassControlMaker SetSubclassControlMaker(SubclassKind kind, SubclassControlMaker maker);

class CSubclassWnd : public virtual CBaseClass {
public:
    CSubclassWnd() = default;
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // The co-window of the form that carries the mix-in.
    virtual CCoWnd* GetCoWnd() = 0;

    // Converts the direct children that have no window object yet.
    void SubclassCtrls();
    // Converts one control of the form whose co-window lParam is (a CCoWnd*), unless it has a window
    // object already; the converted control is owned by that co-window. Always TRUE, so it serves as
    // a child enumeration's callback.
    static BOOL CALLBACK SubclassEnumChildWindowsProc(HWND hWnd, LPARAM lParam);
    // The captions of the statics and buttons below the form, then the form's own title.
    void TranslateWindow();
    // Each %name% becomes the value of the control whose co-window is named name.
    void ReplaceFields(CxString& sText);
    // Leaves the children (of the form or of pOther) out of the clipping region of pDC.
    void ExcludeClipCtrls(CDC* pDC, CWnd* pOther);

    // idSubclassWnd gives the mix-in, idBaseClass its CBaseClass part, anything else null.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    // The form's window, or null when it has none.
    CWnd* FormWnd();
};
