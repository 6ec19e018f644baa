#pragma once
// The translation server's two requests: the list of translation files it offers and the download
// of one file. Transfers go through Qt Network (HTTP, or HTTPS where the address says so), are
// bounded in size and time, and everything received is data: list lines are checked against the
// list's checksum, file names are escaped where they go into the request and into local paths.

#include "platform/afx/collections/CStringArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <functional>
#include <string>

namespace trserver {

struct LIMITS {
    long long nMaxBytes; // a longer reply is cut off and fails
    int nStallMs;        // no data for this long ends the transfer
    int nTotalMs;        // the whole transfer
};
inline constexpr LIMITS kListLimits{4ll << 20, 30000, 120000};
inline constexpr LIMITS kFileLimits{32ll << 20, 30000, 600000};

enum class FETCH {
    ok,
    badAddress,   // not an http or https address
    connectError, // the connection or the server failed (sError says why)
    tooLarge,
    stalled,
    cancelled,
};

struct RESULT {
    FETCH status = FETCH::badAddress;
    CString sError;
    std::string body;
};

// Told the bytes received so far after every block; false cancels the transfer.
using Progress = std::function<bool(long long nReceived)>;
// Asked between blocks too (every kCancelPollMs), so a stalled transfer ends soon after its caller
// no longer wants it; true cancels.
using Cancelled = std::function<bool()>;
inline constexpr int kCancelPollMs = 50;

// A GET of the address. Blocks the calling thread (the translation worker) until the transfer ends.
RESULT Get(const CString& sURL, const LIMITS& limits, const Progress& onBlock = nullptr,
           const Cancelled& isCancelled = nullptr);

// The list request: the address is used as typed and must carry a query part already.
CString ListRequest(const CString& sAddress);
// The file name of a list line (the part before its first "|").
CString FileNameOfLine(const CString& sLine);
// The download request of a list line; the file name is percent-encoded, so it cannot add
// parameters of its own.
CString DownloadRequest(const CString& sAddress, const CString& sLine);
// Where a download is kept: the folder, the fresh temporary name, "_" and the file name made safe
// for a path.
CString LocalDownloadPath(const CString& sFolder, const CString& sTempName, const CString& sLine);

// The list reply in the system's ANSI code page, lines split at line feeds only: "@webtr.1.0", the
// offered lines, then "@" and the complement of the CRC-32 of the offered lines joined. FALSE for a
// damaged reply; otherwise lines holds the offered lines.
BOOL ParseList(const std::string& reply, CStringArray& lines);

} // namespace trserver
