// Qt WebEngine costs every process that loads it tens of milliseconds of processor time, and most
// processes never show an HTML view: the layer loads it only when a view asks for the real engine.

#include "platform/web/WebEngine.h"
#include "platform/web/FakeEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

bool IsLoaded(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

TEST(WebEngineTest, QtWebEngineStaysUnloadedUntilAViewAsksForTheRealEngine) {
    ASSERT_TRUE(IsLoaded("libplatform.so"));
    EXPECT_FALSE(IsLoaded("libQt6WebEngineCore"));
    platform::web::UseFakeEngines();
    std::unique_ptr<platform::web::Engine> engine = platform::web::CreateEngine(nullptr, {});
    platform::web::StopFakeEngines();
    ASSERT_NE(engine, nullptr);
    // The real engine's helpers on another engine answer without loading it.
    EXPECT_FALSE(platform::web::IsEngineShown(*engine));
    EXPECT_FALSE(platform::web::SaveEnginePicture(*engine, "/nonexistent/picture.png"));
    platform::web::EndEngines();
    EXPECT_FALSE(IsLoaded("libQt6WebEngineCore"));
    EXPECT_FALSE(IsLoaded("libplatform_webengine"));
}

} // namespace
