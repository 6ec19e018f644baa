#pragma once
// Command targets and their message maps. An entry is a small static thunk made inside the class that
// declares the map: it casts the target to that class and calls the handler with the cracked
// arguments, so no member pointer is ever converted to a base class's (classes here have virtual and
// multiple bases). OnCmdMsg routes commands, control notifications, WM_NOTIFY records, reflected
// notifications and command-UI updates through the maps, derived class first.

#include <type_traits>

#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;
struct NMHDR;

// What a thunk is handed: the message, or the command with its code and extra record.
struct AFX_MSGCALL {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT nID = 0;           // command, control or notification id
    int nCode = 0;          // command or notification code
    void* pExtra = nullptr; // CCmdUI* for updates, AFX_NOTIFY* for notifications
    LRESULT result = 0;
};

// Returns whether the entry handled the call (FALSE from an _EX handler lets routing go on).
typedef BOOL (*AFX_PTHUNK)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    const UINT* pRegistered; // ON_REGISTERED_MESSAGE: the variable holding the id
    AFX_PTHUNK pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// A handler found by OnCmdMsg when it is asked for one instead of calling it.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    AFX_PTHUNK pfn = nullptr;
};

// The extra record of WM_NOTIFY routing.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Codes of OnCmdMsg: a command, an update of its user interface; notifications carry the message in
// the high word (MAKELONG(code, WM_NOTIFY)), reflected ones WM_REFLECT_BASE + the message.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// The framework's private messages.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT WM_HELPHITTEST = 0x0366;
constexpr UINT WM_EXITHELPMODE = 0x0367;
constexpr UINT WM_RECALCPARENT = 0x0368;
constexpr UINT WM_SIZECHILD = 0x0369;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr UINT WM_QUERYCENTERWND = 0x036B;
constexpr UINT WM_DISABLEMODAL = 0x036C;
constexpr UINT WM_FLOATSTATUS = 0x036D;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override;

    // Looks the command up in the maps; calls it, or with pHandlerInfo only tells whether (and where)
    // it would be handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // Runs the command-UI update of pCmdUI's id through the maps; TRUE when a handler took it.
    // With bDisableIfNoHndler a command without handler is disabled.
    void DoUpdateCmdUI(CCmdUI* pCmdUI, BOOL bDisableIfNoHndler);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry of the maps (derived first) matching the message, code and id; null for none.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT nMsg, UINT nCode, UINT nID);
};

// The user-interface state of one command: a menu item, a button, a control. DoUpdate asks the
// target's maps; a handler calls Enable, SetCheck, SetRadio and SetText.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;    // the menu of the item, when it is one
    CMenu* m_pSubMenu = nullptr; // the pop-up the item opens
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr; // a control, when it is one
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the update to pTarget; with bDisableIfNoHndler an item nobody updates is disabled.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

namespace afx_detail {

// The declaring class from the target handed to the thunk: static_cast where the language allows
// it, dynamic_cast through a virtual base.
template <class T> T* Down(CCmdTarget* p) {
    if constexpr (requires(CCmdTarget * q) { static_cast<T*>(q); }) {
        return static_cast<T*>(p);
    } else {
        return dynamic_cast<T*>(p);
    }
}

template <class T, auto F> BOOL CmdThunk(CCmdTarget* t, AFX_MSGCALL&) {
    (Down<T>(t)->*F)();
    return TRUE;
}
template <class T, auto F> BOOL CmdExThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    return (Down<T>(t)->*F)(c.nID) ? TRUE : FALSE;
}
template <class T, auto F> BOOL CmdRangeThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    (Down<T>(t)->*F)(c.nID);
    return TRUE;
}
BOOL UpdateContinues(CCmdUI* ui);
template <class T, auto F> BOOL UpdateThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    CCmdUI* ui = static_cast<CCmdUI*>(c.pExtra);
    ui->m_bContinueRouting = FALSE;
    (Down<T>(t)->*F)(ui);
    return UpdateContinues(ui) ? FALSE : TRUE;
}
template <class T, auto F> BOOL NotifyThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    (Down<T>(t)->*F)(n->pNMHDR, n->pResult);
    return TRUE;
}
template <class T, auto F> BOOL NotifyExThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    return (Down<T>(t)->*F)(n->pNMHDR, n->pResult) ? TRUE : FALSE;
}
template <class T, auto F> BOOL NotifyRangeThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    (Down<T>(t)->*F)(c.nID, n->pNMHDR, n->pResult);
    return TRUE;
}
template <class T, auto F> BOOL NotifyReflectExThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    AFX_NOTIFY* n = static_cast<AFX_NOTIFY*>(c.pExtra);
    return (Down<T>(t)->*F)(n->pNMHDR, n->pResult) ? TRUE : FALSE;
}
template <class T, auto F> BOOL ControlReflectExThunk(CCmdTarget* t, AFX_MSGCALL&) {
    return (Down<T>(t)->*F)() ? TRUE : FALSE;
}
template <class T, auto F> BOOL MessageThunk(CCmdTarget* t, AFX_MSGCALL& c) {
    c.result = (Down<T>(t)->*F)(c.wParam, c.lParam);
    return TRUE;
}

} // namespace afx_detail

// The maps. DECLARE_MESSAGE_MAP() goes into the class; BEGIN_MESSAGE_MAP(theClass, baseClass), the
// entries and END_MESSAGE_MAP() into one source file. Handlers are named &Class::Handler.
#define DECLARE_MESSAGE_MAP()                                                                                \
public:                                                                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;                                                        \
                                                                                                             \
private:

