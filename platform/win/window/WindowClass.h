#pragma once
// Window classes: registered by name with their styles (CS_DBLCLKS decides double clicks), window
// procedure, extra bytes, cursor and background brush. The predefined classes ("BUTTON", "EDIT",
// the dialog class, ...) come from registrars that the controls add (platform::AddSystemClassRegistrar);
// they are system classes: they survive the test reset and cannot be unregistered.

#include "platform/win/window/Window.h"

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
typedef WNDCLASSW WNDCLASS;
typedef WNDCLASSW* LPWNDCLASS;

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
typedef WNDCLASSEXW WNDCLASSEX;
typedef WNDCLASSEXW* LPWNDCLASSEX;

// Get/SetClassLong(Ptr) indexes; non-negative indexes address the class's extra bytes.
constexpr int GCL_MENUNAME = -8;
constexpr int GCLP_MENUNAME = -8;
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCLP_HICON = -14;
constexpr int GCL_HMODULE = -16;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCL_HICONSM = -34;
constexpr int GCLP_HICONSM = -34;

// Returns the class atom, 0 when the name is taken (ERROR_CLASS_ALREADY_EXISTS) or the record is bad.
ATOM RegisterClass(const WNDCLASS* lpWndClass);
ATOM RegisterClassEx(const WNDCLASSEX* lpWndClass);
// Fails while windows of the class exist, and for system classes.
BOOL UnregisterClass(LPCTSTR lpClassName, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCTSTR lpClassName, LPWNDCLASS lpWndClass);
BOOL GetClassInfoEx(HINSTANCE hInstance, LPCTSTR lpszClass, LPWNDCLASSEX lpwcx);
int GetClassName(HWND hWnd, LPTSTR lpClassName, int nMaxCount);
DWORD GetClassLong(HWND hWnd, int nIndex);
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex);
DWORD SetClassLong(HWND hWnd, int nIndex, LONG dwNewLong);
ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

namespace platform {

// Registers a predefined class: it outlives ResetWindowSystem and UnregisterClass refuses it.
ATOM RegisterSystemClass(const WNDCLASSEX& wc);
// A function that registers predefined classes (with RegisterSystemClass). It runs once, the first
// time any class is looked up, so registrars may be added from static constructors.
typedef void (*SystemClassRegistrar)();
void AddSystemClassRegistrar(SystemClassRegistrar registrar);

} // namespace platform
