#pragma once

#include <string_view>

class QTreeWidget;

// The index list: three columns (Word, Chapter, Context) with every row in
// ascending order of its word, whatever the order of the texts it came
// from. Each item carries its row's page (Qt::UserRole).

// Gives the list its three columns, as the index page opens.
void SetUpIndexList(QTreeWidget& list);

// Adds every row of an index text (a GetIndexWord reply or the sample
// rows) to those already in the list, each in its place by word; rows with
// equal words keep the order they came in.
void FillIndexList(QTreeWidget& list, std::string_view text);
