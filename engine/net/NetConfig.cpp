#include "engine/net/NetConfig.h"

CNetConfig& CNetConfig::Get() {
    static CNetConfig config;
    return config;
}
