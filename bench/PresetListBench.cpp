// The version 2 preset list of the configurable reports with 300 of the user's presets in the
// profile and 50 predefined ones in the configuration: a refill (both lists read and parsed, the map
// built, 350 HTML rows added and measured, the checked title found again), the same with the first
// paint, and taking the checked preset from its source.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/reportengine/CRepPresetSelList.h"
#include "tandor2/shell/TNConfiguration.h"

namespace {

constexpr int kUserPresets = 300;
constexpr int kPredefined = 50;

// The seed varies the preset's content in short cycles: 151 gives PeriodMode 1, detail items 15
// and 13, sum row item 16 and column item 67174409. The title goes into a single-quoted attribute
// unescaped, so it must hold no apostrophe or markup.
CString Preset(const CString& title, int seed) {
    CString text;
    text.Format(
        u"<TNRepPreset2 PeriodMode='%d' Title='%s' Comment='Клиенты, визиты и материалы по точкам, "
        u"вариант %d'><Detailed><Item ID='33554433'/><Item ID='%d'/><Item ID='%d'/></Detailed><SumRows>"
        u"<Item ID='%d'/></SumRows><SumCols/><SumCols2><Item ID='67174401'/><Item ID='%d'/></SumCols2>"
        u"<SumGroup/></TNRepPreset2>",
        seed % 3, title.GetString(), seed, 11 + seed % 7, 12 + seed % 5, 13 + seed % 4, 67174402 + seed % 9);
    return text;
}

class BenchApp : public CPelmarApp {
public:
    CString xml;
    // Parses xml as it stands at the moment of the call, so the member has to be filled before the
    // configuration is first asked for.
    xCfgBase2* OnCreateConfigObject() override {
        auto* pConfig = new xTNConfiguration;
        pConfig->ParseConfig(xml, u"");
        return pConfig;
    }
    // Strings 2 and 6 repeat the AppName and Version that Scene writes into its configuration
    // text; change them together.
    CString GetAppString(UINT nIndex) override {
        if (nIndex == 2)
            return u"tn2zembra";
        if (nIndex == 6)
            return u"19298";
        return CPelmarApp::GetAppString(nIndex);
    }
};

// The state all benchmarks share. The constructor puts both preset sources in place before the
// list is created and loaded, and the destructor takes things down in reverse.
struct Scene {
    std::string profile;
    std::unique_ptr<BenchApp> app;
    CWnd host;
    CRepPresetSelList2 list;

    Scene() {
        // The last argument 0 keeps a platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        platform::test::BeginTest(nullptr);
        const char* tmp = std::getenv("TMPDIR");
        profile = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/presetbench-XXXXXX";
        // mkdtemp replaces the X's in place, so profile then holds the real folder name that the
        // destructor removes.
        if (::mkdtemp(profile.data()) != nullptr)
            platform::UseProfileStoreFolder(profile);
        app = std::make_unique<BenchApp>();
        CString predefined = u"<TNReportPresets2>";
        for (int i = 0; i < kPredefined; ++i) {
            CString title;
            title.Format(u"Охват за период, набор %02d", i);
            predefined += Preset(title, i);
        }
        predefined += u"</TNReportPresets2>";
        app->xml =
            u"<Configuration AppName='tn2zembra' Version='19298'><Language Name='ru' Codepage='1049'>" +
            predefined + u"</Language></Configuration>";
        app->EmptyConfig();
        app->GetConfig();
        CString user = u"<TNReportPresets2>";
        // Even numbers get the capitalised first word and odd ones the lower-case one, so the
        // titles differ in case as well as in number.
        for (int i = 0; i < kUserPresets; ++i) {
            CString title;
            title.Format(u"%s отчет пользователя %03d", i % 2 == 0 ? u"Мой" : u"мой", i);
            user += Preset(title, i);
        }
        user += u"</TNReportPresets2>";
        app->WriteProfileString(presets::kSection, presets::kKey2, user);
        host.CreateEx(0, AfxRegisterWndClass(0), u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 460, 600),
                      nullptr, 0);
        list.Create(&host, CRect(10, 10, 450, 590), 6860);
        list.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX | HTMLLIST_STYLE_GRIDLINES);
        list.LoadList(-1);
        // Has to match a title from the loop above exactly: 151 is odd, hence the lower-case first
        // word.
        list.SelectByName(u"мой отчет пользователя 151");
    }
    ~Scene() {
        list.DestroyWindow();
        host.DestroyWindow();
        app.reset();
        platform::UseProfileStoreFolder("");
        // With an error code, a failed removal is not thrown out of the destructor, which would
        // end the program.
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
        platform::test::EndTest();
    }
    // UpdateWindow paints at once, but only if something is invalid, so both calls are needed to
    // get the painting inside the timed loop.
    void Paint() {
        list.Invalidate(FALSE);
        list.UpdateWindow();
    }
};

// Built on the first call, which each benchmark makes before its loop, so the set-up is never
// timed.
Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_LoadList(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state)
        scene.list.LoadList(-1);
    state.counters["rows"] = scene.list.GetItemCount();
    state.counters["checked"] = scene.list.GetCheckedIndex();
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMillisecond);

void BM_LoadListAndPaint(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.list.LoadList(-1);
        scene.Paint();
    }
}
BENCHMARK(BM_LoadListAndPaint)->Unit(benchmark::kMillisecond);

void BM_GetSelectedPreset(benchmark::State& state) {
    Scene& scene = TheScene();
    // Reloads first, so the result does not depend on which benchmarks ran before.
    scene.list.LoadList(-1);
    TNRepPresetEx2 preset;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.list.GetSelectedPreset(preset));
    state.counters["found"] = scene.list.GetSelectedPreset(preset) ? 1 : 0;
}
BENCHMARK(BM_GetSelectedPreset)->Unit(benchmark::kMillisecond);

} // namespace
