// Encode and decode throughput of representative game messages.
#include <benchmark/benchmark.h>
#include <vector>
#include "net/NetProtocol.h"

namespace {
using P = CNetProtocol;
const float kPos[3] = {1024.5f, 12.0f, -800.25f};
const float kVel[3] = {1.0f, 0.0f, -2.0f};
// Only the fourth item carries a state. The 17 is both this array's size and the length at the
// same index in kLengths, so change the two together; the other items pair a zero length with a
// null pointer.
unsigned char kState[17] = {};
const P::ItemNames kNames = {"Rifle", "Scope", "Binoculars", "Tripod", "Food"};
const P::ItemLengths kLengths = {0, 0, 0, 17, 0};
const P::ItemStates kStates = {nullptr, nullptr, nullptr, kState, nullptr};

void EncodeAnimalState(benchmark::State& state) {
    unsigned char b[1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(P::WriteAnimalState(42, kPos, kVel, 90.0f, 1.0f, 3, b, sizeof b));
        benchmark::ClobberMemory();
    }
    // The 38 is a fixed size per message. The decoding benchmark counts the writer's return value
    // instead, so a changed layout reaches that figure by itself but this one only by hand.
    state.SetBytesProcessed(state.iterations() * 38);
    state.SetItemsProcessed(state.iterations());
}

void DecodeAnimalState(benchmark::State& state) {
    unsigned char b[1024];
    // Written once ahead of the timed loop, so only the reading is measured.
    const int n = P::WriteAnimalState(42, kPos, kVel, 90.0f, 1.0f, 3, b, sizeof b);
    int id, action;
    float pos[3], vel[3], yaw, pitch;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P::ReadAnimalState(b, n, &id, pos, vel, &yaw, &pitch, &action));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
    state.SetItemsProcessed(state.iterations());
}

void EncodeHunterSpawn(benchmark::State& state) {
    unsigned char b[1024];
    int n = 0;
    for (auto _ : state) {
        // n is declared outside the loop and set by each write, because the byte count below needs
        // the length afterwards.
        benchmark::DoNotOptimize(n = P::WriteHunterSpawn(7, "Anna", "Berg", kNames, kLengths, kStates, b, sizeof b));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * n);
    state.SetItemsProcessed(state.iterations());
}

void DecodeHunterSpawn(benchmark::State& state) {
    unsigned char b[1024];
    const int n = P::WriteHunterSpawn(7, "Anna", "Berg", kNames, kLengths, kStates, b, sizeof b);
    int id;
    char name[256], first[256];
    P::ItemNames names;
    P::ItemLengths lengths;
    P::ItemStates states;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P::ReadHunterSpawn(b, n, &id, name, first, names, lengths, states));
        // Releases this read's states before the next read overwrites the pointers. It runs inside
        // the timed loop, so its cost is part of the decoding figure.
        P::FreeItemStates(states);
    }
    state.SetBytesProcessed(state.iterations() * n);
    state.SetItemsProcessed(state.iterations());
}

// One item is a write and a read together, so this rate does not compare directly with the one-way
// benchmarks.
void EncodeDecodeChat(benchmark::State& state) {
    unsigned char b[1024];
    char text[256];
    for (auto _ : state) {
        const int n = P::WriteChatText("[Anna] a buck by the creek, north of the stand", b, sizeof b);
        benchmark::DoNotOptimize(P::ReadChatText(b, n, text));
    }
    state.SetItemsProcessed(state.iterations());
}
}   // namespace

BENCHMARK(EncodeAnimalState);
BENCHMARK(DecodeAnimalState);
BENCHMARK(EncodeHunterSpawn);
BENCHMARK(DecodeHunterSpawn);
BENCHMARK(EncodeDecodeChat);
