/*
 * Reads a model and traps if a triangle index points past its part's vertices.
 */
#include <cstddef>
#include <cstdint>
#include "engine/scene/ModelData.h"

// The .j3d model reader on any bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto model = CModelData::Read(data, size, "fuzz.j3d", nullptr);
    if (model) {
        // Nine vertex values allow indices 0 to 2.
        for (const auto& p : model->parts)
            for (int i : p.triangles)
                if (i < 0 || static_cast<size_t>(i) * 3 + 2 >= p.vertices.size()) __builtin_trap();
    }
    return 0;
}
