/*
 * Runs one server search at a time over a non-blocking UDP socket. Start picks the target, opens
 * the socket, draws a nonce and sends the first query; GetResult, which must be polled, sends the
 * repeats and returns the next new answer. The nonce ties answers to this search and the answered
 * set removes repeats. Stop ends the search, but records already returned stay with the caller
 * until FreeResult.
 */
#include "engine/net/ServerSearch.h"
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include "engine/Memory.h"
#include "engine/Time.h"
#include "engine/net/EnetClient.h"
#include "engine/net/EnetLibrary.h"
#include "engine/net/NetConfig.h"
#include "engine/net/NetLog.h"
#include "engine/net/StatusQuery.h"

void CServerSearch::Start(const unsigned char query[256]) {
    Stop();
    if (!query || !CEnetLibrary::Acquire()) return;
    const CNetConfig& cfg = CNetConfig::Get();
    std::memcpy(key, query, sizeof key);
    // The last byte of both halves is overwritten, so a field without a terminator cannot be read
    // past its end.
    key[sizeof key - 1] = 0;
    char address[128];
    std::memcpy(address, query + 128, sizeof address);
    address[sizeof address - 1] = 0;

    const int lan = address[0] == 0;
    if (lan) {
        const int port = cfg.lanSearchPort > 0 ? cfg.lanSearchPort : cfg.defaultPort;
        if (enet_address_set_host_ip(&target, cfg.lanSearchHost.c_str()) != 0 || port > 65535) return;
        target.port = static_cast<enet_uint16>(port);
    } else if (!CEnetClient::ParseAddress(address, cfg.defaultPort, &target)) {
        NetLogDebug("*NET* Cannot search \"%s\": unknown address.", address);
        return;
    }
    socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return;
    ENetAddress local;
    local.host = ENET_HOST_ANY;
    local.port = 0;
    if (!cfg.bindHost.empty()) enet_address_set_host_ip(&local, cfg.bindHost.c_str());
    // GetResult relies on a receive that returns at once, and the system refuses broadcast sends
    // unless the option is set.
    if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) < 0 ||
        (lan && enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1) < 0) || enet_socket_bind(socket, &local) < 0) {
        Stop();
        return;
    }
    std::random_device entropy;
    nonce = entropy();
    sendsLeft = cfg.searchSends > 0 ? cfg.searchSends : 1;
    SendQuery();
}

// Repeats carry the same nonce, so a late answer to the first query still counts. With three sends
// and an interval of 0.5 they fall due at about 0, 0.5 and 1 second.
void CServerSearch::SendQuery() {
    unsigned char datagram[CStatusQuery::QUERY_SIZE];
    CStatusQuery::WriteQuery(nonce, key, datagram);
    ENetBuffer out;
    out.data = datagram;
    out.dataLength = sizeof datagram;
    enet_socket_send(socket, &target, &out, 1);
    --sendsLeft;
    nextSend = GetTimeDouble() + CNetConfig::Get().searchResendInterval;
}

// Null means only that nothing usable arrived in this call; answers are still taken after the last
// send, until Stop.
CServerRecord* CServerSearch::GetResult() {
    if (socket == ENET_SOCKET_NULL) return nullptr;
    if (sendsLeft > 0 && GetTimeDouble() >= nextSend) SendQuery();
    unsigned char datagram[CStatusQuery::MAX_ANSWER + 1];
    // A few foreign or repeated datagrams may come first; each call looks at a bounded number.
    for (int tries = 0; tries < 16; ++tries) {
        ENetAddress from;
        ENetBuffer in;
        in.data = datagram;
        in.dataLength = sizeof datagram;
        const int n = enet_socket_receive(socket, &from, &in, 1);
        if (n == 0) return nullptr;
        // A failed receive uses up one try instead of ending the call, so answers queued behind it
        // can still be read.
        if (n < 0) continue;
        unsigned int answerNonce = 0;
        char name[CStatusQuery::NAME_SIZE];
        const unsigned char* status = nullptr;
        int statusLength = 0;
        if (!CStatusQuery::ReadAnswer(datagram, n, &answerNonce, name, &status, &statusLength) || answerNonce != nonce)
            continue;
        if (!answered.insert({from.host, from.port}).second) continue;
        auto* record = new CServerRecord;
        std::memset(record, 0, sizeof *record);
        char ip[64] = {};
        enet_address_get_host_ip(&from, ip, sizeof ip);
        std::snprintf(record->address, sizeof record->address, "%s:%u", ip, static_cast<unsigned>(from.port));
        std::memcpy(record->name, name, sizeof record->name);
        // status points into the local datagram buffer, so the bytes need a copy that outlives
        // this call.
        record->statusData = static_cast<unsigned char*>(FastAlloc(static_cast<std::size_t>(statusLength)));
        if (!record->statusData) {
            delete record;
            return nullptr;
        }
        if (statusLength > 0) std::memcpy(record->statusData, status, static_cast<std::size_t>(statusLength));
        record->statusLength = static_cast<unsigned int>(statusLength);
        return record;
    }
    return nullptr;
}

// Mirrors GetResult: the status bytes came from FastAlloc and the record from new, so each goes
// back its own way.
void CServerSearch::FreeResult(CServerRecord* record) {
    if (!record) return;
    FastFree(record->statusData);
    delete record;
}

void CServerSearch::Stop() {
    if (socket != ENET_SOCKET_NULL) enet_socket_destroy(socket);
    socket = ENET_SOCKET_NULL;
    answered.clear();
    sendsLeft = 0;
}
