/*
 * Fetches a body over HTTP or HTTPS within limits of size and time, builds the addresses of the
 * two requests, and turns a list reply into checked lines. The list goes from ListRequest through
 * Get to ParseList; a line from it then feeds DownloadRequest and LocalDownloadPath, which both
 * take the name from FileNameOfLine. Get waits in an event loop of its own while its handlers
 * share one RESULT. The body stays raw bytes until ParseList converts it through the ANSI code
 * page.
 */
#include "pelmarlib/config/TrServerExchange.h"

#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/string/CodePage.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <cstdlib>
#include <memory>

namespace trserver {

namespace {

// The unit of reading: the size limit, the progress call and the chance to cancel through it come
// once per block of at most this many bytes.
constexpr int kBlock = 1024;

QString ToQt(const CString& text) {
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

CString FromQt(const QString& text) {
    return CString(reinterpret_cast<LPCTSTR>(text.utf16()), static_cast<int>(text.size()));
}

CString FromAnsi(const std::string& bytes) {
    if (bytes.empty())
        return CString();
    // The first call only measures. The byte count is passed explicitly, so no terminator is
    // counted and the second call fills the buffer exactly.
    const int nLength =
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (nLength <= 0)
        return CString();
    std::u16string wide(static_cast<size_t>(nLength), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), nLength);
    return CString(wide.data(), nLength);
}

// The way back from FromAnsi, needed because the list's checksum is taken over ANSI bytes and not
// over UTF-16 text.
std::string ToAnsi(const CString& text) {
    if (text.IsEmpty())
        return std::string();
    const int nLength =
        ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (nLength <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(nLength), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), bytes.data(), nLength, nullptr,
                          nullptr);
    return bytes;
}

// A signed decimal number and nothing else.
bool ReadSigned(const CString& text, long long& value) {
    const std::string digits = text.ToUtf8();
    // Twelve characters hold every 32-bit value with its sign ("-2147483648" has 11) and keep
    // strtoll far from overflow.
    if (digits.empty() || digits.size() > 12)
        return false;
    char* pEnd = nullptr;
    value = std::strtoll(digits.c_str(), &pEnd, 10);
    return pEnd != nullptr && *pEnd == 0 && pEnd != digits.c_str();
}

} // namespace

RESULT Get(const CString& sURL, const LIMITS& limits, const Progress& onBlock, const Cancelled& isCancelled) {
    RESULT result;
    const QUrl url(ToQt(sURL), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
        result.status = FETCH::badAddress;
        return result;
    }

    // Qt Network runs its transfers through the application's event dispatching.
    if (QCoreApplication::instance() == nullptr) {
        result.status = FETCH::connectError;
        result.sError = u"no Qt application";
        return result;
    }
    QNetworkAccessManager manager;
    // The system's access settings: the proxy its configuration names for this address, if any.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty())
        manager.setProxy(proxies.first());
    QNetworkRequest request(url);
    // A redirect could lead anywhere, including away from HTTPS; the server answers directly.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is destroyed first; the manager is its parent and
    // would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Qt stops taking data from the connection once 4096 bytes wait unread, so a large reply
    // cannot pile up in memory ahead of the size check.
    reply->setReadBufferSize(4 * kBlock);

    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    QElapsedTimer total;
    total.start();
    result.status = FETCH::ok;
    // Keeps the earliest reason: a tooLarge set while reading is not replaced by an error that the
    // finished handler meets later.
    auto Finish = [&](FETCH status) {
        if (result.status == FETCH::ok)
            result.status = status;
        loop.quit();
    };
    auto ReadBlocks = [&] {
        while (result.status == FETCH::ok && reply->bytesAvailable() > 0) {
            const QByteArray block = reply->read(kBlock);
            // Checked before appending, so the body never grows past the limit; a body of exactly
            // nMaxBytes still passes.
            if (static_cast<long long>(result.body.size()) + block.size() > limits.nMaxBytes) {
                Finish(FETCH::tooLarge);
                return;
            }
            result.body.append(block.constData(), static_cast<size_t>(block.size()));
            if (onBlock && !onBlock(static_cast<long long>(result.body.size()))) {
                Finish(FETCH::cancelled);
                return;
            }
        }
        // The total time is compared only when data or the end of the reply arrives. Silence is
        // left to the stall timer, which starts afresh here, so a transfer may outlast nTotalMs by
        // up to about nStallMs.
        if (total.elapsed() > limits.nTotalMs)
            Finish(FETCH::stalled);
        else
            stall.start(limits.nStallMs);
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, ReadBlocks);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        // The last bytes may still be waiting in the reply when it finishes, so they are read
        // before the outcome is judged.
        ReadBlocks();
        if (result.status == FETCH::ok && reply->error() != QNetworkReply::NoError) {
            result.sError = FromQt(reply->errorString());
            Finish(FETCH::connectError);
        }
        // Catches replies that Qt does not count as errors, such as a 302, which the manual
        // redirect policy leaves unfollowed, or a 204 without content.
        const int nHttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (result.status == FETCH::ok && nHttpStatus != 200) {
            result.sError.Format(u"HTTP %d", nHttpStatus);
            Finish(FETCH::connectError);
        }
        loop.quit();
    });
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] { Finish(FETCH::stalled); });
    QTimer poll;
    if (isCancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (isCancelled())
                Finish(FETCH::cancelled);
        });
        poll.start(kCancelPollMs);
    }
    stall.start(limits.nStallMs);
    if (!reply->isFinished())
        loop.exec();
    else
        ReadBlocks();
    stall.stop();
    poll.stop();
    // abort() emits finished at once; without the disconnect the handler above would run again
    // after the outcome is settled.
    QObject::disconnect(reply.get(), nullptr, &loop, nullptr);
    if (!reply->isFinished())
        reply->abort();
    // A failed transfer hands out no partial body.
    if (result.status != FETCH::ok)
        result.body.clear();
    return result;
}

