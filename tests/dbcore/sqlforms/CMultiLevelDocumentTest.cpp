// Nested levels find the enclosing one that implements an interface through their co-window parents.

#include "dbcore/sqlforms/CMultiLevelDocument.h"

#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CWnd.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT idDocument = 30001;
constexpr UINT idGrid = 30002;
constexpr UINT idPage = 30003;

// A level: a co-window that answers one interface id, with or without the mix-in.
class CLevel : public CWnd, public CCoWnd, public CMultiLevelDocumentBase {
public:
    // InitCoWnd ties the co-window half to this same object, so a level can be linked and searched
    // although no real window is ever created for it.
    CLevel(UINT nInterface, bool bMixIn) : m_nInterface(nInterface), m_bMixIn(bMixIn) {
        InitCoWnd(this, kCoWndDialog);
    }
    // The level's own id gives the whole object, the mix-in's id gives the CMultiLevelDocumentBase
    // part or null, and other ids go on to CCoWnd. A level with m_bMixIn false still derives from
    // the mix-in but denies it when asked, which is how a level without one is played.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == m_nInterface)
            return this;
        if (nID == CMultiLevelDocumentBase::classID)
            return m_bMixIn ? CMultiLevelDocumentBase::GetBaseClass(nID, pszName) : nullptr;
        return CCoWnd::GetBaseClass(nID, pszName);
    }

private:
    UINT m_nInterface;
    bool m_bMixIn;
};

// The chain is grid, page, document. A level that answers the id counts only if it also hands out
// the mix-in, so idPage gives null, while the search for idDocument still has to pass through the
// page.
TEST(MultiLevelDocument, FindWalksUpTheCoWindowsFromTheCallersOwn) {
    CLevel document(idDocument, true);
    CLevel page(idPage, false);
    CLevel grid(idGrid, true);
    page.SetCoParent(&document);
    grid.SetCoParent(&page);
    auto mixIn = [](CLevel& level) { return static_cast<CMultiLevelDocumentBase*>(&level); };

    const struct {
        const char* name;
        UINT id;
        CMultiLevelDocumentBase* expected;
    } cases[] = {
        {"the enclosing document", idDocument, mixIn(document)},
        {"the caller itself", idGrid, mixIn(grid)},
        {"a level without the mix-in", idPage, nullptr},
        {"an id nobody answers", 30099, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.MultiLevelDocument_Find(c.id), c.expected);
    }
    // From the top nothing below is seen.
    EXPECT_EQ(document.MultiLevelDocument_Find(idGrid), nullptr);
    // The links are cut while all three levels are alive; the locals are then destroyed in reverse
    // order, grid first.
    grid.SetCoParent(nullptr);
    page.SetCoParent(nullptr);
}

TEST(MultiLevelDocument, AnObjectWithoutACoWindowFindsNothing) {
    struct CAlone : CMultiLevelDocumentBase {
    } alone;
    // Without a co-window there is nowhere to start the walk, so even the object's own class id is
    // not found, while GetBaseClass asked directly does answer it.
    EXPECT_EQ(alone.MultiLevelDocument_Find(CMultiLevelDocumentBase::classID), nullptr);
    EXPECT_EQ(alone.GetBaseClass(CMultiLevelDocumentBase::classID),
              static_cast<void*>(static_cast<CMultiLevelDocumentBase*>(&alone)));
}

} // namespace