#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, type_name, baseClass)                                           \
    template <typename type_name> const AFX_MSGMAP* theClass<type_name>::GetMessageMap() const {             \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    template <typename type_name> const AFX_MSGMAP* theClass<type_name>::GetThisMessageMap() {               \
        typedef theClass<type_name> ThisClass;                                                               \
        typedef baseClass TheBaseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                        \
        typedef theClass ThisClass;                                                                          \
        typedef baseClass TheBaseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, 0, 0, nullptr, nullptr }                                                                         \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};            \
    return &messageMap;                                                                                      \
    }

constexpr UINT WM_COMMAND_ = 0x0111;
constexpr UINT WM_NOTIFY_ = 0x004E;

// Codes and ids are kept as their low 16 bits, as WM_COMMAND and NMHDR routing delivers them; only
// CN_UPDATE_COMMAND_UI keeps its full value.
#define AFX_CODE(code) static_cast<UINT>(static_cast<WORD>(static_cast<int>(code)))
#define AFX_ENTRY(msg, code, id, last, thunk)                                                                \
    {(msg),   (code), static_cast<UINT>(static_cast<WORD>(id)), static_cast<UINT>(static_cast<WORD>(last)),  \
     nullptr, (thunk)},

// Commands and their user-interface updates.
#define ON_COMMAND(id, memberFxn)                                                                            \
    AFX_ENTRY(WM_COMMAND_, AFX_CODE(CN_COMMAND), (id), (id), (&afx_detail::CmdThunk<ThisClass, memberFxn>))
#define ON_COMMAND_EX(id, memberFxn)                                                                         \
    AFX_ENTRY(WM_COMMAND_, AFX_CODE(CN_COMMAND), (id), (id), (&afx_detail::CmdExThunk<ThisClass, memberFxn>))
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                              \
    AFX_ENTRY(WM_COMMAND_, AFX_CODE(CN_COMMAND), (id), (idLast),                                             \
              (&afx_detail::CmdRangeThunk<ThisClass, memberFxn>))
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                           \
    AFX_ENTRY(WM_COMMAND_, AFX_CODE(CN_COMMAND), (id), (idLast),                                             \
              (&afx_detail::CmdExThunk<ThisClass, memberFxn>))
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                  \
    AFX_ENTRY(WM_COMMAND_, static_cast<UINT>(CN_UPDATE_COMMAND_UI), (id), (id),                              \
              (&afx_detail::UpdateThunk<ThisClass, memberFxn>))
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                    \
    AFX_ENTRY(WM_COMMAND_, static_cast<UINT>(CN_UPDATE_COMMAND_UI), (id), (idLast),                          \
              (&afx_detail::UpdateThunk<ThisClass, memberFxn>))

// Control notifications in WM_COMMAND: the handler takes no arguments (the _RANGE form the id).
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                               \
    AFX_ENTRY(WM_COMMAND_, AFX_CODE(wNotifyCode), (id), (id), (&afx_detail::CmdThunk<ThisClass, memberFxn>))
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                 \
    AFX_ENTRY(WM_COMMAND_, AFX_CODE(wNotifyCode), (id), (idLast),                                            \
              (&afx_detail::CmdRangeThunk<ThisClass, memberFxn>))
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                           \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND_, AFX_CODE(wNotifyCode), 0, 0,                                    \
              (&afx_detail::CmdThunk<ThisClass, memberFxn>))
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                        \
    AFX_ENTRY(WM_REFLECT_BASE + WM_COMMAND_, AFX_CODE(wNotifyCode), 0, 0,                                    \
              (&afx_detail::ControlReflectExThunk<ThisClass, memberFxn>))

// WM_NOTIFY records: handlers take (NMHDR*, LRESULT*) (the _RANGE form the id first).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                \
    AFX_ENTRY(WM_NOTIFY_, AFX_CODE(wNotifyCode), (id), (id), (&afx_detail::NotifyThunk<ThisClass, memberFxn>))
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                  \
    AFX_ENTRY(WM_NOTIFY_, AFX_CODE(wNotifyCode), (id), (idLast),                                             \
              (&afx_detail::NotifyRangeThunk<ThisClass, memberFxn>))
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                             \
    AFX_ENTRY(WM_NOTIFY_, AFX_CODE(wNotifyCode), (id), (id),                                                 \
              (&afx_detail::NotifyExThunk<ThisClass, memberFxn>))
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                            \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY_, AFX_CODE(wNotifyCode), 0, 0,                                     \
              (&afx_detail::NotifyThunk<ThisClass, memberFxn>))
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                         \
    AFX_ENTRY(WM_REFLECT_BASE + WM_NOTIFY_, AFX_CODE(wNotifyCode), 0, 0,                                     \
              (&afx_detail::NotifyReflectExThunk<ThisClass, memberFxn>))

// Any message: LRESULT handler(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                                       \
    AFX_ENTRY((message), 0u, 0, 0, (&afx_detail::MessageThunk<ThisClass, memberFxn>))
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                                   \
    {0xC000, 0, 0, 0, &(nMessageVariable), (&afx_detail::MessageThunk<ThisClass, memberFxn>)},
#define ON_THREAD_MESSAGE(message, memberFxn) ON_MESSAGE(message, memberFxn)

// Button notifications.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(7, id, memberFxn)
// Edit notifications.
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(0x0500, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(0x0501, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(0x0601, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(0x0602, id, memberFxn)
// List box notifications.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(3, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(5, id, memberFxn)
// Combo box notifications.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(2, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(3, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(4, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(6, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(8, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(9, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(10, id, memberFxn)
// Static notifications.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(0, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(1, id, memberFxn)
