#pragma once

#include "BookBuilder.h"
#include "ZipArchive.h"

#include <string>
#include <vector>

namespace ulklibrary {

// Reads what an EPUB archive is made of: the package document named by
// META-INF/container.xml (title, authors, manifest, spine) and its table of
// contents, from the navigation document (EPUB 3) or else the NCX (EPUB 2),
// with depth kept. Throws ImportError naming the archive and the file for a
// missing container, package or spine, a manifest path escaping the archive
// or malformed XML; notes what it skipped in warnings.
BookOutline ReadEpubOutline(ZipArchive& archive, std::vector<std::string>& warnings);

} // namespace ulklibrary
