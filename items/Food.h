#pragma once
#include <vector>
#include "items/Call.h"

// Food bait: each use lays a piece 20 units ahead on the ground, at most MaxInstances of them
// (the oldest goes; never more than MAX_PIECES, which the state's count byte can carry). Every
// tenth of Duration each piece calls the listed species within its wind-shaped range to come
// and feed there. State: u8 count n, then n x (x, y, z) as f32, oldest first.
class CFood : public CCall {
public:
    static constexpr int MAX_PIECES = 255;

    explicit CFood(CHunter* owner) : CCall(owner) {}
    ~CFood() override { CFood::Release(); }

    int Update() override;
    int Use(int held) override;
    void Release() override;
    void* GetNetState(unsigned* size) override;
    int SetNetState(void* block, unsigned size) override;

    int GetPieceCount() const { return static_cast<int>(pieces.size()); }
    COrvelModelInstance* GetPiece(int i) const { return pieces[static_cast<size_t>(i)]; }

private:
    int AddPiece(const float at[3]);   // 1 when the model was made
    void RemovePieces();
    // Drops the oldest pieces beyond MaxInstances and MAX_PIECES.
    void LimitPieces();

    std::vector<COrvelModelInstance*> pieces;   // oldest first; their models are ours
    float lastNotification = -999.0f;
};