CString ListRequest(const CString& sAddress) {
    return sAddress + u"&svc=translate";
}

CString FileNameOfLine(const CString& sLine) {
    // "a.txt|12" gives "a.txt"; a line without a bar is taken whole as the name.
    const int nBar = sLine.Find(u'|');
    return nBar >= 0 ? sLine.Left(nBar) : sLine;
}

CString DownloadRequest(const CString& sAddress, const CString& sLine) {
    // Encodes the UTF-8 bytes of the name: "a b&c.txt" becomes "a%20b%26c.txt", so the "&" stays
    // part of the value.
    const QByteArray encoded = QUrl::toPercentEncoding(ToQt(FileNameOfLine(sLine)));
    return sAddress + u"&svc=download&file=" +
           CString::FromUtf8(std::string_view(encoded.constData(), encoded.size()));
}

CString LocalDownloadPath(const CString& sFolder, const CString& sTempName, const CString& sLine) {
    CString folder = sFolder;
    // An empty folder gets no backslash, which would turn the path into one from the root of the
    // drive.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'\\')
        folder += u"\\";
    return folder + sTempName + u"_" + CString(SafeFileName(FileNameOfLine(sLine)));
}

// The output is emptied first and filled only after the checksum matches, so a damaged reply
// leaves it empty. Carriage returns are not stripped: a reply with CR LF line ends already fails
// at the signature.
BOOL ParseList(const std::string& reply, CStringArray& lines) {
    lines.RemoveAll();
    const CString text = FromAnsi(reply);
    CStringArray all;
    int nStart = 0;
    // A line feed at the very end adds no empty line, so the checksum line is still the last one.
    while (nStart < text.GetLength()) {
        int nEnd = text.Find(u'\n', nStart);
        if (nEnd < 0)
            nEnd = text.GetLength();
        all.Add(text.Mid(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    // At least three lines are required, so a list that offers nothing counts as damaged too.
    if (all.GetSize() <= 2 || all[0] != u"@webtr.1.0")
        return FALSE;
    const CString last = all[all.GetSize() - 1];
    long long nSum = 0;
    if (last.IsEmpty() || last[0] != u'@' || !ReadSigned(last.Mid(1), nSum))
        return FALSE;
    CString joined;
    for (INT_PTR i = 1; i + 1 < all.GetSize(); ++i)
        joined += all[i];
    // The sum covers the offered lines without the line feeds between them; "ab" and "c" are
    // summed as "abc".
    const std::string ansi = ToAnsi(joined);
    const UINT nCrc = ~CalcCrc(ansi.data(), static_cast<DWORD>(ansi.size()), 0xFFFFFFFFu);
    // The sum is compared as a signed 32-bit number: 0xFFFFFFFE must arrive as "@-2", and
    // "@4294967294" is refused.
    if (static_cast<int>(nCrc) != nSum)
        return FALSE;
    for (INT_PTR i = 1; i + 1 < all.GetSize(); ++i)
        lines.Add(all[i]);
    return TRUE;
}

} // namespace trserver
