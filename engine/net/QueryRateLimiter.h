#pragma once
#include <cstdint>
#include <unordered_map>

// Token buckets for search answers: one per source address and one for all sources, so a
// flood of queries (forged sources included) gets a bounded number of answers.
class CQueryRateLimiter {
public:
    CQueryRateLimiter(double ratePerSource, double burstPerSource, double rateTotal, double burstTotal,
                      int maxSources);
    int Allow(std::uint32_t source, double now);   // 1: answer, and a token is spent
    int GetSourceCount() const { return static_cast<int>(sources.size()); }

private:
    struct CBucket {
        double tokens;
        double last;
    };
    static void Refill(CBucket& bucket, double rate, double burst, double now);

    std::unordered_map<std::uint32_t, CBucket> sources;
    CBucket total;
    double ratePerSource, burstPerSource, rateTotal, burstTotal;
    int maxSources;
};
