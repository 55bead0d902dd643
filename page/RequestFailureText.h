#pragma once

#include <QString>

struct ServerRequest;

// What the status bar says of a failed download: the subject (a string of
// the table with %1 for the reason, e.g. IDS_PAGE_NOT_LOADED) with the
// reason the record gives; not being connected and a full memory have
// messages of their own. Empty for a record that did not fail or that went
// stale (the user moved on and is not waiting for it).
QString RequestFailureText(unsigned subjectId, const ServerRequest& request);
