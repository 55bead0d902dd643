#pragma once

#include "Canvas.h"

#include <vector>

// One picture of the sample book: the file it is saved as in the book's images folder
// (".jpg" saves a JPEG, anything else a PNG) and the function that draws it.
struct SamplePicture {
    const char* fileName;
    Canvas (*draw)();
};

// The sea, the map, the tides and the lighthouse.
std::vector<SamplePicture> coastPictures();
// The birds, the cliffs and the walks.
std::vector<SamplePicture> wildlifePictures();
