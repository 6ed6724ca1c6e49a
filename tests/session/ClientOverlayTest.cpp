#include <string>
#include "data/ControlActions.h"
#include "tests/session/SessionFixture.h"

namespace {
// The message lines as DrawMessages draws them: the call in the notice colour.
std::vector<tagGrfxCall> NoticeTexts(const std::vector<tagGrfxCall>& texts) {
    std::vector<tagGrfxCall> out;
    for (const tagGrfxCall& c : texts)
        if (c.r == 70 && c.g == 163 && c.b == 255) out.push_back(c);
    return out;
}
}  // namespace

class ClientOverlayTest : public SessionTest {
protected:
    void OpenChat() {
        g_pGame->SetGameType(GAME_MOST_POINTS);
        const int key = g_pGame->GetDatabase()->GetPlayerProfile()->controls[ACTION_SEND_MESSAGE][0];
        Key(key, 1);
        Frames(1);
        Key(key, 0);
        ASSERT_EQ(client->IsChatActive(), 1);
    }
    void Type(const std::string& text) {
        hunt.Engine().Input()->Type(text.c_str());
        Frames(1);
    }
    void TearDown() override {
        g_pGame->SetGameType(GAME_SINGLE);
        SessionTest::TearDown();
    }
};

// A long message is split at the wrap width into lines of one time; they fade over the
// last 0.8 s of their 8 s and go together.
TEST_F(ClientOverlayTest, LongMessagesSplitAndFadeTogether) {
    client->ShowMessage(std::string(150, 'a').c_str(), 0);
    ASSERT_EQ(client->GetMessageLines().size(), 3u);   // 68 characters fit 440/640 of 800 pixels
    EXPECT_EQ(std::string(client->GetMessageLines()[0].text), std::string(68, 'a'));
    EXPECT_EQ(std::string(client->GetMessageLines()[2].text), std::string(14, 'a'));
    for (const CMessageLine& line : client->GetMessageLines()) EXPECT_EQ(line.time, client->GetMessageLines()[0].time);
    struct { double age; int alpha; size_t lines; } steps[] = {{4.0, 255, 3}, {7.6, 254, 3}, {7.99, 6, 3}, {8.0, 0, 0}};
    const double start = g_sessionClock;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.age);
        g_sessionClock = start + s.age;
        hunt.Engine().Grfx()->ClearCalls();
        client->DrawMessages();
        const std::vector<tagGrfxCall> lines = NoticeTexts(Texts());
        ASSERT_EQ(lines.size(), s.lines);
        if (!lines.empty()) {
            EXPECT_NEAR(lines[0].alpha, s.alpha, 1);
        }
    }
    EXPECT_TRUE(client->GetMessageLines().empty());
}

// A received line is drawn and logged as it came: "%" is no format, every byte 1..255 stays.
TEST_F(ClientOverlayTest, ReceivedTextsAreDrawnLiterally) {
    std::string text = "[B] %d%s%n ";
    for (int c = 1; c < 256; ++c) text.push_back(static_cast<char>(c));
    client->ShowMessage(text.c_str(), 1);
    std::string joined;
    for (const CMessageLine& line : client->GetMessageLines()) joined += line.text;
    EXPECT_EQ(joined, text);
    hunt.Engine().Grfx()->ClearCalls();
    client->DrawMessages();
    std::string drawn;
    for (const tagGrfxCall& c : Texts())
        if (c.r == 165 && c.g == 212 && c.b == 255) drawn += c.text;
    EXPECT_EQ(drawn, text);
    EXPECT_NE(hunt.Engine().Log().find("[MSG] [B] %d%s%n "), std::string::npos);
}

// The chat line takes 32..127 only, up to 128 characters or the wrap width.
TEST_F(ClientOverlayTest, ChatLineLimits) {
    struct { int width; size_t kept; } cases[] = {{800, 68}, {2000, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        hunt.Engine().Grfx()->SetVideoMode(c.width, 600, 32);
        OpenChat();
        Type(std::string(200, 'x') + "\x01\xe9");
        EXPECT_EQ(std::string(client->GetChatLine()), std::string(c.kept, 'x'));
        Type("\x1b");   // Esc closes without sending
        EXPECT_EQ(client->IsChatActive(), 0);
    }
    hunt.Engine().Grfx()->SetVideoMode(800, 600, 32);
}

// On a host "/kick " in any case kicks by name; without the blank it is chat.
TEST_F(ClientOverlayTest, HostKickCommand) {
    struct { const char* line; bool kickTried; } cases[] = {
        {"/kick Bob", true}, {"/KICK Bob", true}, {"/kickBob", false}, {"/kick", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        OpenChat();
        const size_t before = g_pGame->messageLog.size();
        Type(std::string(c.line) + "\r");
        EXPECT_EQ(client->IsChatActive(), 0);
        bool failed = false;
        for (size_t i = before; i < g_pGame->messageLog.size(); ++i)
            if (g_pGame->messageLog[i] == "Could not kick player \"Bob\"!") failed = true;
        EXPECT_EQ(failed, c.kickTried);
    }
}

// While paused only the banner is drawn of the centred texts.
TEST_F(ClientOverlayTest, PausedShowsOnlyTheBanner) {
    client->SetBannerText("GAME PAUSED");
    hunt.Engine().Grfx()->ClearCalls();
    client->DrawCenterMessage(0, 255, "AVAILABLE ACTION");
    EXPECT_TRUE(Texts().empty());
    client->DrawCenterMessage(0, 255, "GAME PAUSED");
    EXPECT_EQ(Texts().size(), 10u);   // nine shadows and the text
}
