/*
 * Supplies the constants and records that code exchanges with a "RichEdit20W" control; nothing
 * here executes. A message is sent with its matching record, whose mask or flags field takes bits
 * from the constant family of the same purpose. Format records need cbSize and dwMask filled in
 * before they are sent. The ENM_ bits given to EM_SETEVENTMASK decide which optional notifications
 * reach the parent, and the records that begin with an NMHDR carry their details.
 */
#pragma once
// Styles, messages, notifications and records of the "RichEdit20W" control, Windows' own numbers.
// Character positions count a paragraph break as the two characters "\r\n", as the edit control's do.

#include "platform/win/Handles.h"
#include "platform/win/controls/CommonStyles.h"
#include "platform/win/gdi/Font.h"

#define RICHEDIT_CLASS (u"RichEdit20W")

// Rich edit window styles
constexpr DWORD ES_SAVESEL = 0x00008000;
constexpr DWORD ES_SUNKEN = 0x00004000;
// Shares its bit with ES_NUMBER of the plain edit control, just as ES_NOOLEDRAGDROP shares one
// with ES_UPPERCASE, so a style word can be interpreted only together with the window class.
constexpr DWORD ES_DISABLENOSCROLL = 0x00002000;
constexpr DWORD ES_SELECTIONBAR = 0x01000000;
constexpr DWORD ES_NOOLEDRAGDROP = 0x00000008;

// The end is exclusive, and equal ends are a caret. In "ab\r\ncd" the second paragraph starts at
// 4, so "cd" is {4, 6}.
struct CHARRANGE {
    LONG cpMin;
    LONG cpMax; // -1 (with cpMin 0) stands for the end of the text
};
// The caller supplies the buffer, and the record has no field for its size. The range {4, 6} needs
// three characters, the null included.
struct TEXTRANGE {
    CHARRANGE chrg;
    LPTSTR lpstrText; // room for cpMax - cpMin characters and the terminating null
};
typedef TEXTRANGE TEXTRANGEW;
struct GETTEXTLENGTHEX {
    DWORD flags;
    UINT codepage;
};

// Messages
constexpr UINT EM_CANPASTE = 0x0432;
// Message numbers lie above WM_USER (0x0400), so they have this meaning only when sent to a rich
// edit window. This one fills a CHARRANGE and so avoids the 16-bit positions packed into
// EM_GETSEL's result.
constexpr UINT EM_EXGETSEL = 0x0434;
constexpr UINT EM_EXLIMITTEXT = 0x0435;
constexpr UINT EM_EXLINEFROMCHAR = 0x0436;
constexpr UINT EM_EXSETSEL = 0x0437;
constexpr UINT EM_FINDTEXT = 0x0438;
constexpr UINT EM_GETCHARFORMAT = 0x043A;
constexpr UINT EM_GETEVENTMASK = 0x043B;
constexpr UINT EM_GETPARAFORMAT = 0x043D;
constexpr UINT EM_GETSELTEXT = 0x043E;
constexpr UINT EM_HIDESELECTION = 0x043F;
constexpr UINT EM_SELECTIONTYPE = 0x0442;
constexpr UINT EM_SETBKGNDCOLOR = 0x0443;
constexpr UINT EM_SETCHARFORMAT = 0x0444;
// The mask starts out as ENM_NONE, so even EN_CHANGE does not arrive until it is asked for.
constexpr UINT EM_SETEVENTMASK = 0x0445;
constexpr UINT EM_SETPARAFORMAT = 0x0447;
constexpr UINT EM_SETTARGETDEVICE = 0x0448;
constexpr UINT EM_STREAMIN = 0x0449;
constexpr UINT EM_STREAMOUT = 0x044A;
constexpr UINT EM_GETTEXTRANGE = 0x044B;
constexpr UINT EM_SETOPTIONS = 0x044D;
constexpr UINT EM_GETOPTIONS = 0x044E;
constexpr UINT EM_FINDTEXTEX = 0x044F;
constexpr UINT EM_REDO = 0x0454;
constexpr UINT EM_CANREDO = 0x0455;
constexpr UINT EM_AUTOURLDETECT = 0x045B;
constexpr UINT EM_GETTEXTEX = 0x045E;
constexpr UINT EM_GETTEXTLENGTHEX = 0x045F;
constexpr UINT EM_SETTEXTEX = 0x0461;
constexpr UINT EM_FINDTEXTW = 0x047B;
constexpr UINT EM_FINDTEXTEXW = 0x047C;

// Notifications (EN_MSGFILTER and later come as WM_NOTIFY)
constexpr UINT EN_MSGFILTER = 0x0700;
constexpr UINT EN_REQUESTRESIZE = 0x0701;
constexpr UINT EN_SELCHANGE = 0x0702;
// Needs ENM_LINK in the event mask and text that carries the CFE_LINK effect.
constexpr UINT EN_LINK = 0x070B;

