/*
 * Checks that edits made in the print setup dialog are kept on IDOK and dropped on IDCANCEL. A
 * scripted modal plays the user: it records what it was handed, edits the setup in place and
 * returns the answer of the current case. The test then compares the stored setup with the
 * starting one.
 */
#include "platform/win/dialogs/PrintSetup.h"

#include <gtest/gtest.h>

#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

using platform::PrinterSetup;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class PrintSetupTest : public wintest::WinTest {
protected:
    void TearDown() override {
        // The stored setup is reached through free functions and outlives the fixture, so it is
        // emptied before the next test.
        platform::SetPrinterSetup({});
        WinTest::TearDown();
    }
};

TEST_F(PrintSetupTest, TheChoiceIsKeptOnlyWhenTheUserAccepts) {
    const HWND owner = Top(WS_POPUP | WS_VISIBLE);
    const PrinterSetup start{u"Office", false, 9};
    const struct {
        INT_PTR answer;
        bool kept;
    } cases[] = {{IDOK, true}, {IDCANCEL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set again in each round, because the accepted one leaves its edits behind.
        platform::SetPrinterSetup(start);
        PrinterSetup shown;
        HWND shownOwner = nullptr;
        ScriptModal(platform::test::kModalPrintSetup, [&](ModalContext& ctx) -> INT_PTR {
            shownOwner = ctx.hwnd;
            auto* setup = static_cast<PrinterSetup*>(ctx.details);
            // Copied before the edits below, which change the object behind ctx.details itself.
            shown = *setup;
            setup->landscape = true;
            setup->paper = 11; // A5
            return c.answer;
        });
        EXPECT_EQ(platform::RunPrintSetupDialog(owner), c.answer);
        EXPECT_EQ(shownOwner, owner);
        EXPECT_EQ(shown.printer, u"Office");
        EXPECT_FALSE(shown.landscape);
        EXPECT_EQ(shown.paper, 9);
        const PrinterSetup after = platform::GetPrinterSetup();
        EXPECT_EQ(after.printer, u"Office");
        EXPECT_EQ(after.landscape, c.kept);
        EXPECT_EQ(after.paper, c.kept ? 11 : 9);
    }
}

} // namespace
