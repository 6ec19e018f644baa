#pragma once
// The library's HTML drawer: the system's small HTML dialect (fonts, colours, alignment, rules,
// tabs, links, tables, icons, images, resource strings and live input controls) drawn with the
// layer's GDI into a device context. The owner calls PrepareOutput when the text, the width or the
// font change and DrawPreparedOutput on every paint, and forwards mouse moves, clicks and timer
// ticks. Every count and size read from markup is bounded, so a hostile text cannot exhaust memory.

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/afx/AfxTypes.h"
#include "platform/base/string/CString.h"
#include "platform/kits/drawmanager/CPPDrawManager.h"
#include "platform/win/WinApi.h"

class CWnd;
class CxImageA;

// Owners that handle links themselves; true when the link was handled.
class CPPHtmlDrawer_UrlProcessor {
public:
    virtual ~CPPHtmlDrawer_UrlProcessor() = default;
    virtual BOOL ProcessUrl(LPCTSTR pszUrl) = 0;
};

class CPPHtmlDrawer {
public:
    // Limits on what markup may ask for.
    static constexpr int kMaxStyleDepth = 512;
    static constexpr int kMaxTableDepth = 16;
    // Tables nested deeper than this are not measured a second time to fit their place.
    static constexpr int kMaxShrinkDepth = 4;
    static constexpr int kMaxTableCells = 16384;
    static constexpr int kMaxTableSide = 1024;
    static constexpr int kMaxCount = 64;    // line breaks and tab stops of one tag
    static constexpr int kMaxPixels = 8192; // any width, height or thickness
    static constexpr int kMaxFontHeight = 500;

    struct _STRUCT_CHANGESTYLE {
        CString strTag;
        int nSizeFont = 16;
        int nWeightFont = FW_NORMAL;
        BOOL bItalicFont = FALSE;
        BOOL bUnderlineFont = FALSE;
        BOOL bStrikeOutFont = FALSE;
        BOOL bOverlineFont = FALSE;
        CString sFaceFont = u"Verdana";
        COLORREF crText = 0;
        COLORREF crBkgnd = 0xFFFFFF;
        COLORREF crBorderLight = 0;
        COLORREF crBorderDark = 0;
        COLORREF crMidBkgnd = 0xFFFFFF;
        COLORREF crEndBkgnd = 0xFFFFFF;
        int nBkMode = TRANSPARENT;
        int nBkEffect = -1;
        CString strBkImage;
        int nHorzAlign = 0;
        int nVertAlign = 3;
        int nBorderStyle = 0;
        int nBorderWidth = 0;
        int nWidth = 0;
        int nHeight = 0;
        int nTextTransform = 0;
        int nCellPadding = 2;
        int nCellSpacing = 0;
        int nTypeLink = 0;
        CString sHyperlink;
    };

    struct _STRUCT_HTMLLINE {
        int nWidthLine = 0;
        int nHeightLine = 0;
        int nDescentLine = 0;
        int nAddPercentWidth = 0;
        int nHorzAlign = 0;
        int nSpaceChars = 0;
        BOOL bWrappedLine = FALSE;
    };

    struct _STRUCT_CELL {
        int nColSpan = 0;
        int nRowSpan = 0;
        int nWidth = 0;
        int nHeight = 0;
        int nFullWidth = 0;
        int nFullHeight = 0;
        BOOL bFixedWidth = FALSE;
        int nLimit = 0; // the width its content wraps at when the table had to shrink, else 0
    };

    struct _STRUCT_TABLE {
        std::vector<std::vector<_STRUCT_CELL>> cells;
        std::vector<int> width;
        std::vector<int> height;
        std::vector<BOOL> fixed_width;
        std::vector<int> limit; // per column, set when the natural widths did not fit
    };

