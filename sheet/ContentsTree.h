#pragma once

#include <QIcon>
#include <array>
#include <cstdint>
#include <string_view>

class ContentsCache;
class QTreeWidget;

// The contents tree's images, in the order of ContentsImage.
using ContentsImages = std::array<QIcon, 4>;
ContentsImages LoadContentsImages();

// Fills the tree with the contents of the book. When the cache holds that
// book's entries the tree is made from them and the reply is not read;
// otherwise the cache is made the book's and gets every entry read from the
// reply, which also go into the tree. Each item shows its title with its
// image and carries its page (Qt::UserRole).
void BuildContentsTree(QTreeWidget& tree, std::string_view reply, ContentsCache& cache,
                       std::int32_t currentBook, const ContentsImages& images);
