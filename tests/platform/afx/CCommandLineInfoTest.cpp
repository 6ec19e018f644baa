// The framework's command line: what each form of arguments asks for, and what the start-up does
// with it over the document fixture's one type (".txd").

#include "platform/afx/CCommandLineInfo.h"

#include "platform/base/sys/CommandLine.h"
#include "tests/platform/afx/DocViewFixture.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

using namespace docviewtest;

namespace {

// Feeds arguments to the parser through the process-wide command line, so TearDown has to empty it
// again or the next test would start with this one's arguments.
class CCommandLineInfoTest : public DocViewTest {
protected:
    void TearDown() override {
        platform::SetCommandLineArguments({});
        DocViewTest::TearDown();
    }
    // The list holds no program name: its first entry is already taken as a switch or a file, as
    // {u"a.txd"} giving FileOpen shows.
    void Parse(std::vector<std::u16string> arguments, CCommandLineInfo& info) {
        platform::SetCommandLineArguments(std::move(arguments));
        app->ParseCommandLine(info);
    }
};

TEST_F(CCommandLineInfoTest, EachFormOfArgumentsAsksForItsCommand) {
    // The rows mix "/" with "-" and lower with upper case. After "-PT" come the file, the printer,
    // the driver and the port, in that order, so "lpt1" and not "drv" has to reach m_strPortName.
    const struct {
        std::vector<std::u16string> arguments;
        CCommandLineInfo::ShellCommand command;
        const char16_t* file;
        const char16_t* printer;
        const char16_t* port;
        BOOL splash;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, u"", u"", u"", TRUE},
        {{u"a.txd"}, CCommandLineInfo::FileOpen, u"a.txd", u"", u"", TRUE},
        {{u"/p", u"a.txd"}, CCommandLineInfo::FilePrint, u"a.txd", u"", u"", TRUE},
        {{u"-PT", u"a.txd", u"Office", u"drv", u"lpt1"},
         CCommandLineInfo::FilePrintTo,
         u"a.txd",
         u"Office",
         u"lpt1",
         TRUE},
        {{u"/dde"}, CCommandLineInfo::FileDDE, u"", u"", u"", TRUE},
        {{u"/Embedding"}, CCommandLineInfo::FileNew, u"", u"", u"", FALSE},
        {{u"/regserver"}, CCommandLineInfo::AppRegister, u"", u"", u"", TRUE},
        {{u"-Unregister"}, CCommandLineInfo::AppUnregister, u"", u"", u"", TRUE},
        // A second plain name outside "/pt" is not a file of its own.
        {{u"a.txd", u"b.txd"}, CCommandLineInfo::FileOpen, u"a.txd", u"", u"", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : CString(c.arguments[0].c_str()).ToUtf8());
        // A new object for each row, so nothing parsed for one row reaches the next.
        CCommandLineInfo info;
        Parse(c.arguments, info);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, CString(c.file));
        EXPECT_EQ(info.m_strPrinterName, CString(c.printer));
        EXPECT_EQ(info.m_strPortName, CString(c.port));
        EXPECT_EQ(info.m_bShowSplash, c.splash);
    }
}

TEST_F(CCommandLineInfoTest, TheShellCommandOpensWhatWasAskedOrFails) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    const CString kept = folder.Path(u"kept.txd");
    // The open case needs a real file, so one is saved through a document whose frame is then
    // closed. The count must be back at 0 here, or the counts in the table would be off by one.
    CTextDoc* written = NewDoc();
    written->text = u"written";
    ASSERT_TRUE(written->OnSaveDocument(kept));
    FrameOf(written)->SendMessage(WM_CLOSE);
    ASSERT_EQ(DocumentsAlive(), 0);

    // FALSE covers both a file that cannot be opened and a registration command, which opens no
    // document at all; either way the count stays at 0.
    const struct {
        std::vector<std::u16string> arguments;
        BOOL result;
        int documents;
    } cases[] = {
        {{}, TRUE, 1}, // a new document of the only type
        {{kept.GetString()}, TRUE, 1},
        {{folder.Path(u"missing.txd").GetString()}, FALSE, 0},
        {{u"/Register"}, FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : CString(c.arguments[0].c_str()).ToUtf8());
        CCommandLineInfo info;
        Parse(c.arguments, info);
        EXPECT_EQ(app->ProcessShellCommand(info), c.result);
        EXPECT_EQ(DocumentsAlive(), c.documents);
        // Drops this row's document, so that the next row counts from 0 again.
        app->CloseAllDocuments(TRUE);
    }
}

} // namespace