    struct _STRUCT_IMAGE {
        int nIndexImageList = 0;
        int nIdRes = 0;
        int nIdDll = 0;
        int nHandle = 0;
        int cx = 0;
        int cy = 0;
        int nWidth = 100;
        int nHeight = 100;
        int nSpeed = 0;
        DWORD nStyles = 0;
        DWORD nHotStyles = 0;
        BOOL bUseMask = FALSE;
        BOOL bPercentWidth = TRUE;
        BOOL bPercentHeight = TRUE;
        COLORREF crMask = RGB(255, 0, 255);
        CString strSrcFile;
        CString strPathDll;
    };

    struct _STRUCT_HYPERLINK {
        RECT rcArea{};
        int nTypeLink = 0;
        int nIndexLink = 0;
        CString sHyperlink;
    };

    struct _STRUCT_ANIMATION {
        int nIndex = 0;
        int nMaxImages = 0;
        int nTimerCount = 0;
        int nSpeed = 0;
    };

    CPPHtmlDrawer();
    virtual ~CPPHtmlDrawer();
    CPPHtmlDrawer(const CPPHtmlDrawer&) = delete;
    CPPHtmlDrawer& operator=(const CPPHtmlDrawer&) = delete;

    // ---- the owner's side
    void PrepareOutput(HDC hDC, LPCTSTR lpszHtml, LPSIZE lpSize);
    void DrawPreparedOutput(HDC hDC, LPCRECT lpRect, const PAINTSTRUCT* pPaint = nullptr);
    void Draw(HDC hDC, LPCTSTR lpszHtml, LPPOINT lpPoint);

    BOOL OnSetCursor(LPPOINT lpPoint);
    void OnLButtonDown(LPPOINT lpPoint);
    BOOL OnTimer();
    void JumpToHyperlink(int nLink);
    int PtInHyperlink(LPPOINT lpPoint) const;
    void GetHyperlinkRect(int nIndex, LPRECT lpRect) const;

