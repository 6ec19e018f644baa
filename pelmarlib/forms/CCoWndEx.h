#pragma once
// The co-window of every form: the co-window and the apply protocol in one object, with the form's
// tooltip for control and error tips (the style IsCoWndStyle(1) tells callers it is there), the close
// confirmation, command icons and the anchored layout that keeps controls at fixed distances from the
// form's edges, other controls or guide points while the form is resized.

#include <map>
#include <memory>

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CCoForm.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/CPPToolTip.h"

// The id CCoWndEx answers in GetBaseClass.
constexpr UINT idCoWndEx = 19153;
// The id of CFloatCtrlEX.
constexpr UINT idFloatCtrlEX = 19154;

// IsCoWndStyle: the co-window has control tips and a tooltip.
constexpr DWORD kCoWndStyleTips = 1;

// Anchor bits of a layout entry.
constexpr DWORD kFloatTop = 0x1;
constexpr DWORD kFloatBottom = 0x2;
constexpr DWORD kFloatLeft = 0x4;
constexpr DWORD kFloatRight = 0x8;
// The bottom offset is measured to the control's top: it keeps its height and moves with the bottom.
constexpr DWORD kFloatMoveWithBottom = 0x10;

// Sent to a control that kept its rectangle on a layout pass, so it lays out its own children.
constexpr UINT WM_FLOATINGRELAYOUT = 32782;

// The control of the library's information bar at the left of library dialogs.
constexpr UINT kIdInfoBar = 5117;

// A control that decides its own layout rectangle when another entry takes it as a partner.
class CFloatCtrlEX : public virtual CBaseClass {
public:
    virtual void RecalcItemRect(CRect& rect) { (void)rect; }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

class CCoWndEx : public CCoWnd, public CCoForm {
public:
    // One layout entry: a control (or, with id 0, a guide point) placed in a place rectangle made of
    // the form's layout area, bound controls and partner entries.
    class CFloatingCtrl {
    public:
        CFloatingCtrl(UINT nID, DWORD dwFlags, CFloatingCtrl* pLeft = nullptr, CFloatingCtrl* pTop = nullptr,
                      CFloatingCtrl* pRight = nullptr, CFloatingCtrl* pBottom = nullptr);
        CFloatingCtrl(UINT nID, DWORD dwFlags, double dMaxWidth, double dMaxHeight, UINT nBoundID);
        // A guide point at the proportions of its place rectangle.
        CFloatingCtrl(double dHorzProportion, double dVertProportion, UINT nHorzBoundID, UINT nVertBoundID,
                      double dMaxWidth, double dMaxHeight);
        CFloatingCtrl(const CFloatingCtrl&) = default;
        CFloatingCtrl& operator=(const CFloatingCtrl&) = default;
        virtual ~CFloatingCtrl() = default;

        // Measures the offsets; 0 when the control is not on the form.
        virtual int OnInit(CCoWndEx* pForm);
        virtual void OnSize(CCoWndEx* pForm);
        // Screen coordinates of the unscrolled form.
        virtual CRect GetPlaceRect(CCoWndEx* pForm);
        virtual CRect GetItmRect(CCoWndEx* pForm, int bAsPartner);

        void SetMaxSize(double dMaxWidth, double dMaxHeight) {
            m_dMaxWidth = dMaxWidth;
            m_dMaxHeight = dMaxHeight;
        }

        int m_nLeft = 0;
        int m_nRight = 0;
        int m_nTop = 0;
        int m_nBottom = 0;
        DWORD m_dwFlags = 0;
        UINT m_nID = 0;
        double m_dMaxWidth = 0;
        double m_dMaxHeight = 0;
        double m_dHorzProportion = 1.0;
        double m_dVertProportion = 1.0;
        int m_nInitWidth = 0;
        int m_nInitHeight = 0;
        // The lowest height a control stretched between top and bottom takes; -1 for its initial
        // height. A control that scrolls its own content (a grid) may be given less, so that on a low
        // screen it shrinks instead of lying over the controls below it.
        int m_nMinHeight = -1;
        UINT m_nHorzBoundID = 0;
        UINT m_nVertBoundID = 0;
        CFloatingCtrl* m_pLeft = nullptr;
        CFloatingCtrl* m_pTop = nullptr;
        CFloatingCtrl* m_pRight = nullptr;
        CFloatingCtrl* m_pBottom = nullptr;

