#pragma once
#include <cmath>
#include <cstring>
#include <vector>
#include "engine/Memory.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/StateBytes.h"
#include "tests/items/ItemFixture.h"

// Cases shared by the tests of the ridden holders (the vehicle and the horse).

// A holder state: x, y, z, heading, occupied; a size other than 17 makes a malformed one.
inline std::vector<unsigned char> HolderState(float x, float y, float z, float h, int occupied, unsigned size = 17) {
    std::vector<unsigned char> s(size, 0);
    if (size >= 17) {
        WriteStateFloat(s.data(), x);
        WriteStateFloat(s.data() + 4, y);
        WriteStateFloat(s.data() + 8, z);
        WriteStateFloat(s.data() + 12, h);
        s[16] = static_cast<unsigned char>(occupied);
    }
    return s;
}

// The bytes in a FastAlloc block, as SetNetState takes them.
inline void* Block(const std::vector<unsigned char>& bytes) {
    void* b = FastAlloc(static_cast<unsigned>(bytes.size()));
    std::memcpy(b, bytes.data(), bytes.size());
    return b;
}

// How the owner of a copy rides: each frame i his place moves by (dx, dz) x i from (50, 0) at
// the yaw; then he gets off at (offX, offZ).
struct tagReplicaRide {
    float dx, dz, yaw;
    float offX, offZ;
};

// A copy of a rider is seated and unseated by its owner's actions, each of which comes with the
// owner's place (the network puts the copy's body there before the action): the copy gets off
// where its owner says he stands. The copy's body place afterwards goes to at.
inline void RideReplicaAndGetOff(CItemHarness& harness, CItemProfile* profile, const tagReplicaRide& ride,
                                 const float** at) {
    CHunter* remote = harness.MakeHunter(0.0f, 0.0f, 0, 1);
    remote->SetRemote(1);
    CItem* holder = Give(remote, profile);
    ASSERT_NE(holder, nullptr);
    CPhysicsBody* body = remote->GetBody();
    auto sent = [&](float x, float z, float yaw) {
        const float p[3] = {x, 25.0f, z};
        body->SetPosition(p);
        body->SetYaw(yaw);
    };
    sent(50.0f, 0.0f, 180.0f);
    ASSERT_EQ(remote->RemoteDoAction(HUNTER_ACTION_DRIVE, remote->GetItemCount() - 1), 1);
    ASSERT_EQ(remote->GetHolder(), holder);
    for (int i = 0; i < 30; ++i) {
        sent(50.0f + ride.dx * static_cast<float>(i), ride.dz * static_cast<float>(i), ride.yaw);
        Step(holder, 1.0f / 30.0f);
    }
    sent(ride.offX, ride.offZ, ride.yaw);
    ASSERT_EQ(remote->RemoteDoAction(HUNTER_ACTION_STOP_DRIVING, 0), 1);
    EXPECT_EQ(remote->GetHolder(), nullptr);
    *at = body->GetPosition();
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite((*at)[k])) << k;
    EXPECT_LT(std::hypot((*at)[0] - ride.offX, (*at)[2] - ride.offZ), 5.0f) << (*at)[0] << " " << (*at)[2];
    EXPECT_EQ(holder->IsActive(), 0);
}
