/*
 * Checks exceptions that are thrown as pointers: which class each throw function raises, what data
 * the object carries, how system and errno codes become causes, what text comes out and what
 * Delete frees. Tests that provoke a throw go through Catch, which hands them the live object, so
 * they look at its fields first and end with Delete. Message reads the text through a buffer whose
 * size the test picks. The code-to-cause mappings are tables in which a row pairs one code with
 * the cause it must give.
 */
#include "platform/base/except/Exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// Runs f, expects it to throw a CException* of class T, and returns the caught exception's data.
template <class T, class F> T* Catch(F f) {
    // The handler takes the base class pointer, so an exception of the wrong class is still caught
    // here and reported by its class name instead of escaping from the test.
    try {
        f();
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(T::GetThisClass())) << e->GetRuntimeClass()->m_lpszClassName;
        // The cast itself checks nothing; the IsKindOf test above is what vouches for it. The
        // object is still alive, and the caller has to Delete it.
        return static_cast<T*>(e);
    }
    // Reached only when f returns normally. The null lets callers stop at ASSERT_NE before they
    // touch the object.
    ADD_FAILURE() << "nothing thrown";
    return nullptr;
}

std::u16string Message(const CException& e, UINT size = 256) {
    // Filled with '#' and not with zeros, so the terminator that c_str() relies on below has to
    // come from GetErrorMessage.
    std::u16string buffer(size, u'#');
    // Starts at 99 so that finding 0 afterwards proves the call wrote the help number itself.
    UINT help = 99;
    e.GetErrorMessage(buffer.data(), size, &help);
    EXPECT_EQ(help, 0u);
    return std::u16string(buffer.c_str());
}

} // namespace

TEST(ExceptionTest, ThrowFunctionsThrowTheirClassByPointer) {
    CUserException* user = Catch<CUserException>([] { AfxThrowUserException(); });
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_FALSE(user->IsKindOf(RUNTIME_CLASS(CFileException)));
    user->Delete();

    CNotSupportedException* ns = Catch<CNotSupportedException>([] { AfxThrowNotSupportedException(); });
    ASSERT_NE(ns, nullptr);
    ns->Delete();

    CInvalidArgException* ia = Catch<CInvalidArgException>([] { AfxThrowInvalidArgException(); });
    ASSERT_NE(ia, nullptr);
    ia->Delete();

    CFileException* file =
        Catch<CFileException>([] { AfxThrowFileException(CFileException::diskFull, 112, _T("Z:\\x.dat")); });
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_cause, CFileException::diskFull);
    // The cause and the system error are separate arguments, so both are checked: 112 must come
    // back as given, not replaced by the cause number.
    EXPECT_EQ(file->m_lOsError, 112);
    EXPECT_EQ(file->m_strFileName, _T("Z:\\x.dat"));
    file->Delete();

    CArchiveException* archive =
        Catch<CArchiveException>([] { AfxThrowArchiveException(CArchiveException::badSchema, _T("a.bin")); });
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->m_cause, CArchiveException::badSchema);
    EXPECT_EQ(archive->m_strFileName, _T("a.bin"));
    archive->Delete();
}

TEST(ExceptionTest, MemoryExceptionIsSharedAndSurvivesDelete) {
    // Throwing must not need memory: the same object every time, which Delete leaves alone.
    CMemoryException* first = Catch<CMemoryException>([] { AfxThrowMemoryException(); });
    ASSERT_NE(first, nullptr);
    first->Delete();
    CMemoryException* second = Catch<CMemoryException>([] { AfxThrowMemoryException(); });
    EXPECT_EQ(first, second);
    // The text is read after the first Delete and through the same address, so an object freed by
    // that Delete would be read after its end.
    EXPECT_EQ(Message(*second), u"Out of memory.");
    second->Delete();
}

TEST(ExceptionTest, CauseNumbersAreMfcs) {
    // Literals pin the enumerators: inserting or reordering one fails here, while the tests that
    // use the names would still pass. The two classes number their causes separately, endOfFile
    // being 14 for files and 3 for archives, so a cause means nothing without its class.
    EXPECT_EQ(CFileException::genericException, 1);
    EXPECT_EQ(CFileException::fileNotFound, 2);
    EXPECT_EQ(CFileException::accessDenied, 5);
    EXPECT_EQ(CFileException::sharingViolation, 11);
    EXPECT_EQ(CFileException::endOfFile, 14);
    EXPECT_EQ(CArchiveException::readOnly, 2);
    EXPECT_EQ(CArchiveException::endOfFile, 3);
    EXPECT_EQ(CArchiveException::badIndex, 5);
    EXPECT_EQ(CArchiveException::badSchema, 7);
    EXPECT_EQ(CArchiveException::bufferFull, 8);
}

