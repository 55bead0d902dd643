#pragma once

#include <QFont>
#include <QStringList>

// The font of a run's style: its face, character height in pixels, weight,
// slant and underline. Created for each use; the page keeps no fonts.
QFont CreateRunFont(unsigned int runFlags);

// The same font for a run the platform's layout shapes (joined, reordered
// or right-to-left text): with its shaping and kerning on.
QFont CreateShapedRunFont(unsigned int runFlags);