    void SetCallbackRepaint(HWND hWnd, UINT nMessage, LPARAM lParam = 0);
    void SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam = 0);
    void SetUrlProcessor(CPPHtmlDrawer_UrlProcessor* pProcessor) { m_pUrlProcessor = pProcessor; }
    void SetHyperlinkCursor(HCURSOR hCursor = nullptr);
    HCURSOR GetHyperlinkCursor() const { return m_hLinkCursor; }
    void SetDefaultCursor();
    void EnableOutput(BOOL bEnable = TRUE) { m_bIsEnable = bEnable; }
    void SetDisabledColor(COLORREF color) { m_crDisabled = color; }
    void SetMaxWidth(int nWidth) { m_nMaxWidth = nWidth > 0 ? nWidth : 0; }
    int GetMaxWidth() const { return m_nMaxWidth; }
    void SetTabSize(int nSize) { m_nTabSize = nSize > 0 ? nSize : 32; }
    void SetWindow(CWnd* pWnd) { m_pWnd = pWnd; }
    void SetStartID(UINT nID) { m_nStartID = nID; }
    CPPDrawManager* GetDrawManager() { return &m_drawManager; }

    // ---- markup
    static void SetListOfTags();
    static void AddTagToList(LPCTSTR lpszName, int nID, LPCTSTR lpszStack);
    static int GetTagFromList(const CString& sTag, CString& strNameStack, BOOL& bCloseTag);
    void SetListSpecChars();
    void AddSpecChar(LPCTSTR lpszAlias, LPCTSTR lpszValue);
    void ReplaceSpecChars();
    void EnableEscapeSequences(BOOL bEnable = TRUE) { m_bEnableEscapeSequences = bEnable; }
    // The prepared text of the last PrepareOutput.
    const CString& GetPreparedText() const { return m_csHtmlText; }

    CString SearchNextTag(const CString& str, CString& strTag, int& nIndex) const;
    CString GetTagBody(const CString& str, int& nIndex) const;
    CString SplitTag(CString& sTag) const;
    CString GetNextProperty(const CString& str, int& nIndex, CString& sProperty) const;
    CString GetNameOfTag(const CString& str, int& nIndex) const;
    BOOL SearchTag(const CString& str, int& nIndex, std::u16string_view sTag) const;
    // The first of `tags` at or after nIndex by SearchTag's rule, in one walk: its place in `tags`,
    // or -1 (nIndex then the text's length) when none is left.
    static int SearchFirstTag(const CString& str, int& nIndex,
                              std::initializer_list<std::u16string_view> tags);
    BOOL GetIndexNextAlphaNum(const CString& str, int& nIndex, BOOL bWithOperators = FALSE) const;
    TCHAR GetIndexNextChars(const CString& str, int& nIndex, const CString& sChars) const;
    TCHAR GetIndexNextNoChars(const CString& str, int& nIndex, const CString& sChars) const;
    BOOL GetBeginParameter(const CString& str, int& nIndex, TCHAR chBegin = u':') const;
    CString GetParameterString(const CString& str, int& nIndex, TCHAR chBegin = u':',
                               const CString& sStop = u";") const;
    static COLORREF GetColorByName(LPCTSTR lpszColor, COLORREF crDefColor = 0);
    // The colour of a name; none when the name is no colour's.
    static std::optional<COLORREF> FindColorName(LPCTSTR lpszColor);

    // ---- styles
    void SetDefaultCssStyles();
    void SetCssStyles(LPCTSTR lpszCssString = nullptr);
    void SetCssStyles(DWORD dwIdCssString, LPCTSTR lpszPathDll = nullptr);
    LPCTSTR GetCssStyles() const { return m_strCssStyles.GetString(); }
    LPCTSTR GetTextStyle(LPCTSTR lpszStyleName) const;
    void SetTextStyle(LPCTSTR lpszStyleName, LPCTSTR lpszStyleValue);
    void RemoveTextStyle(LPCTSTR lpszStyleName);
    void AddToTextStyle(LPCTSTR lpszStyleName, LPCTSTR lpszStyleValue);
    void SelectNewHtmlStyle(LPCTSTR lpszNameStyle, _STRUCT_CHANGESTYLE& cs);
    void UnpackTextStyle(CString strStyle, _STRUCT_CHANGESTYLE& cs);
    // A length as written: its number and unit, read once (a rule's lengths apply at every tag).
    struct Length {
        enum Unit { kNone, kPercent, kPx, kEx, kEm, kIn, kCm, kMm, kPt, kPc, kPlain };
        Unit unit = kNone; // kNone: empty, the default holds
        long long nNumber = 0;
    };
    static Length ReadLength(const CString& str);
    int LengthIn(const Length& length, int nDefault, BOOL bFont = FALSE) const;
    // The colour a value names; none when it names none and the default holds.
    std::optional<COLORREF> ReadColor(const CString& str) const;
    // A rule's properties as read from its text, in order (a property the drawer does not know is
    // left out).
    struct StyleProperty {
        int nProperty;
        CString sValue;
        // Read with the rule for the properties that take one.
        Length length;
        std::optional<COLORREF> color;
    };
    using StyleProperties = std::vector<StyleProperty>;
    StyleProperties ReadTextStyle(CString strStyle) const;
    void ApplyTextStyle(const StyleProperties& props, _STRUCT_CHANGESTYLE& cs) const;
    void SetDefaultStyles(_STRUCT_CHANGESTYLE& cs);
    BOOL StoreRestoreStyle(BOOL bRestore);
    void UpdateContext();
    const _STRUCT_CHANGESTYLE& GetCurrentStyle() const { return m_defStyle; }
    _STRUCT_CHANGESTYLE& CurrentStyle() { return m_defStyle; }
    // Binds the drawer to a DC outside a pass (for the value parsers that measure).
    void SetDC(HDC hDC) { m_hDC = hDC; }

    int GetStyleFontStyle(const CString& str, BOOL bDefault) const;
    int GetStyleFontWeight(const CString& str, int nDefault) const;
    int GetStyleHorzAlign(const CString& str, int nDefault) const;
    int GetStyleVertAlign(const CString& str, int nDefault) const;
    int GetStyleTextTransform(const CString& str, int nDefault) const;
    COLORREF GetStyleColor(const CString& str, COLORREF crDefault) const;
    int StyleBorderWidth(const CString& str, int nDefault) const;
    int StyleBorder(const CString& str, int nDefault) const;
    void StyleTextDecoration(const CString& str, _STRUCT_CHANGESTYLE& cs) const;
    int GetLengthUnit(const CString& str, int nDefault, BOOL bFont = FALSE) const;
    static BOOL IsPercentableValue(const CString& str);
    CString GetStyleString(CString str, const CString& strDefault) const;
    void GetStyleFontShortForm(CString& str);
    int GetStyleBkgndEffect(CString& str, int nDefault) const;
    DWORD GetStyleImageShortForm(CString& str) const;
    static const LOGFONT* GetSystemToolTipFont();

    // ---- layout
    void DrawHtml(LPSIZE lpSize, LPCRECT lpRect);
    SIZE DrawHtmlString(CString& sHtml, LPCRECT lpRect);
    int InitNewLine(int x);
    void Tag_NewLine(LPPOINT lpPoint, int nNum, LPSIZE lpSize);
    void Tag_Tabulation(LPPOINT lpPoint, int nNum);
    int VerticalAlignText(int y, int nHeight);
    int VerticalAlignImage(int y, int nHeight);
    CString GetWordWrap(CString& str, int nMaxSize, int& nRealSize);
    static int GetCountOfChars(const CString& str, TCHAR ch = u' ');
    void StoreHyperlinkArea(int left, int top, int right, int bottom);
    void CallbackOnRepaint(int nIndexLink);
    void CallbackOnClickHyperlink(LPCTSTR sLink);

    // ---- tables
    SIZE DrawHtmlTable(CString& sTable, LPCRECT lpRect);
    void DrawHtmlTableRow(CString& sRow, LPCRECT lpRect, _STRUCT_TABLE& st, int nRow);
    void DrawHtmlTableCell(CString& sCell, LPCRECT lpRect, _STRUCT_CELL& sc);
    SIZE GetTableDimensions(const CString& sTable);
    void SearchEndOfTable(const CString& str, int& nIndex) const;
    void SearchEndOfRow(const CString& str, int& nIndex) const;
    void SearchEndOfCell(const CString& str, int& nIndex) const;
    SIZE AnalyseCellParam(CString& sProperties, _STRUCT_CHANGESTYLE& cs, BOOL bTable);
    int GetTableWidth(CString& str, int nClientWidth, int nMinWidth, BOOL bSet = FALSE);
    CString SearchPropertyOfTag(const CString& str, int& nIndex) const;
    const std::vector<_STRUCT_TABLE>& GetTables() const { return m_arrTables; }
    const std::vector<_STRUCT_HTMLLINE>& GetLines() const { return m_arrHtmlLine; }

    // ---- images, resources, controls
    HICON GetIconFromResources(DWORD dwID, int nWidth = 0, int nHeight = 0) const;
    HICON GetIconFromFile(LPCTSTR lpszPath, int nWidth = 0, int nHeight = 0) const;
    HICON GetIconFromDll(DWORD dwID, int nWidth = 0, int nHeight = 0, LPCTSTR lpszPathDll = nullptr) const;
    HBITMAP GetBitmapFromResources(DWORD dwID) const;
    HBITMAP GetBitmapFromFile(LPCTSTR lpszPath) const;
    HBITMAP GetBitmapFromDll(DWORD dwID, LPCTSTR lpszPathDll = nullptr) const;
    CString GetStringFromResource(DWORD dwID) const;
    CString GetStringFromDll(DWORD dwID, LPCTSTR lpszPathDll = nullptr) const;
    CString GetResCommandPrompt(UINT nID, UINT nNumParam = 0) const;
    // Only among the resource modules the program registered: no code module is ever loaded.
    BOOL LoadResourceDll(LPCTSTR lpszPathDll, DWORD dwFlags = 0);
    void SetResourceDll(HINSTANCE hInstDll = nullptr);
    void SetImageList(UINT nIdBitmap, int cx, int cy, int nCount, COLORREF crMask = RGB(255, 0, 255));
    void SetImageList(HBITMAP hBitmap, int cx, int cy, int nCount, COLORREF crMask = RGB(255, 0, 255));
    void SetImageShadow(int nOffsetX, int nOffsetY, BYTE nDarkness = 50, BOOL bGradient = TRUE,
                        int nDepthX = 7, int nDepthY = 7);
    BOOL IsImageWithShadow(const _STRUCT_IMAGE& si) const;
    void AnalyseImageParam(CString& strTag, _STRUCT_IMAGE& si);
    void DrawBackgroundImage(HDC hDC, int nDestX, int nDestY, int nWidth, int nHeight, CString strNameImage);
    void AddCtrlComment(CWnd* pWnd, LPCTSTR lpszComment, int nType);
    void AddCtrlNameMap(UINT nID, LPCTSTR lpszName);
    void UpdateCtrlPos(CWnd* pWnd, const CRect& rc);
    CWnd* GetControl(UINT nID) const;
    CWnd* GetControl(LPCTSTR lpszName) const;
    // Whether the drawer has made an embedded control (its windows lie over the drawing).
    bool HasControls() const { return !m_mapCtrls.empty(); }

