#pragma once
// Icons, cursors and bitmaps loaded from resources, from files and from the system's own set. Icon
// and cursor resources (RT_GROUP_ICON, RT_GROUP_CURSOR) hold a whole .ico/.cur file; bitmap
// resources a .bmp file (the file header may be left out). The handles belong to the drawing
// layer (DrawIconEx, DestroyIcon, DeleteObject).

#include "platform/base/res/Resource.h"

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_SHIELD MAKEINTRESOURCE(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_MONOCHROME = 0x00000001;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_LOADTRANSPARENT = 0x00000020;
constexpr UINT LR_DEFAULTSIZE = 0x00000040;
constexpr UINT LR_VGACOLOR = 0x00000080;
constexpr UINT LR_LOADMAP3DCOLORS = 0x00001000;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;
constexpr UINT LR_SHARED = 0x00008000;

// A null module loads the system's icons (IDI_*) and cursors (IDC_*). The handle is shared: the
// same one for every call, never destroyed.
HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName);
HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName);
// Bitmaps of a module (a null module has none); a new bitmap the caller deletes.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCTSTR lpBitmapName);
// cx, cy: the size wanted; 0 takes the picture's own size, or the system size with LR_DEFAULTSIZE.
// With LR_LOADFROMFILE the name is a file path (.bmp, .ico, .cur). LR_SHARED icons and cursors are
// handed out once per module, name and size. The colour-mapping flags (LR_LOADTRANSPARENT,
// LR_LOADMAP3DCOLORS, LR_MONOCHROME, LR_VGACOLOR) are not applied.
HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad);

namespace platform {

// The system cursor a handle stands for (the number of IDC_*), 0 for any other.
int StandardCursorId(HCURSOR hCursor);
// The Qt::CursorShape that shows a system cursor, or -1 when the cursor is a picture of its own.
int CursorShapeOf(HCURSOR hCursor);

} // namespace platform
