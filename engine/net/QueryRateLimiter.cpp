/*
 * Decides whether a query may be answered by spending one token from its source's bucket and one
 * from a bucket shared by all sources. Buckets refill by elapsed time when they are looked at, so
 * no timer is needed.
 */
#include "engine/net/QueryRateLimiter.h"

CQueryRateLimiter::CQueryRateLimiter(double ratePerSource, double burstPerSource, double rateTotal,
                                     double burstTotal, int maxSources)
    : total{burstTotal, -1.0}, ratePerSource(ratePerSource), burstPerSource(burstPerSource), rateTotal(rateTotal),
      burstTotal(burstTotal), maxSources(maxSources > 0 ? maxSources : 1) {}

// At 2 tokens a second and a burst of 5, an empty bucket holds 3 after 1.5 seconds. A negative
// last time or a clock that stepped back adds nothing.
void CQueryRateLimiter::Refill(CBucket& bucket, double rate, double burst, double now) {
    if (bucket.last >= 0.0 && now > bucket.last) bucket.tokens += (now - bucket.last) * rate;
    if (bucket.tokens > burst) bucket.tokens = burst;
    bucket.last = now;
}

int CQueryRateLimiter::Allow(std::uint32_t source, double now) {
    auto it = sources.find(source);
    if (it == sources.end()) {
        if (static_cast<int>(sources.size()) >= maxSources) {
            // Forget sources whose buckets have filled up again; they lose nothing by it.
            for (auto s = sources.begin(); s != sources.end();) {
                Refill(s->second, ratePerSource, burstPerSource, now);
                if (s->second.tokens >= burstPerSource) s = sources.erase(s);
                else ++s;
            }
            // With no full bucket to forget, a new source is refused, which bounds the map.
            if (static_cast<int>(sources.size()) >= maxSources) return 0;
        }
        it = sources.emplace(source, CBucket{burstPerSource, now}).first;
    }
    Refill(it->second, ratePerSource, burstPerSource, now);
    Refill(total, rateTotal, burstTotal, now);
    // Both buckets are tested before either is charged, so a refusal costs no token.
    if (it->second.tokens < 1.0 || total.tokens < 1.0) return 0;
    it->second.tokens -= 1.0;
    total.tokens -= 1.0;
    return 1;
}
