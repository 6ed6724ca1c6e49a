/*
 * Answers questions about one resource from its own fields, and from its model or level when it
 * has one.
 */
#include "engine/OrvelResource.h"
#include <cmath>
#include "engine/scene/LevelData.h"
#include "engine/scene/ModelData.h"

int COrvelResource::GetCount() { return count; }
int COrvelResource::GetWidth() { return width; }
int COrvelResource::GetHeight() { return height; }
int COrvelResource::GetHandle() { return handle; }

const float* COrvelResource::GetEntry(int i) {
    // There are eight corners, 0 to 7; without a model the answer is null.
    if (!model || i < 0 || i > 7) return nullptr;
    return model->corners[i];
}

const char* COrvelResource::GetName() { return name.c_str(); }

const char* COrvelResource::GetDescription() {
    if (level && !level->description.empty()) return level->description.c_str();
    return name.c_str();
}

void COrvelResource::SetParameter(float value) {
    // NaN or infinity leaves the earlier value in place.
    if (std::isfinite(value)) parameter = value;
}
