/*
 * Checks how a report document builds and keeps its page, how progress pages and error boxes are
 * filled in, and how export files are written, protected and cleared away. CCountingDoc counts its
 * builds, which lets a test tell a kept page from a fresh one. The export tests work on real
 * files: a run writes into a folder of its own with a lock file beside it, and its first export
 * clears what ended runs left. EndReportExportRun lets one process play several runs in turn.
 */
#include "pelmarlib/html/CRepDoc.h"

#include "pelmarlib/html/ReportExport.h"
#include "platform/base/res/Resource.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FileLock.h"
#include "platform/base/fs/PathMap.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class CCountingDoc : public CRepDoc {
public:
    void OnInitHTML(CAccStringT& acc) override {
        ++builds;
        acc.Append(u"<p>report</p>");
    }
    CString GetReportTitle() override { return u"A&B <Отчет>"; }
    using CRepDoc::MakeProgressPage;
    int builds = 0;
};

using CRepDocTest = AppFoldersFixture;

// The second GetHTML returns the kept page, so the count stays at 1; Clear drops that page and the
// third call builds again. The step still reaches 3, since it moves on even when nothing is built
// and Clear does not set it back.
TEST_F(CRepDocTest, BuildsOnlyWhenTheAccumulatorIsEmpty) {
    CCountingDoc doc;
    EXPECT_EQ(doc.GetHTML(), u"<p>report</p>");
    EXPECT_EQ(doc.GetHTML(), u"<p>report</p>");
    EXPECT_EQ(doc.builds, 1);
    doc.Clear();
    EXPECT_EQ(doc.GetHTML(), u"<p>report</p>");
    EXPECT_EQ(doc.builds, 2);
    // Showing the loading page moved the progress on once per call.
    EXPECT_EQ(doc.m_nStep, 3);
}

// Six calls on one document take the highlight through five cells and back to the first. The
// second argument alternates: with 0 the text goes in as HTML, with 1 it is escaped.
TEST_F(CRepDocTest, ProgressPagesMoveTheHighlightedCell) {
    CCountingDoc doc;
    for (int call = 0; call < 6; ++call) {
        const CString page = doc.MakeProgressPage(u"a<b", call % 2);
        const int sel = page.Find(u"background-color:#d6ff17");
        ASSERT_GE(sel, 0);
        // Cells before the highlighted one.
        int before = 0;
        for (int at = page.Find(u"<td style='border:4px"); at >= 0 && at < sel;
             at = page.Find(u"<td style='border:4px", at + 1))
            ++before;
        // The count is one more than the index: on call 0 one cell start comes before the colour,
        // on call 4 five do, and on call 5 it is one again.
        EXPECT_EQ(before - 1, call % 5) << call;
        EXPECT_GE(page.Find(call % 2 ? u"a&lt;b" : u"a<b"), 0) << call;
        EXPECT_LT(page.Find(u"%PROGRESS%"), 0);
        EXPECT_LT(page.Find(u"%BODY%"), 0);
    }
}

// A nonzero condition comes back as it is and leaves the page empty. Zero comes back as 0 and
// appends a box in which both texts are escaped.
TEST_F(CRepDocTest, RepCheckTrueAppendsAnEscapedErrorBox) {
    CCountingDoc doc;
    EXPECT_EQ(doc.RepCheckTrue(1, u"a<b", u"x"), 1);
    EXPECT_TRUE(doc.m_html.IsEmpty());
    EXPECT_EQ(doc.RepCheckTrue(0, u"a<b", u"x&y"), 0);
    const CString box = doc.m_html.GetString();
    EXPECT_GE(box.Find(u"a&lt;b"), 0);
    EXPECT_GE(box.Find(u"x&amp;y"), 0);
    EXPECT_GE(box.Find(u"Ошибка"), 0);
    EXPECT_LT(box.Find(u"%ERRTITLE%"), 0);
}

