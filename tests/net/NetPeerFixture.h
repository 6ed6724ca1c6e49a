#pragma once
// Fakes of the engine transport for the network peers, and the debug lines of the log.
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "engine/Log.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelNetServer.h"
#include "engine/Systems.h"

// Binds whatever it is given; ready while the test says so.
class CFakeNetClient : public COrvelNetClient {
public:
    int AttachPipe(int channel, CNetPipeBase* pipe) override {
        if (channel < 0 || channel > 2) return 0;
        pipes[channel] = pipe;
        return 1;
    }
    int IsConnected() override { return 1; }
    int Connect(const char*, const void*, int) override { return 1; }
    void Disconnect() override {}
    int GetServerStatus(void*, int*, int) override { return 0; }
    void Receive() override {}
    void Send() override {}
    int IsReady() override { return ready; }

    CNetPipeBase* pipes[3] = {};
    int ready = 1;
};

// Binds and keeps every client alive; records the drops.
class CFakeNetServer : public COrvelNetServer {
public:
    int AcceptClient(void*, int*, int, int, char*) override { return -1; }
    void DropClient(int id) override { dropped.push_back(id); }
    int GetDisconnectedClient() override { return -1; }
    int AttachPipe(int, int channel, CNetPipeBase*) override { return channel >= 0 && channel <= 2; }
    void SetServerStatus(const void*, int) override {}
    void Receive() override {}
    void Send() override {}
    int IsClientAlive(int id) override { return dead.count(id) ? 0 : 1; }
    int Start(const char*, int, int) override { return 1; }
    void Stop() override {}
    int GetPort() override { return 0; }

    std::vector<int> dropped;
    std::set<int> dead;
};

// The log's lines from the moment it was made, without their level prefix.
class CLogTap {
public:
    CLogTap() {
        if (!g_pLog) return;
        g_pLog->SetOutputMode(g_pLog->GetOutputMode() | LOG_DEBUG | LOG_TO_BUFFER);
        CTextBuffer* text = g_pLog->LockText();
        start = text->GetLineCount();
        g_pLog->UnlockText();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        if (!g_pLog) return out;
        CTextBuffer* text = g_pLog->LockText();
        for (int i = start; i < text->GetLineCount(); ++i)
            if (const char* line = text->GetLine(i)) out.emplace_back(std::string(line).substr(3));
        g_pLog->UnlockText();
        return out;
    }
    // The lines that hold text.
    std::vector<std::string> Matching(const std::string& part) const {
        std::vector<std::string> out;
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos) out.push_back(line);
        return out;
    }
    void Reset() { *this = CLogTap(); }

private:
    int start = 0;
};
