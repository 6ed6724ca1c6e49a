#pragma once

// The component runtime has nothing to start on Linux; the calls keep the start-up order.
inline void InitializeComponents() {}
inline void ReleaseComponents() {}
