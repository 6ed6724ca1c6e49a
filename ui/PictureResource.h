#pragma once

// Pictures of the interface controls, loaded through the engine as a resource and its
// texture id; -1 means none for both.
namespace PictureResource {
// Loads the file into *handle and *texture: 1 on success; 0 with both -1 (and a logged
// warning) when the resource or its texture cannot be had.
int Load(const char* file, int* handle, int* texture);
// Releases the resource when there is one; both back to -1.
void Release(int* handle, int* texture);
}  // namespace PictureResource
