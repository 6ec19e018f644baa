/*
 * Checks how PlaySoundW finds a sound by resource, file or alias, what it falls back to, and how
 * stopping and beeps behave, without making any noise. A sink installed by the fixture collects
 * each event in heard, and the tests compare that list with what they expect. The sink is
 * process-wide and refers to the fixture, so it must be removed before the fixture is destroyed.
 */
#include "platform/win/sys/Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/res/Resource.h"
#include "platform/win/controls/MessageBox.h"
#include "tests/support/TempFolder.h"

namespace {

// The sink records what would have been heard; the silent default comes back afterwards.
class SoundTest : public testsupport::TempFolderFixture<> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        // Done before the sink is installed, so that a stop event from this call does not end up
        // in heard.
        PlaySoundW(nullptr, nullptr, 0); // nothing plays from an earlier test
        platform::SetSoundSink([this](const platform::SoundEvent& e) { heard.push_back(e); });
    }
    void TearDown() override {
        platform::SetSoundSink(nullptr);
        TempFolderFixture::TearDown();
    }
    std::vector<platform::SoundEvent> heard;
};

// Gives 16 + 28 = 44 bytes that begin like a wave file. The length 16 is spelled out because the
// literal contains zero bytes, which would otherwise end the string early.
std::string Wave() {
    return std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(28, '\x01');
}

TEST_F(SoundTest, SoundsAreFoundAndHandedToTheSink) {
    Write("ding.wav", Wave());
    Write("text.wav", "just text, not a wave file");
    // Asked for in capitals while the file on disk is in small letters: the lookup ignores case,
    // and the sink hears the name as it is on disk.
    const std::u16string ding(Path(u"DING.WAV"));
    const std::u16string text(Path(u"text.wav"));
    // A sound that is not found returns FALSE but still plays SystemDefault, unless SND_NODEFAULT
    // is given. Aliases also match in any case, are reported in their standard spelling and carry
    // no bytes. Without a kind flag the name may be an alias or a file.
    const struct {
        const char* what;
        LPCWSTR sound;
        DWORD flags;
        BOOL result;
        std::u16string name; // what the sink hears; empty: nothing
        size_t bytes;
        bool async;
    } cases[] = {
        {"resource", u"click", SND_RESOURCE | SND_ASYNC, TRUE, u"click", 44, true},
        {"resource by id", MAKEINTRESOURCE(7777), SND_RESOURCE | SND_NODEFAULT, FALSE, u"", 0, false},
        {"missing resource", u"nothing", SND_RESOURCE, FALSE, u"SystemDefault", 0, false},
        {"missing, no default", u"nothing", SND_RESOURCE | SND_NODEFAULT, FALSE, u"", 0, false},
        {"file", ding.c_str(), SND_FILENAME | SND_ASYNC, TRUE, std::u16string(Path(u"ding.wav")),
         Wave().size(), true},
        {"not a wave", text.c_str(), SND_FILENAME | SND_NODEFAULT, FALSE, u"", 0, false},
        {"alias", u"systemasterisk", SND_ALIAS, TRUE, u"SystemAsterisk", 0, false},
        {"unknown alias", u"NoSuchSound", SND_ALIAS, FALSE, u"SystemDefault", 0, false},
        {"alias without a flag", u"SystemHand", 0, TRUE, u"SystemHand", 0, false},
        {"file without a flag", ding.c_str(), SND_ASYNC, TRUE, std::u16string(Path(u"ding.wav")),
         Wave().size(), true},
        {"memory", u"RIFF", SND_MEMORY | SND_NODEFAULT, FALSE, u"", 0, false},
    };
    for (const auto& c : cases) {
        // Each case looks only at its own events.
        heard.clear();
        EXPECT_EQ(PlaySoundW(c.sound, nullptr, c.flags), c.result) << c.what;
        if (c.name.empty()) {
            EXPECT_TRUE(heard.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(heard.size(), 1u) << c.what;
        EXPECT_EQ(heard[0].kind, platform::SoundEvent::Kind::Play) << c.what;
        EXPECT_EQ(heard[0].name, c.name) << c.what;
        EXPECT_EQ(heard[0].bytes.size(), c.bytes) << c.what;
        EXPECT_EQ(heard[0].async, c.async) << c.what;
    }
}

TEST_F(SoundTest, StoppingAndNoStop) {
    // Asynchronous and looping, so the sound is still playing when the next calls are made.
    ASSERT_TRUE(PlaySoundW(u"click", nullptr, SND_RESOURCE | SND_ASYNC | SND_LOOP));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].loop);
    // Another sound may not cut in with SND_NOSTOP while one plays.
    EXPECT_FALSE(PlaySoundW(u"SystemHand", nullptr, SND_ALIAS | SND_NOSTOP));
    EXPECT_EQ(heard.size(), 1u);
    // With SND_PURGE the call stops the sound and does not play the one it names. That also clears
    // the way for the SND_NOSTOP request that follows.
    EXPECT_TRUE(PlaySoundW(u"click", nullptr, SND_PURGE));
    EXPECT_TRUE(PlaySoundW(u"SystemHand", nullptr, SND_ALIAS | SND_NOSTOP));
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    // In order: the looping click, its stop, SystemHand, and the stop from the null sound. The
    // refused request left no event.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[1].kind, platform::SoundEvent::Kind::Stop);
    EXPECT_EQ(heard[2].name, u"SystemHand");
    EXPECT_EQ(heard[3].kind, platform::SoundEvent::Kind::Stop);
}

TEST_F(SoundTest, BeepsReachTheSinkAndTheDefaultIsSilent) {
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, platform::SoundEvent::Kind::Beep);
    EXPECT_EQ(heard[0].beepType, 0xFFFFFFFFu);
    EXPECT_EQ(heard[1].beepType, static_cast<UINT>(MB_ICONEXCLAMATION));

    // SetSoundSink returns the sink it replaces. With none installed, beeps and sounds still
    // report success, and heard stays at the two earlier beeps.
    platform::SoundSink mine = platform::SetSoundSink(nullptr);
    EXPECT_TRUE(static_cast<bool>(mine));
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_TRUE(PlaySoundW(u"click", nullptr, SND_RESOURCE));
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