// Sections are looked up one by one: BODY comes from the program's pages, while ERROR, which they
// lack, still comes from the library's. Without that fallback a failed check would add no visible
// message.
TEST_F(CRepDocTest, AProgramsPagesWithoutAnErrorSectionStillShowErrors) {
    // The program's own 6492 replaces the library's, without "ERROR" (as the register's does).
    const std::string program = "[BODY]<p>%BODY%</p>[][PROGRESS]%BODY%%PROGRESS%[]"
                                "[PROGRESS.ITEM]<i></i>[][PROGRESS.ITEM.SEL]<b></b>[]";
    HINSTANCE module =
        platform::RegisterResourceModule(u"program-pages", platform::ResourceModuleKind::Program);
    ASSERT_TRUE(platform::RegisterResourceCopy(module, RT_HTML, MAKEINTRESOURCE(6492), program.data(),
                                               static_cast<DWORD>(program.size()), false));
    CHTMLTemplate pages;
    LoadReportPagesTemplate(pages);
    EXPECT_EQ(pages.GetTemplate(u"BODY"), u"<p>%BODY%</p>");
    EXPECT_GE(pages.GetTemplate(u"ERROR").Find(u"%ERRTITLE%"), 0); // the library's box

    CCountingDoc doc;
    EXPECT_EQ(doc.RepCheckTrue(0, u"нет данных", u"x"), 0);
    const CString box = doc.m_html.GetString();
    EXPECT_GE(box.Find(u"нет данных"), 0);
    EXPECT_GE(box.Find(u"background-color:Orange"), 0);
    // The pages would otherwise stay registered and change what later tests in this process load.
    platform::UnregisterResourceModule(module);
}

// The page is given from outside, not built, so Clear must not lose it: the next GetHTML shows the
// same data again.
TEST_F(CRepDocTest, PreInitedDocumentsShowTheirOwnPage) {
    CRepDocPreInited doc;
    EXPECT_EQ(doc.GetReportTitle(), u"Отчет");
    doc.SetReportData(u"Сводка", u"<p>ready</p>");
    EXPECT_EQ(doc.GetReportTitle(), u"Сводка");
    EXPECT_EQ(doc.GetHTML(), u"<p>ready</p>");
    doc.Clear();
    EXPECT_EQ(doc.GetHTML(), u"<p>ready</p>");
}