// Event mask
constexpr DWORD ENM_NONE = 0x00000000;
constexpr DWORD ENM_CHANGE = 0x00000001;
constexpr DWORD ENM_UPDATE = 0x00000002;
constexpr DWORD ENM_SCROLL = 0x00000004;
// Together with ENM_MOUSEEVENTS this controls EN_MSGFILTER, which has no mask bit of its own name.
constexpr DWORD ENM_KEYEVENTS = 0x00010000;
constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
constexpr DWORD ENM_REQUESTRESIZE = 0x00040000;
constexpr DWORD ENM_SELCHANGE = 0x00080000;
constexpr DWORD ENM_LINK = 0x04000000;

// The NMHDR comes first so that the lParam of WM_NOTIFY can be read as an NMHDR and, once its code
// is known, as the full record. The same holds for SELCHANGE and ENLINK.
struct MSGFILTER {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
};
struct ENLINK {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};

// Selection types (SELCHANGE, EM_SELECTIONTYPE)
constexpr WORD SEL_EMPTY = 0x0000;
constexpr WORD SEL_TEXT = 0x0001;
// A flag added to SEL_TEXT: several selected characters give 0x0005, so test bits rather than
// compare values.
constexpr WORD SEL_MULTICHAR = 0x0004;

// Character formats
struct CHARFORMATW {
    // The size tells the control whether it was handed this record or the longer CHARFORMAT2W,
    // which begins with the same fields.
    UINT cbSize;
    // Selects the fields that count. To remove bold, set CFM_BOLD here and leave CFE_BOLD out of
    // dwEffects; without the mask bit, nothing changes.
    DWORD dwMask;
    DWORD dwEffects;
    // A twip is a twentieth of a point, so 12 points are 240, which RTF writes as \fs24.
    LONG yHeight; // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
};
struct CHARFORMAT2W {
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    LONG yHeight;
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    LCID lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
};
typedef CHARFORMATW CHARFORMAT;
typedef CHARFORMAT2W CHARFORMAT2;

constexpr DWORD CFM_BOLD = 0x00000001;
constexpr DWORD CFM_ITALIC = 0x00000002;
constexpr DWORD CFM_UNDERLINE = 0x00000004;
constexpr DWORD CFM_STRIKEOUT = 0x00000008;
constexpr DWORD CFM_PROTECTED = 0x00000010;
constexpr DWORD CFM_LINK = 0x00000020;
constexpr DWORD CFM_WEIGHT = 0x00400000;
constexpr DWORD CFM_BACKCOLOR = 0x04000000;
constexpr DWORD CFM_CHARSET = 0x08000000;
constexpr DWORD CFM_OFFSET = 0x10000000;
constexpr DWORD CFM_FACE = 0x20000000;
constexpr DWORD CFM_COLOR = 0x40000000;
constexpr DWORD CFM_SIZE = 0x80000000;
constexpr DWORD CFM_EFFECTS =
    CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK;
// Leaves out CFM_BACKCOLOR and CFM_WEIGHT, whose fields exist only in CHARFORMAT2W; add them
// explicitly when those fields matter.
constexpr DWORD CFM_ALL = CFM_EFFECTS | CFM_SIZE | CFM_FACE | CFM_OFFSET | CFM_CHARSET;

constexpr DWORD CFE_BOLD = 0x00000001;
constexpr DWORD CFE_ITALIC = 0x00000002;
constexpr DWORD CFE_UNDERLINE = 0x00000004;
constexpr DWORD CFE_STRIKEOUT = 0x00000008;
constexpr DWORD CFE_PROTECTED = 0x00000010;
constexpr DWORD CFE_LINK = 0x00000020;
// Uses the bit of its mask, as CFE_AUTOCOLOR does with CFM_COLOR: masked and set means the system
// colour, masked and clear means the colour field.
constexpr DWORD CFE_AUTOBACKCOLOR = CFM_BACKCOLOR;
constexpr DWORD CFE_AUTOCOLOR = 0x40000000;

// EM_SETCHARFORMAT / EM_GETCHARFORMAT targets
constexpr WPARAM SCF_DEFAULT = 0x0000;
constexpr WPARAM SCF_SELECTION = 0x0001;
// A modifier of SCF_SELECTION: the two are passed together as 0x0003.
constexpr WPARAM SCF_WORD = 0x0002;
constexpr WPARAM SCF_ALL = 0x0004;

// Paragraph formats
constexpr int MAX_TAB_STOPS = 32;
struct PARAFORMAT {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent; // twips, the first line's indent
    LONG dxRightIndent;
    LONG dxOffset; // the later lines' indent relative to the first line's
    WORD wAlignment;
    // Number of rgxTabs entries in use, at most MAX_TAB_STOPS.
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
};
// Repeats the fields of PARAFORMAT in the same order and then extends them, so cbSize again tells
// the two apart.
struct PARAFORMAT2 {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
    LONG dySpaceBefore;
    LONG dySpaceAfter;
    LONG dyLineSpacing;
    SHORT sStyle;
    BYTE bLineSpacingRule;
    BYTE bOutlineLevel;
    WORD wShadingWeight;
    WORD wShadingStyle;
    WORD wNumberingStart;
    WORD wNumberingStyle;
    WORD wNumberingTab;
    WORD wBorderSpace;
    WORD wBorderWidth;
    WORD wBorders;
};

