#pragma once
#include <vector>
#include "net/ActionEvent.h"
#include "net/ItemSelectEvent.h"
#include "net/ItemUseEvent.h"

// The common base of the network client, the network server and the server's connections:
// the virtual interface and the event queues every peer needs.
class CNetPeer {
public:
    CNetPeer() = default;
    virtual ~CNetPeer() = default;
    CNetPeer(const CNetPeer&) = delete;
    CNetPeer& operator=(const CNetPeer&) = delete;

    virtual int Init() = 0;         // 1 success, 0 failure
    virtual void Shutdown() {}      // detaches and frees the channels
    virtual int Receive() = 0;      // 0 on a fatal protocol error
    virtual int Send() = 0;         // 0 on failure
    virtual int IsServerSide() = 0;

protected:
    std::vector<CItemUseEvent> itemUses;
    std::vector<CItemSelectEvent> itemSelections;
    std::vector<CActionEvent> actions;
    std::vector<int> knockOuts;   // hunter ids; filled on the server side only
};