// Follows one file from writing to removal. The content must be plain UTF-8 bytes with no byte
// order mark, and both the file and its folders must be closed to other users.
TEST_F(CRepDocTest, ExportFilesArePrivateUtf8AndRemovedAsLeftovers) {
    const CString path = WriteReportExportFile(u"rep", u"html", u"<p>Клиент &amp; карта</p>");
    ASSERT_FALSE(path.IsEmpty()) << App().GetErrorMessage() << GetReportExportFolder();
    EXPECT_EQ(path.Find(GetReportExportFolder() + u"rep("), 0) << path;
    EXPECT_GE(path.Find(u"\\ReportExports\\"), 0);
    EXPECT_EQ(path.Right(5), u".html");
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(path.GetString(), native));
    std::ifstream in(native, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "<p>\xD0\x9A\xD0\xBB\xD0\xB8\xD0\xB5\xD0\xBD\xD1\x82 &amp; "
                           "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0</p>");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(native.c_str(), &file), 0);
    ASSERT_EQ(::stat(native.substr(0, native.rfind('/')).c_str(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // The inner rfind finds the slash before the file name and the outer one the slash before the
    // run's folder, which leaves the parent that all runs share.
    ASSERT_EQ(::stat(native.substr(0, native.rfind('/', native.rfind('/') - 1)).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The run's own files stay while it runs; ended without removing them, the next run's first
    // export takes them away with their folder.
    RemoveReportExportLeftovers();
    EXPECT_EQ(::stat(native.c_str(), &file), 0);
    const std::string ended = native.substr(0, native.rfind('/'));
    pelmar_detail::EndReportExportRun();
    ASSERT_FALSE(WriteReportExportFile(u"rep", u"html", u"<p>next</p>").IsEmpty());
    EXPECT_NE(::stat(native.c_str(), &file), 0);
    EXPECT_NE(::stat(ended.c_str(), &folder), 0);
    // The lock file lies beside the run's folder, not in it, so removing the folder alone would
    // leave it behind.
    EXPECT_NE(::stat((ended + ".lock").c_str(), &folder), 0);
}

// Two copies of the program running at once: the first export of the second leaves what the first
// exported (its lock is held), and takes away what ended runs left.
TEST_F(CRepDocTest, TheFirstExportOfARunLeavesTheExportsOfACopyStillRunning) {
    const std::string exports = "appdata/Pelmar/Tandor2/ReportExports/";
    MakeFile(exports + "4242-live/rep(t0001).html", "<p>live</p>");
    platform::FileLock live; // another running copy
    // The lock must count as held although this same process holds it, through another object.
    ASSERT_TRUE(live.TryAcquire(CString(Win(exports + "4242-live.lock"))));
    MakeFile(exports + "4343-ended/rep(t0002).html", "<p>ended</p>");
    MakeFile(exports + "4343-ended.lock", "");
    MakeFile(exports + "4444-nolock/rep(t0003).html", "<p>crashed before its lock</p>");
    MakeFile(exports + "rep(t0004).xml", "<Workbook/>"); // loose, from before the runs' folders

    // Cleaning is done by the first export of a run only, so an earlier run in this process has to
    // be ended first.
    pelmar_detail::EndReportExportRun(); // this test's export is the first of a run
    const CString path = WriteReportExportFile(u"rep", u"html", u"<p>mine</p>");
    ASSERT_FALSE(path.IsEmpty()) << App().GetErrorMessage();
    EXPECT_EQ(Read(exports + "4242-live/rep(t0001).html"), "<p>live</p>");
    EXPECT_TRUE(Exists(exports + "4242-live.lock"));
    for (const char* gone : {"4343-ended", "4343-ended.lock", "4444-nolock", "rep(t0004).xml"})
        EXPECT_FALSE(Exists(exports + gone)) << gone;
    EXPECT_NE(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);

    // Once that copy has ended, the next run's first export removes its files.
    live.Release();
    pelmar_detail::EndReportExportRun();
    ASSERT_FALSE(WriteReportExportFile(u"rep", u"html", u"<p>later</p>").IsEmpty());
    EXPECT_FALSE(Exists(exports + "4242-live"));
    EXPECT_FALSE(Exists(exports + "4242-live.lock"));
}

// A normal end removes the run's own files at once, without waiting for the next run to find them.
TEST_F(CRepDocTest, ExportFilesGoWhenTheProgramEnds) {
    const CString path = WriteReportExportFile(u"rep", u"xml", u"<Workbook/>");
    ASSERT_FALSE(path.IsEmpty()) << App().GetErrorMessage();
    EXPECT_NE(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
    App().ExitInstance();
    EXPECT_EQ(GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
}

// With an empty folder name, a relative path would land in the current folder. The export must
// fail with a message instead, and the cleanup must not delete the user's files there.
TEST_F(CRepDocTest, WithoutTheUsersFolderNothingIsWrittenOrRemovedHere) {
    class NoShellFolders : public AppFolders {
    public:
        CString GetShellFolder(int) override { return CString(); }
    } none;
    none.root = folders.root;
    // The current folder is one of the test's own, holding a file of the user's.
    MakeFile("here/keep.txt");
    ASSERT_TRUE(platform::SetCurrentFolder(Win("here")));
    pelmar_detail::SetFolderMacroSource(&none);

    EXPECT_TRUE(GetReportExportFolder().IsEmpty());
    EXPECT_TRUE(WriteReportExportFile(u"rep", u"html", u"<p>x</p>").IsEmpty());
    EXPECT_GE(App().GetErrorMessage().Find(u"Ошибка создания временного файла отчета"), 0);
    RemoveReportExportLeftovers();
    // The real source goes back before the local object, whose address was registered, goes out of
    // scope.
    pelmar_detail::SetFolderMacroSource(&folders);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native("here")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
}

} // namespace
