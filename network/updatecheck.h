#pragma once

#include "linkaroglobal.h"

#include <QString>

// Fetches address by HTTP GET and waits for it in a local event loop (so the caller's thread
// keeps handling its events) for at most checkWaitMs. Redirections are not followed.
//  0  finished without error, reply holds the body up to its first zero byte as UTF-8
// -1  no request could be made (reply untouched)
// -2  not finished within the wait (aborted), longer than a description may be
//     (GuardedXml::updateDescriptionBytes, aborted), or a network or HTTP error (reply untouched)
// -3  finished, but that text is empty (reply emptied)
// Nothing fetched is interpreted here.
LINKARO_EXPORT int checkForUpdates(QString address, QString &reply);

// True when a fixed public page answers with at least one byte within checkWaitMs.
// OPTRIX_INTERNET_TEST_URL replaces the page's address.
LINKARO_EXPORT bool connectedToInternet();

// The page connectedToInternet asks for.
LINKARO_EXPORT QString internetTestAddress();

inline constexpr int checkWaitMs = 4000;
