#pragma once
// Accelerator tables: C++ tables of ACCEL registered as RT_ACCELERATOR resources, loaded into
// handles, and matched against key messages by TranslateAccelerator.

#include <cstddef>

#include "platform/base/res/Resource.h"

struct MSG;
typedef MSG* LPMSG;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

HACCEL CreateAcceleratorTable(LPACCEL paccel, int cAccel);
// Tables from LoadAccelerators belong to the system: destroying one fails and leaves it.
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// With a null destination, the number of entries; else the number copied.
int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// The RT_ACCELERATOR resource of the module (a null module searches the chain); the same handle
// for every load of one resource.
HACCEL LoadAccelerators(HINSTANCE hInstance, LPCTSTR lpTableName);
// For WM_KEYDOWN and WM_SYSKEYDOWN, the first FVIRTKEY entry with the message's key whose Shift,
// Ctrl and Alt flags equal the keys' state (GetKeyState); for WM_CHAR and WM_SYSCHAR the first
// character entry with that character (FALT with WM_SYSCHAR only). A match sends WM_COMMAND with
// MAKEWPARAM(cmd, 1) and lParam 0 to the window and returns TRUE.
int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

namespace platform {

// The matching of TranslateAccelerator with the modifier state given: true and the command when an
// entry matches.
bool MatchAccelerator(HACCEL hAccTable, UINT message, WPARAM key, bool shift, bool control, bool alt,
                      WORD* cmd);

// Registers a static table as accelerator resource id when constructed:
//   static const ACCEL kMain[] = {{FVIRTKEY | FCONTROL, 'N', 57600}};
//   static platform::AcceleratorRegistration s_main(u"tandor2", platform::ResourceModuleKind::Program, 128,
//   kMain);
enum class ResourceModuleKind;
class AcceleratorRegistration {
public:
    AcceleratorRegistration(const char16_t* module, ResourceModuleKind kind, WORD id, const ACCEL* entries,
                            size_t count);
    template <size_t N>
    AcceleratorRegistration(const char16_t* module, ResourceModuleKind kind, WORD id,
                            const ACCEL (&entries)[N])
        : AcceleratorRegistration(module, kind, id, entries, N) {}
};

} // namespace platform