    private:
        // The control's window, or null when the form has none with the id.
        CWnd* Control(CCoWndEx* pForm) const;
        // The nearest sibling beyond the control's right or bottom edge on its row or column, and the
        // gap to it: a stretched control grows only up to it, so it never covers it.
        struct Neighbour {
            HWND hWnd = nullptr;
            int nGap = 0;
        };
        void FindNeighbours(CCoWndEx* pForm, CWnd* pControl, const CRect& rect);
        int NeighbourEdge(CCoWndEx* pForm, const Neighbour& neighbour, bool bHorz);
        Neighbour m_right;
        Neighbour m_below;
        bool m_bPlacing = false;
    };

    CCoWndEx() = default;
    ~CCoWndEx() override;

    int IsCoWndStyle(DWORD dwStyle) override { return static_cast<int>(dwStyle & kCoWndStyleTips); }
    // The registered icon, else the co-parent's.
    UINT GetCommandIcon(UINT nID) override;

    // ---- virtual operations added by the form

    // An icon resource for the form's window; 0 keeps the default icon.
    virtual UINT GetWindowIcon() { return 0; }
    // The close confirmation: save, stay or discard.
    virtual CloseDocumentActions OnCoBeforeClose();
    virtual void OnFloatingSize(CRect* pArea);
    // Keeps the form at least at its size when the layout started.
    virtual void OnFloatingSizing(UINT nEdge, RECT* pRect);
    virtual void OnFloatingSaveStart(CRect* pArea);
    // Flag 0 registers the standard entries; forms call the base and then register their own.
    virtual void OnFloatingInit(UINT nFlag);
    virtual void OnCoWndCreate();
    virtual void OnInitCtrlsTips();

    // ---- tips

    // The form's tooltip; its window is made over the form's window on first use, wrapping at the
    // form's client width (at least 200 pixels) divided by 1.5.
    CPPToolTip* GetToolTip();
    // An empty text removes the control's tip.
    void AddControlTip(CWnd* pControl, LPCWSTR pszText, ControlType nType = ctNone);
    void AddControlTip(UINT nControlID, LPCWSTR pszText, ControlType nType = ctNone);

    // ---- command icons

    void RegisterCommandIcon(UINT nCommandID, UINT nIconID) { m_commandIcons[nCommandID] = nIconID; }
    void ResetIconMap() { m_commandIcons.clear(); }

    // ---- layout

    // The form owns the entry from now on.
    CFloatingCtrl* RegisterFloatCtrl(CFloatingCtrl* pEntry);
    // Moves the control (form client coordinates) and measures its entry again.
    void FloatingControlMove(UINT nControlID, CRect rect);
    int IsFloatingStarted() const { return m_bFloatingStarted; }
    const CxObjArray<CFloatingCtrl*>& GetFloatingEntries() const { return m_floating; }
    CRect GetFloatingArea() const { return m_rcFloatingArea; }

    // ---- objects by id

    // The auto-hide tab bar of a dock-bar side as the frame stored it; only stored ids may be asked.
    CObject* GetAutoHideArea(UINT nDockBarID);
    // Stores the tab bar of a side; the map owns it from now on (a former one is deleted).
    void SetAutoHideArea(UINT nDockBarID, CObject* pArea);

    // idCoWndEx gives this object, idCoWnd its co-window, idCoForm the co-form, idBaseClass the CBaseClass
    // part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    // The caption of the close question: a view's document title, else the window text.
    virtual CString GetCloseCaption();
    // Sets the layout area from the area or the form's client rectangle (screen coordinates).
    void SetFloatingArea(const CRect* pArea);

    // Filled by a frame's code with its auto-hide tab bars (owned).
    std::map<UINT, std::unique_ptr<CObject>> m_objectsById;

private:
    CPPToolTip m_toolTip;
    HWND m_hToolTipForm = nullptr; // the form window the tooltip was made for
    std::map<UINT, UINT> m_commandIcons;
    CxObjArray<CFloatingCtrl*> m_floating;
    int m_bFloatingStarted = 0;
    CRect m_rcInitialWindow;
    CRect m_rcFloatingArea;
};
