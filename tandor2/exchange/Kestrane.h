#pragma once
// The interface of the loader module for backups of the previous major version: a plug-in built
// apart from the program, loaded from the program's own folder. It reads a "tnxbkp.*.bkz" file and
// creates and fills its tables, named "mekt3_" + the old name, through the callback's query. The
// header needs nothing of the program, so a module is built from it alone.

// The module's file in the program's folder.
#define KESTRANE_MODULE_NAME "Kestrane.so"
// A module answering another version is not used.
#define KESTRANE_INTERFACE_VERSION 1

// What the program offers the module; the operations keep this order.
class CKestrane_Callback {
public:
    // Kind 0 an information line, 1 a warning, 2 an error; other kinds are ignored.
    virtual void Message(const char16_t* pszText, int nKind) = 0;
    // The text in the user's language; valid until the next call.
    virtual const char16_t* Translate(const char16_t* pszText) = 0;
    // Left to the module; the program ignores them.
    virtual void Notify(int nFirst, int nSecond) = 0;
    virtual void Notify(int nValue) = 0;
    // Runs one statement in the database being loaded; non-zero when it succeeded.
    virtual int RunQuery(const char16_t* pszSQL) = 0;

protected:
    virtual ~CKestrane_Callback() = default;
};

// The module's reader of one file; given back with Kestrane_End.
class CKestrane {
public:
    // Non-zero when the file is a backup the module can load.
    virtual int IsValid() = 0;
    // A plain-text description of the file; valid while the reader lives.
    virtual const char16_t* GetFileInfo() = 0;
    // Creates and fills the "mekt3_" tables; non-zero on success.
    virtual int Process() = 0;

protected:
    virtual ~CKestrane() = default;
};

extern "C" {
using Kestrane_InterfaceVersion_t = int (*)();
using Kestrane_Begin_t = CKestrane* (*)(const char16_t* pszFile, CKestrane_Callback* pCallback);
using Kestrane_End_t = void (*)(CKestrane* pReader);
}