TEST(ExceptionTest, OsErrorAndErrnoMapToCauses) {
    struct Case {
        // Holds a Win32 code in the first table and an errno value in the second, where the loop
        // casts it back to int.
        LONG osError;
        int cause;
    };
    // Several codes may share a cause: 25 and 131 both give badSeek, 5 and 183 both give
    // accessDenied. Codes without a cause of their own, here 9999 and -1, end as genericException,
    // while 0 means no error.
    const Case osCases[] = {
        {0, CFileException::none},
        {2, CFileException::fileNotFound},
        {3, CFileException::badPath},
        {4, CFileException::tooManyOpenFiles},
        {5, CFileException::accessDenied},
        {6, CFileException::invalidFile},
        {25, CFileException::badSeek},
        {131, CFileException::badSeek},
        {32, CFileException::sharingViolation},
        {33, CFileException::lockViolation},
        {38, CFileException::endOfFile},
        {112, CFileException::diskFull},
        {123, CFileException::badPath},
        {183, CFileException::accessDenied},
        {9999, CFileException::genericException},
        {-1, CFileException::genericException},
    };
    for (const Case& c : osCases)
        EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << c.osError;

    // The two number spaces must not be mixed up. EIO is 5 on Linux and gives hardIO here, while 5
    // as a Win32 code gives accessDenied above.
    const Case errnoCases[] = {
        {0, CFileException::none},
        {ENOENT, CFileException::fileNotFound},
        {EACCES, CFileException::accessDenied},
        {EBADF, CFileException::invalidFile},
        {EMFILE, CFileException::tooManyOpenFiles},
        {ENOSPC, CFileException::diskFull},
        {ENOTDIR, CFileException::badPath},
        {EIO, CFileException::hardIO},
        {EXDEV, CFileException::genericException},
    };
    for (const Case& c : errnoCases)
        EXPECT_EQ(CFileException::ErrnoToException(int(c.osError)), c.cause) << c.osError;

    // Only the code is passed, so the cause has to be derived from it: 32 becomes
    // sharingViolation, and 32 itself is kept beside it.
    CFileException* e = Catch<CFileException>([] { CFileException::ThrowOsError(32, _T("f")); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
    EXPECT_EQ(e->m_lOsError, 32);
    e->Delete();
}

TEST(ExceptionTest, GetErrorMessageNamesTheFileAndRespectsTheBuffer) {
    CFileException notFound(CFileException::fileNotFound, 2, _T("Z:\\data\\Клиенты.dat"));
    EXPECT_EQ(Message(notFound), u"Z:\\data\\Клиенты.dat was not found.");
    // Cut to the buffer, always terminated.
    EXPECT_EQ(Message(notFound, 6), u"Z:\\da");
    UINT help = 0;
    // A null buffer is refused with FALSE although the size given with it is 10.
    EXPECT_FALSE(notFound.GetErrorMessage(nullptr, 10, &help));

    CArchiveException eof(CArchiveException::endOfFile);
    // No file name was passed, so the text falls back to speaking of an unnamed file.
    EXPECT_EQ(Message(eof), u"An attempt was made to access an unnamed file past its end.");
    CArchiveException odd(42);
    // 42 is none of the pinned causes. The wording is left open, but some text must still come
    // out.
    EXPECT_FALSE(Message(odd).empty());

    // A user exception has no text of its own: the user has been told already.
    CUserException user;
    // The 'x' in front shows that the buffer is emptied even when the call returns FALSE.
    TCHAR buffer[8] = {u'x'};
    EXPECT_FALSE(user.GetErrorMessage(buffer, 8));
    EXPECT_EQ(buffer[0], 0);
}

TEST(ExceptionTest, DeleteLeavesExceptionsThatDoNotAutoDelete) {
    auto* owned = new CFileException;
    owned->Delete(); // freed (ASan would report a leak otherwise)
    CFileException onStack;
    // Auto delete is on after construction, which the heap object above relies on, so a stack
    // object has to switch it off before Delete.
    onStack.m_bAutoDelete = FALSE;
    onStack.Delete(); // must not free a stack object
    EXPECT_EQ(onStack.m_cause, CFileException::none);
}
