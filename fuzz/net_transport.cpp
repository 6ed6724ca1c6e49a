// The transport's own parsers of outside input: search queries and answers, control
// packets, record-list snapshots and the fixed records.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "engine/NetPipeList.h"
#include "engine/net/ControlPacket.h"
#include "engine/net/StatusQuery.h"
#include "net/ConnectRequest.h"
#include "net/ScoreRecord.h"
#include "net/ServerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) return 0;
    std::vector<unsigned char> b(data, data + size);
    // Empty input reaches every parser below as a null pointer with length 0.
    const unsigned char* p = b.empty() ? nullptr : b.data();
    const int n = static_cast<int>(size);

    unsigned int nonce = 0;
    char text[128];
    CStatusQuery::ReadQuery(p, n, &nonce, text);
    const unsigned char* status = nullptr;
    int statusLength = 0;
    // The status must lie inside the input. A negative length is tested first, because it would
    // slip past the comparison with the end.
    if (CStatusQuery::ReadAnswer(p, n, &nonce, text, &status, &statusLength) &&
        (statusLength < 0 || status + statusLength > p + n))
        std::abort();

    unsigned char type = 0;
    const unsigned char* payload = nullptr;
    int payloadLength = 0;
    if (CControlPacket::Read(p, n, 256, &type, &payload, &payloadLength) && payload + payloadLength > p + n)
        std::abort();

    // The same bytes are read as records of three sizes, each into a fresh list so that nothing
    // carries over.
    for (int itemSize : {43, 1, 7}) {
        CNetPipeList list;
        list.Init(itemSize, CNetPipeList::MODE_CLIENT);
        if (list.PutIncomingData(p, n)) {
            int key = 0, previous = 0, count = 0;
            // Keys must rise strictly along the list: 3, 5, 9 passes, and 3, 5, 5 aborts at the
            // third record. The first key has nothing before it to compare with.
            for (const unsigned char* r = list.GetFirstItem(&key); r; r = list.GetNextItem(&key), ++count) {
                if (count > 0 && key <= previous) std::abort();
                previous = key;
            }
            // The walk must meet as many records as the list reports.
            if (count != list.GetNumberOfItems()) std::abort();
        }
    }

    CConnectRequest request;
    CServerInfo info;
    CScoreRecord score;
    // The answers are dropped, since refusing the bytes is as good as taking them; only a crash or
    // a sanitizer report counts here.
    request.Read(p, n);
    info.Read(p, n);
    score.Read(p, n);
    return 0;
}