private:
    struct Impl;

    LOGFONT StyleFont() const;
    void SelectFont();
    void ReleaseFont();
    void TextMetrics();
    SIZE Measure(const CString& s) const { return Measure(s, s.GetLength()); }
    SIZE Measure(const CString& s, int nCount) const; // its first nCount characters, uncopied
    // A run as its style shows it: the text transform applied, white space collapsed to one space.
    void PrepareRun(CString& run) const;
    // The width of what follows a run up to the next place a line may break (no white space and
    // only inline style tags in between), measured in its own fonts; the style is left as it was.
    int GlueWidth(const CString& str, int nIndex, CString sTag);
    // The word GlueWidth walked last: where each of its steps began in the run's text and the width
    // before it. Its later pieces start at those steps in the same style, so their widths follow.
    struct GlueChain {
        const CString* pText = nullptr;
        std::vector<std::pair<int, int>> steps;
        int nTotal = 0;
        bool bComplete = false;
    };
    // Drawing pass: one part of a run at the point; nWidth becomes the width it took.
    void DrawTextPart(CString sPart, int x, int y, int nAvail, int& nWidth);
    void DispatchTag(CString& sTag, CString& sProps, POINT& pt, SIZE& sz, const RECT& rc);
    void Tag_Rule(CString& sProps, POINT& pt, const RECT& rc);
    void Tag_Image(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc);
    void Tag_Icon(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc);
    void Tag_ImageList(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc);
    void Tag_String(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc);
    void Tag_Control(int nTag, CString& sProps, POINT& pt, SIZE& sz, const RECT& rc);
    // An object of the size at the point: may end the line first, aligns it (on nAlignHeight),
    // keeps it as a link area, advances over it; returns where to draw it.
    POINT PlaceObject(int cx, int cy, int nAlignHeight, POINT& pt, SIZE& sz, const RECT& rc);
    // The image's effect flags for now: hot while its link is hovered, one colour while disabled.
    DWORD EffectFor(const _STRUCT_IMAGE& si) const;
    HINSTANCE ModuleByName(LPCTSTR lpszPathDll) const;
    const _STRUCT_HTMLLINE* LineAt(int nIndex) const;

    // Tag names by length, then by their bytes: a lookup compares whole names with one memcmp and
    // needs no order of letters (nothing walks the table in order).
    struct TagNameLess {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
            if (a.size() != b.size()) {
                return a.size() < b.size();
            }
            return std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) < 0;
        }
    };
    static std::map<std::u16string, std::pair<int, CString>, TagNameLess>& TagTable();

    // Tables of the drawer.
    std::vector<std::pair<CString, CString>> m_arrSpecChars;
    BOOL m_bEnableEscapeSequences = TRUE;
    CString m_csHtmlText;

    // Styles.
    _STRUCT_CHANGESTYLE m_defStyle;
    std::vector<_STRUCT_CHANGESTYLE> m_arrStack;
    // The rules by name as written, and as read once (tags select the same few over and over).
    struct StyleRules {
        std::map<CString, CString> texts;
        std::map<CString, std::shared_ptr<const StyleProperties>> properties;
    };
    // Shared with the other drawers until this one changes them: every drawer starts with the
    // default rules, and most never change them.
    std::shared_ptr<StyleRules> m_rules;
    StyleRules& OwnRules();
    CString m_strCssStyles;
    LOGFONT m_lfDefault{};
    HFONT m_hFont = nullptr;
    LOGFONT m_lfSelected{}; // what m_hFont was made from
    HFONT m_hOldFont = nullptr;
    TEXTMETRIC m_tm{};

    // The pass.
    HDC m_hDC = nullptr;
    RECT m_rcOutput{};
    BOOL m_bIsMeasuring = TRUE;
    int m_nMaxWidth = 0;
    int m_nTabSize = 32;
    std::vector<_STRUCT_HTMLLINE> m_arrHtmlLine;
    int m_nCurLine = 0;
    _STRUCT_HTMLLINE m_hline;
    int m_nLineShift = 0;   // drawing: how far alignment moved the line from the left edge
    int m_nDrawnOnLine = 0; // drawing: content width of the line drawn so far
    int m_nSpacesDrawn = 0; // drawing: spaces of the line drawn so far
    BOOL m_bLineUsed = FALSE;
    BOOL m_bAfterSpace = FALSE;   // the line's text so far ends with a space: another collapses
    BOOL m_bBreakPending = FALSE; // a wrap took the space the line ended with: break before more text
    RECT m_rcRun{};               // the rectangle of the run being laid out
    GlueChain m_glue;
    // What the pass last gave the DC for text, none outside a pass: most tags and runs leave it as
    // it was, and each call to the DC looks the DC up.
    struct TextColours {
        int nBkMode;
        COLORREF crText;
        COLORREF crBkgnd;
    };
    std::optional<TextColours> m_dcColours;
    bool m_bJustifying = true; // the DC may stretch spaces, as far as the pass knows
    void Justify(int nExtra, int nCount);
    void ApplyTextColours();
    int m_nTableDepth = 0;

    // Links.
    std::vector<_STRUCT_HYPERLINK> m_arrLinks;
    int m_nCurIndexLink = -1;
    int m_nHoverIndexLink = -2;
    HWND m_hRepaintWnd = nullptr;
    UINT m_nRepaintMsg = 0;
    LPARAM m_lRepaintParam = 0;
    HWND m_hLinkWnd = nullptr;
    UINT m_nLinkMsg = 0;
    LPARAM m_lLinkParam = 0;
    CPPHtmlDrawer_UrlProcessor* m_pUrlProcessor = nullptr;
    HCURSOR m_hLinkCursor = nullptr;

    BOOL m_bIsEnable = TRUE;
    COLORREF m_crDisabled = 0;

    // Tables.
    std::vector<_STRUCT_TABLE> m_arrTables;
    int m_nCurTable = -1;

    // Images.
    int m_nShadowOffsetX = 4;
    int m_nShadowOffsetY = 4;
    int m_nShadowDepthX = 7;
    int m_nShadowDepthY = 7;
    BYTE m_nShadowDarkness = 50;
    BOOL m_bShadowGradient = TRUE;
    COLORREF m_crShadow = RGB(128, 128, 128);
    std::map<int, std::unique_ptr<CxImageA>> m_mapImages;
    HIMAGELIST m_hImageList = nullptr;
    int m_szImageList_cx = 0;
    int m_szImageList_cy = 0;
    HINSTANCE m_hResInst = nullptr;
    BOOL m_bFreeInstDll = FALSE;
    std::vector<_STRUCT_ANIMATION> m_arrAni;
    int m_nCurIndexAni = -1;

    // Embedded controls.
    CWnd* m_pWnd = nullptr;
    UINT m_nStartID = 0;
    UINT m_nNextCtrlID = 0;
    std::map<UINT, std::unique_ptr<CWnd>> m_mapCtrls;
    std::map<CString, UINT> m_mapCtrlNames;

    CPPDrawManager m_drawManager;
};
