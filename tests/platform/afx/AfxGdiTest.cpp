// The GDI wrappers' handle lookup: a handle asked for as one kind answers with a wrapper of that
// kind, even when it was first wrapped as another.

#include "platform/afx/AfxGdi.h"

#include <gtest/gtest.h>

#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class AfxGdiTest : public afxtest::AfxTest {};

TEST_F(AfxGdiTest, AHandleFirstSeenAsAPlainObjectComesBackAsItsKind) {
    const HGDIOBJ pen = ::GetStockObject(BLACK_PEN);
    const HGDIOBJ brush = ::GetStockObject(WHITE_BRUSH);
    CGdiObject* plainPen = CGdiObject::FromHandle(pen);
    CGdiObject* plainBrush = CGdiObject::FromHandle(brush);
    CPen* asPen = CPen::FromHandle(reinterpret_cast<HPEN>(pen));
    CBrush* asBrush = CBrush::FromHandle(reinterpret_cast<HBRUSH>(brush));
    ASSERT_NE(asPen, nullptr);
    EXPECT_TRUE(asPen->IsKindOf(RUNTIME_CLASS(CPen)));
    EXPECT_EQ(asPen->m_hObject, pen);
    EXPECT_TRUE(asBrush->IsKindOf(RUNTIME_CLASS(CBrush)));
    // Asked again, the same wrappers; the plain ones stay as they were.
    EXPECT_EQ(CPen::FromHandle(reinterpret_cast<HPEN>(pen)), asPen);
    EXPECT_EQ(CGdiObject::FromHandle(pen), plainPen);
    EXPECT_EQ(CGdiObject::FromHandle(brush), plainBrush);
}

TEST_F(AfxGdiTest, SelectingAPenGivesThePreviousOneAsAPen) {
    CClientDC screen(nullptr);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CGdiObject* first = dc.SelectStockObject(WHITE_PEN); // the DC's pen seen as a plain object
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* previous = dc.SelectObject(&red);
    ASSERT_NE(previous, nullptr);
    EXPECT_TRUE(previous->IsKindOf(RUNTIME_CLASS(CPen)));
    EXPECT_EQ(previous->m_hObject, ::GetStockObject(WHITE_PEN));
    dc.SelectObject(CPen::FromHandle(reinterpret_cast<HPEN>(first->m_hObject)));
}

} // namespace