constexpr DWORD PFM_STARTINDENT = 0x00000001;
constexpr DWORD PFM_RIGHTINDENT = 0x00000002;
constexpr DWORD PFM_OFFSET = 0x00000004;
constexpr DWORD PFM_ALIGNMENT = 0x00000008;
constexpr DWORD PFM_TABSTOPS = 0x00000010;
constexpr DWORD PFM_NUMBERING = 0x00000020;
// Makes dxStartIndent a change added to the present indent, where PFM_STARTINDENT makes it an
// absolute value.
constexpr DWORD PFM_OFFSETINDENT = 0x80000000;

constexpr WORD PFA_LEFT = 1;
// Right is 2 and centre is 3. ParaFormat::align uses the same numbers, and the RTF writer switches
// on them as literals.
constexpr WORD PFA_RIGHT = 2;
constexpr WORD PFA_CENTER = 3;
constexpr WORD PFA_JUSTIFY = 4;

// Streams
typedef DWORD(CALLBACK* EDITSTREAMCALLBACK)(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);
// The control calls pfnCallback repeatedly with dwCookie passed through. The callback reports the
// bytes it moved through pcb, and a nonzero return stops the transfer and ends up in dwError.
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};

constexpr WPARAM SF_TEXT = 0x0001;
constexpr WPARAM SF_RTF = 0x0002;
// Equal to SF_TEXT | SF_RTF numerically, so the formats are values to compare, not independent
// bits.
constexpr WPARAM SF_RTFNOOBJS = 0x0003;
constexpr WPARAM SF_TEXTIZED = 0x0004;
constexpr WPARAM SF_UNICODE = 0x0010;
// For code page 1251 (0x04E3) as text the whole value is 0x04E30021.
constexpr WPARAM SF_USECODEPAGE = 0x0020; // the code page in the high word
constexpr WPARAM SFF_PLAINRTF = 0x4000;
constexpr WPARAM SFF_SELECTION = 0x8000;

// Finding text
struct FINDTEXTW {
    CHARRANGE chrg;
    LPCWSTR lpstrText;
};
// chrg is the range to search; chrgText receives the range of the match.
struct FINDTEXTEXW {
    CHARRANGE chrg;
    LPCWSTR lpstrText;
    CHARRANGE chrgText;
};
typedef FINDTEXTW FINDTEXT;
typedef FINDTEXTEXW FINDTEXTEX;

constexpr WPARAM FR_DOWN = 0x00000001;
constexpr WPARAM FR_WHOLEWORD = 0x00000002;
constexpr WPARAM FR_MATCHCASE = 0x00000004;

// EM_SETTEXTEX / EM_GETTEXTEX
struct SETTEXTEX {
    DWORD flags;
    UINT codepage;
};
struct GETTEXTEX {
    // Counts bytes, not characters: ten UTF-16 units and the null need 22.
    DWORD cb; // bytes in the buffer
    DWORD flags;
    UINT codepage; // 1200 for UTF-16
    LPCSTR lpDefaultChar;
    LPBOOL lpUsedDefChar;
};

constexpr DWORD ST_DEFAULT = 0x0000;
constexpr DWORD ST_KEEPUNDO = 0x0001;
constexpr DWORD ST_SELECTION = 0x0002;
constexpr DWORD ST_NEWCHARS = 0x0004;
constexpr DWORD ST_UNICODE = 0x0008;

constexpr DWORD GT_DEFAULT = 0x0000;
constexpr DWORD GT_USECRLF = 0x0001;
constexpr DWORD GT_SELECTION = 0x0002;
constexpr DWORD GT_RAWTEXT = 0x0004;

constexpr DWORD GTL_DEFAULT = 0x0000;
constexpr DWORD GTL_USECRLF = 0x0001;
constexpr DWORD GTL_PRECISE = 0x0002;
constexpr DWORD GTL_CLOSE = 0x0004;
constexpr DWORD GTL_NUMCHARS = 0x0008;
constexpr DWORD GTL_NUMBYTES = 0x0010;

// Options (EM_SETOPTIONS / EM_GETOPTIONS)
constexpr DWORD ECO_AUTOWORDSELECTION = 0x00000001;
constexpr DWORD ECO_AUTOVSCROLL = 0x00000040;
constexpr DWORD ECO_AUTOHSCROLL = 0x00000080;
constexpr DWORD ECO_NOHIDESEL = 0x00000100;
constexpr DWORD ECO_READONLY = 0x00000800;
constexpr DWORD ECO_WANTRETURN = 0x00001000;
constexpr DWORD ECO_SAVESEL = 0x00008000;
constexpr DWORD ECO_SELECTIONBAR = 0x01000000;

constexpr WPARAM ECOOP_SET = 0x0001;
constexpr WPARAM ECOOP_OR = 0x0002;
// Keeps only the options passed along, so clearing one option means passing the complement of its
// bit.
constexpr WPARAM ECOOP_AND = 0x0003;
constexpr WPARAM ECOOP_XOR = 0x0004;
